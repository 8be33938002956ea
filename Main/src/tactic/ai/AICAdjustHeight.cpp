/*
 * Steps a node's height by a fixed amount per update until less than one step is left. The start
 * event records the height to step from. After that, each update takes its direction from the
 * node's real height but the new value from the record. The record is saved along with the target
 * and the step.
 */
#include "AICAdjustHeight.h"

#include "AIFlightGeometry.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

#include <cmath>

namespace
{
Ogre::SceneNode* adjustedNode(const TLUnit* unit) { return unit != nullptr ? unit->getSceneNode() : nullptr; }
}

int AICAdjustHeight::onEvent(int event)
{
    const Ogre::SceneNode* node = adjustedNode(getUnit());
    // A fresh command holds 0 here; without this the first update would put the aircraft one step
    // away from 0.
    if (event == EVENT_STARTED && node != nullptr)
        mPreviousHeight = node->getPosition().y;
    return ANSWER_CONTINUE;
}

int AICAdjustHeight::update()
{
    Ogre::SceneNode* node = adjustedNode(getUnit());
    if (node == nullptr)
        return FINISHED;
    Ogre::Vector3 position = node->getPosition();
    const float d = mTargetHeight - position.y;
    // The remainder is not closed: going from 20 to 20.12 in steps of 0.05, the heights are 20.05
    // and 20.10, and the command ends there with 0.02 left.
    if (std::fabs(d) < mVerticalDelta)
        return FINISHED;
    mPreviousHeight += AIFlightGeometry::signOf(d) * mVerticalDelta;
    position.y = mPreviousHeight;
    node->setPosition(position);
    return RUNNING;
}

const std::string& AICAdjustHeight::getName() const
{
    static const std::string NAME = "AICAdjustHeight";
    return NAME;
}

bool AICAdjustHeight::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "TargetHeight", mTargetHeight);
    writeChildValue<FloatAttribute>(node, "PreviousHeight", mPreviousHeight);
    writeChildValue<FloatAttribute>(node, "VerticalDelta", mVerticalDelta);
    return true;
}

bool AICAdjustHeight::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICAdjustHeight::load";
    mTargetHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "TargetHeight", 0.0, false, where));
    mPreviousHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "PreviousHeight", 0.0, false, where));
    mVerticalDelta = static_cast<float>(readChildValue<FloatAttribute>(node, "VerticalDelta", 0.01, false, where));
    return true;
}
