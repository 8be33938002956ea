/*
 * Measures flight by adding up the length actually moved in each update, and stores the running
 * sum so that a loaded command carries on from the distance already flown.
 */
#include "AICJustFlyDistance.h"

#include "TreeValues.h"

#include <OgreSceneNode.h>

int AICJustFlyDistance::update()
{
    const Ogre::SceneNode* node = flightNode();
    if (node == nullptr)
        return FINISHED;
    // Taken before flyOn, since the step length is the gap between the old and new positions.
    const Ogre::Vector3 before = node->getPosition();
    flyOn();
    mCurrentDistance += before.distance(node->getPosition());
    // The last step is not shortened: with 100 needed and steps of 30, the sum runs 30, 60, 90,
    // 120 and the command finishes 20 beyond.
    return mCurrentDistance >= mNeededDistance ? FINISHED : RUNNING;
}

const std::string& AICJustFlyDistance::getName() const
{
    static const std::string NAME = "AICJustFlyDistance";
    return NAME;
}

bool AICJustFlyDistance::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "NeededDistance", mNeededDistance);
    writeChildValue<FloatAttribute>(node, "CurrentDistance", mCurrentDistance);
    return saveJustFlyPart(node);
}

bool AICJustFlyDistance::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICJustFlyDistance::load";
    // A missing value reads as 0, which ends the command after its next step.
    mNeededDistance = static_cast<float>(readChildValue<FloatAttribute>(node, "NeededDistance", 0.0, false, where));
    mCurrentDistance = static_cast<float>(readChildValue<FloatAttribute>(node, "CurrentDistance", 0.0, false, where));
    return true;
}
