/*
 * Moves a scene node under a new parent while keeping its world pose. The pose is read first,
 * turned into the parent's frame, and written back as the local pose once the node has changed
 * parents. The command is over after one update, whether or not it could attach anything.
 */
#include "AICAddAsSubUnit.h"

#include "AIUnitLookup.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

int AICAddAsSubUnit::update()
{
    TLUnit* unit = getUnit();
    const TLUnit* parent = AIUnitLookup::find(mParentName);
    Ogre::SceneNode* node = unit != nullptr ? unit->getSceneNode() : nullptr;
    Ogre::SceneNode* parentNode = parent != nullptr ? parent->getSceneNode() : nullptr;
    // The last test refuses a name that leads back to the unit itself, as a node cannot be its own
    // child.
    if (node == nullptr || parentNode == nullptr || parentNode == node)
        return FINISHED;
    // The world pose has to be read before the node is detached, because it depends on the chain
    // of parents. With the parent at (100, 0, 0), yawed 90 degrees, and the unit at (100, 0, -10),
    // the offset is (10, 0, 0).
    const Ogre::Vector3 position = node->_getDerivedPosition();
    const Ogre::Quaternion orientation = node->_getDerivedOrientation();
    const Ogre::Quaternion parentInverse = parentNode->_getDerivedOrientation().Inverse();
    const Ogre::Vector3 offset = parentInverse * (position - parentNode->_getDerivedPosition());
    // A node can hang under one parent only.
    if (Ogre::SceneNode* old = node->getParentSceneNode())
        old->removeChild(node);
    parentNode->addChild(node);
    node->setPosition(offset);
    node->setOrientation(parentInverse * orientation);
    return FINISHED;
}

const std::string& AICAddAsSubUnit::getName() const
{
    static const std::string NAME = "AICAddAsSubUnit";
    return NAME;
}

bool AICAddAsSubUnit::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<StringAttribute>(node, "ToUnit", mParentName);
    return true;
}

bool AICAddAsSubUnit::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    mParentName = readChildValue<StringAttribute>(node, "ToUnit", std::string(), false, "AICAddAsSubUnit::load");
    return true;
}
