/*
 * Implements the part that all kinds of area share: the life of the scene node, the appearance and
 * the minimap outline, and the first steps of building geometry. Attaching creates a node under
 * the given parent and hangs both drawn forms on it, and detaching undoes this. A kind starts its
 * geometry with beginGeometry, asks checkedPrimitiveType what to emit, and sends its border
 * through emitBorderSegment.
 */
#include "TLArea.h"

#include "OgreExt/Exception.h"
#include "TLAreaAppearance.h"
#include "TLAreaFactory.h"
#include "TLAreaManager.h"
#include "TLAreaMinimapRenderable.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

void TLAreaFactory::destroy(TLArea* area)
{
    delete area;
}

TLArea::TLArea(const std::string& name, TLAreaFactory* factory, TLAreaAppearance* appearance)
    : mName(name), mFactory(factory), mAppearance(appearance), mOutline(nullptr)
{
    // Until the outline exists a throw must still give the appearance back.
    try
    {
        mOutline = new TLAreaMinimapRenderable();
    }
    catch (...)
    {
        // A constructor that throws never reaches its destructor, so the appearance has to be
        // returned here.
        appearance->getFactory()->destroy(appearance);
        throw;
    }
    attachToNode(theTLAreaManager != nullptr ? theTLAreaManager->getRootNode() : nullptr);
}

TLArea::~TLArea()
{
    // Detaching comes first because it still uses the appearance and the outline, which are
    // destroyed below.
    attachToNode(nullptr);
    if (mAppearance != nullptr)
        mAppearance->getFactory()->destroy(mAppearance);
    delete mOutline;
}

const std::string& TLArea::getType() const
{
    return mFactory->getType();
}

void TLArea::attachToNode(Ogre::SceneNode* parent)
{
    // The old node goes before a new one is made, since both would carry the same name and Ogre
    // wants node names unique in a scene. The position goes with it: after a move the area lies at
    // the new parent's origin until setPosition is called.
    if (mNode != nullptr)
    {
        mAppearance->attachToNode(nullptr);
        mOutline->attachTo(nullptr);
        if (Ogre::SceneNode* old = mNode->getParentSceneNode())
            old->removeChild(mNode);
        mNode->getCreator()->destroySceneNode(mNode);
        mNode = nullptr;
    }
    if (parent == nullptr)
        return;
    mNode = parent->createChildSceneNode("TLArea_" + mName);
    mAppearance->attachToNode(mNode);
    mOutline->attachTo(mNode);
}

void TLArea::setPosition(const Ogre::Vector3& position)
{
    // While the area is detached the position is dropped, not kept for a later attach.
    if (mNode != nullptr)
        mNode->setPosition(position.x, 0.0f, position.z);
}

void TLArea::setVisible(bool visible)
{
    mAppearance->setVisible(visible);
}

bool TLArea::isVisible() const
{
    return mAppearance->isVisible();
}

void TLArea::setMinimapVisible(bool visible)
{
    // An unchanged state must not cost a redraw of the minimap.
    if (mOutline->getVisible() == visible)
        return;
    mOutline->setVisible(visible);
    if (theTLAreaManager != nullptr)
        theTLAreaManager->invalidateMinimap();
}

bool TLArea::isMinimapVisible() const
{
    return mOutline->getVisible();
}

Ogre::Vector3 TLArea::getCentre() const
{
    return mNode != nullptr ? mNode->getPosition() : Ogre::Vector3::ZERO;
}

Ogre::Vector3 TLArea::getWorldCentre() const
{
    // Includes the transforms of the parents, unlike getCentre, so the two differ once a parent is
    // moved, turned or scaled.
    return mNode != nullptr ? mNode->_getDerivedPosition() : Ogre::Vector3::ZERO;
}

bool TLArea::beginGeometry()
{
    if (mAppearance->getPrimitiveType() == TLAreaAppearance::PT_NONE)
        return false;
    mAppearance->clear();
    mOutline->clear();
    return true;
}

int TLArea::checkedPrimitiveType(const char* function) const
{
    const int type = mAppearance->getPrimitiveType();
    // PT_NONE is refused here too, so a kind has to stop when beginGeometry returns false.
    if (type >= TLAreaAppearance::PT_POINTS && type <= TLAreaAppearance::PT_TRIANGLES)
        return type;
    QM_THROW(9,
             getType() + " area cannot generate primitives needed for '" + mAppearance->getType()
                 + "' area appearance.",
             function);
}

void TLArea::emitBorderSegment(int type, const Ogre::Vector2& a, const Ogre::Vector2& b)
{
    if (type == TLAreaAppearance::PT_POINTS)
        mAppearance->addPointsAlongLine(TLAreaAppearance::BORDER_POINT_STEP, a, b);
    else
        mAppearance->addLine(a.x, a.y, b.x, b.y);
}
