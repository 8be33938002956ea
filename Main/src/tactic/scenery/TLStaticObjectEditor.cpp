// The editor's moves of a static object: its geometry sits in its cluster's
// shared buffers, so every move rewrites the vertices in place.

#include "TLStaticObject.h"

#include "OgreExt/Exception.h"
#include "TLSelectionMark.h"
#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"
#include "TLStaticRenderable.h"
#include "TLUnitHost.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
// The source argument names the calling method in the exception. The drag methods do not come
// through here; without a drag node they simply return.
void requireEditor(const char* source)
{
    if (!TLUnitHost::editorModeOn())
        QM_THROW(9, "Static object transformations are allowed in editor mode only!!!", source);
    if (theTLStaticObjectManager == nullptr || theTLStaticObjectManager->getUnitRoot() == nullptr)
        QM_THROW(9, "There is no static-object manager", source);
}
}

// Takes the change from the old placement to the new one, not an absolute placement, because the
// shared vertices already hold the old one. Moving from x = 100 to x = 150 without a turn gives a
// translation by 50, so a vertex at 110 goes to 160.
void TLStaticObject::transformGeometry(const Ogre::Matrix4& matrix)
{
    const bool fast = theTLStaticObjectManager->isFastUpdate();
    // Fast mode leaves the dead list where it was made.
    const int lists = fast ? DEAD_LIST : DEAD_LIST + 1;
    // Levels that are not on display move too, or a later switch of detail would show the object
    // at its old place.
    for (int list = 0; list < lists; ++list)
        for (const SharedRef<TLSOIndexInfo>& info : mLists[list])
            if (TLStaticRenderable* renderable = renderableFor(info->getMaterial(), fast ? list : -1))
                renderable->getImpl().transformVertices(info->getIndices().data(), info->getCount(), matrix);
    mPosition = matrix * mPosition;
}

void TLStaticObject::moveMarkTo(const Ogre::Vector3& position)
{
    if (TLSelectionMark* mark = getSelectionMark())
        if (mark->getNode() != nullptr)
            mark->getNode()->setPosition(position);
}

// Reads both placements from a temporary node under the unit root and applies their difference,
// new times the inverse of old, to the vertices. An empty optional keeps the present position or
// orientation.
void TLStaticObject::placeGeometry(const std::optional<Ogre::Vector3>& position,
                                   const std::optional<Ogre::Quaternion>& orientation, const char* source)
{
    requireEditor(source);
    Ogre::SceneNode* root = theTLStaticObjectManager->getUnitRoot();
    Ogre::SceneNode* node = root->createChildSceneNode(mPosition, mOrientation);
    const Ogre::Matrix4 oldMatrix = node->_getFullTransform();
    if (position)
        node->setPosition(*position);
    if (orientation)
        node->setOrientation(*orientation);
    const Ogre::Matrix4 newMatrix = node->_getFullTransform();
    mOrientation = node->getOrientation();
    transformGeometry(newMatrix * oldMatrix.inverse());
    // The transform's rounding must not leave the object beside where it was put.
    if (position)
        mPosition = *position;
    // Has to follow the final mPosition, since the cluster is chosen by position.
    theTLStaticObjectManager->updateObjectCluster(this);
    moveMarkTo(node->getPosition());
    node->getCreator()->destroySceneNode(node);
    computeBounds();
}

void TLStaticObject::setPosition(const Ogre::Vector3& position)
{
    placeGeometry(position, std::nullopt, "TLStaticObject::setPosition");
}

void TLStaticObject::setOrientation(const Ogre::Quaternion& orientation)
{
    placeGeometry(std::nullopt, orientation, "TLStaticObject::setOrientation");
}

void TLStaticObject::setPositionAndOrientation(const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
{
    placeGeometry(position, orientation, "TLStaticObject::setPositionAndOrientation");
}

// Starts a drag in which translate and the turns move just the node and the mark; the vertices
// stay where they are until endDrag.
void TLStaticObject::beginDrag()
{
    if (!mEditorData || mEditorData->dragNode == nullptr)
        return;
    Ogre::SceneNode* node = mEditorData->dragNode;
    if (mEditorData->entity != nullptr && !mEditorData->entity->isAttached())
        node->attachObject(mEditorData->entity);
    node->setPosition(mPosition);
    node->setOrientation(mOrientation);
    node->_update(true, false);
    mEditorData->dragging = true;
    // endDrag measures the drag against this matrix, so it is taken after the node has been set to
    // the object's present placement.
    mEditorData->startTransform = node->_getFullTransform();
    mEditorData->cluster = theTLStaticObjectManager->findCluster(mPosition, getObjectName());
}

void TLStaticObject::translate(const Ogre::Vector3& delta)
{
    if (!mEditorData || mEditorData->dragNode == nullptr)
        return;
    mEditorData->dragNode->translate(delta, Ogre::Node::TS_PARENT);
    if (TLSelectionMark* mark = getSelectionMark())
        if (mark->getNode() != nullptr)
            mark->getNode()->translate(delta, Ogre::Node::TS_PARENT);
}

// The angle is in radians, about the node's own axes. The mark copies the node's resulting
// orientation instead of turning by itself, so the two cannot drift apart.
void TLStaticObject::turnDragNode(void (Ogre::Node::*turn)(const Ogre::Radian&, Ogre::Node::TransformSpace),
                                  Ogre::Real angle)
{
    if (!mEditorData || mEditorData->dragNode == nullptr)
        return;
    (mEditorData->dragNode->*turn)(Ogre::Radian(angle), Ogre::Node::TS_LOCAL);
    if (TLSelectionMark* mark = getSelectionMark())
        if (mark->getNode() != nullptr)
            mark->getNode()->setOrientation(mEditorData->dragNode->getOrientation());
}

void TLStaticObject::yaw(Ogre::Real angle)
{
    turnDragNode(&Ogre::Node::yaw, angle);
}

void TLStaticObject::pitch(Ogre::Real angle)
{
    turnDragNode(&Ogre::Node::pitch, angle);
}

void TLStaticObject::roll(Ogre::Real angle)
{
    turnDragNode(&Ogre::Node::roll, angle);
}

void TLStaticObject::endDrag()
{
    if (!mEditorData || mEditorData->dragNode == nullptr || !mEditorData->dragging)
        return;
    Ogre::SceneNode* node = mEditorData->dragNode;
    mEditorData->pendingDetach = true;
    node->_update(true, false);
    // One matrix covers all the steps since beginDrag, so the vertices are rewritten once however
    // many steps there were.
    const Ogre::Matrix4 delta = node->_getFullTransform() * mEditorData->startTransform.inverse();
    transformGeometry(delta);
    // A second endDrag without a new beginDrag returns early and cannot apply the delta twice.
    mEditorData->dragging = false;
    mOrientation = node->getOrientation();
    theTLStaticObjectManager->updateObjectCluster(this);
    // The bounds are carried along by the same delta, not computed again as in placeGeometry; the
    // sphere keeps its radius.
    mBoundingSphere.setCenter(delta * mBoundingSphere.getCenter());
    mBoundingBox.transform(delta);
}

void TLStaticObject::clone(const Ogre::Vector3& offset)
{
    if (theTLStaticObjectManager == nullptr)
        return;
    theTLStaticObjectManager->cloneObject(*this);
    // The copy keeps the old place; it is this object that moves on by the offset.
    setPosition(mPosition + offset);
}
