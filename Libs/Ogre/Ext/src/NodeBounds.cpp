#include "OgreExt/NodeBounds.h"

#include <OgreMovableObject.h>

namespace OgreExt
{
const Ogre::String NodeBounds::MOVABLE_TYPE = "OgreExtNodeBounds";

namespace
{
// Draws nothing and is hit by no query; deletes itself once detached, which is
// also what the node's destruction does to it.
class FixedBox : public Ogre::MovableObject
{
public:
    FixedBox(const Ogre::String& name, const Ogre::AxisAlignedBox& box) : Ogre::MovableObject(name), mBox(box)
    {
        setQueryFlags(0);
        setCastShadows(false);
    }

    void setBox(const Ogre::AxisAlignedBox& box) { mBox = box; }

    const Ogre::String& getMovableType() const override { return NodeBounds::MOVABLE_TYPE; }
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }
    Ogre::Real getBoundingRadius() const override { return mBox.isFinite() ? mBox.getHalfSize().length() : 0; }
    void _updateRenderQueue(Ogre::RenderQueue*) override {}
    // Nothing listens to a box and no light shines on what it never draws:
    // a node's every move would otherwise read two more lines of its box.
    void _notifyMoved() override {}
    void visitRenderables(Ogre::Renderable::Visitor*, bool) override {}

    void _notifyAttached(Ogre::Node* parent, bool isTagPoint) override
    {
        Ogre::MovableObject::_notifyAttached(parent, isTagPoint);
        if (parent == nullptr)
            delete this;
    }

private:
    Ogre::AxisAlignedBox mBox;
};

FixedBox* findBox(const Ogre::SceneNode* node)
{
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        if (object->getMovableType() == NodeBounds::MOVABLE_TYPE)
            return static_cast<FixedBox*>(object);
    return nullptr;
}
}

void NodeBounds::setAABB(Ogre::SceneNode* node, bool fixed, const Ogre::Vector3& min, const Ogre::Vector3& max)
{
    if (node == nullptr)
        return;
    FixedBox* box = findBox(node);
    if (!fixed)
    {
        if (box != nullptr)
            node->detachObject(box);
        return;
    }
    // Inverted corners (a set of nothing) fix an empty box rather than an invalid one.
    Ogre::AxisAlignedBox wanted;
    if (min.x <= max.x && min.y <= max.y && min.z <= max.z)
        wanted.setExtents(min, max);
    if (box != nullptr)
        box->setBox(wanted);
    else
        node->attachObject(new FixedBox("NodeBounds/" + node->getName(), wanted));
    node->needUpdate();
}

Ogre::AxisAlignedBox NodeBounds::getFixedAABB(const Ogre::SceneNode* node)
{
    const FixedBox* box = node != nullptr ? findBox(node) : nullptr;
    return box != nullptr ? box->getBoundingBox() : Ogre::AxisAlignedBox::BOX_NULL;
}

void NodeBounds::setUseUpdateCounter(Ogre::SceneNode*, bool) {}
}
