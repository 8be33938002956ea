/*
 * Sets up and takes down one player's strategist, above all the line batch for its formation links
 * and the scene node that shows it. Batch and node share a name built from the player id, by which
 * the batch is also destroyed. Either both exist or neither does, and teardown relies on that.
 */
#include "SLStrategist.h"

#include "ConfigValues.h"
#include "LinesManager.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "TrackingTarget.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
const char* const STRATEGIST_LINK_MATERIAL = "SL/DotLineYellow";
const Ogre::uint8 STRATEGIST_LINK_QUEUE_GROUP = 20;
}

SLStrategist::SLStrategist(SLPlayer& player, const ObjectAttributeRef& config) : mPlayer(player), mConfig(config)
{
    createLinkBatch();
    const AttributeRef superiority =
        SLLevelHost::get()->getConfigValue("StrategLevel.Misc.LandingOperation.Superiority_" + mPlayer.getName());
    // Without an entry for this player the member keeps its default of 1.
    if (superiority)
        mLandingSuperiority = static_cast<float>(getFloatValue(superiority, 1.0));
    readCapturePriorities();
}

SLStrategist::~SLStrategist()
{
    // The tasks go first: their destructors release their zones and links
    // while the strategist is still whole.
    mTasks.clear();
    destroyLinkBatch();
    mFormations.unlinkAll();
    mRootFormations.unlinkAll();
    mConfig = ObjectAttributeRef();
}

std::string SLStrategist::getLinkName() const
{
    return "FormLinks" + std::to_string(int(mPlayer.getId()));
}

// Leaves only the root list; the formation stays among the player's formations.
bool SLStrategist::removeRootFormation(TrackingTarget* formation)
{
    if (formation == nullptr || !mRootFormations.contains(formation))
        return false;
    formation->detach(&mRootFormations);
    return true;
}

void SLStrategist::createLinkBatch()
{
    SLLevelHost* host = SLLevelHost::get();
    Ogre::SceneManager* scene = host->getSceneManager();
    Ogre::SceneNode* mapRoot = host->getMapRootNode();
    if (scene == nullptr || mapRoot == nullptr || theLinesManager == nullptr)
        return;
    const std::string name = getLinkName();
    mLinks = theLinesManager->createBatch(name, STRATEGIST_LINK_MATERIAL, LINK_LAYER);
    // The node is made only once the batch exists, so destroyLinkBatch may stop at a null batch
    // without leaving a node behind.
    if (mLinks == nullptr)
        return;
    mLinksNode = scene->createSceneNode(name);
    mapRoot->addChild(mLinksNode);
    // The markers' links are single segments, not a strip.
    mLinks->setOperationType(Ogre::RenderOperation::OT_LINE_LIST);
    mLinks->setRenderQueueGroup(STRATEGIST_LINK_QUEUE_GROUP);
    mLinksNode->attachObject(mLinks);
}

void SLStrategist::destroyLinkBatch()
{
    if (mLinks == nullptr)
        return;
    // A lines manager that went first took the batch with it.
    if (theLinesManager != nullptr && theLinesManager->holds(mLinks))
    {
        // Detached before the batch is destroyed, or the node would keep a pointer to a dead
        // object.
        if (mLinksNode != nullptr)
            mLinksNode->detachObject(mLinks);
        theLinesManager->destroyBatch(getLinkName(), LINK_LAYER);
    }
    mLinks = nullptr;
    if (mLinksNode == nullptr)
        return;
    // Unhooked from the map root first, then destroyed by the scene manager that made it.
    if (Ogre::SceneNode* parent = mLinksNode->getParentSceneNode())
        parent->removeChild(mLinksNode);
    mLinksNode->getCreator()->destroySceneNode(mLinksNode);
    mLinksNode = nullptr;
}
