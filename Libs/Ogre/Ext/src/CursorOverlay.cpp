#include "OgreExt/CursorOverlay.h"

#include "OgreExt/InputSystem.h"

#include <OgreMaterial.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgrePanelOverlayElement.h>

namespace OgreExt
{
namespace
{
CursorOverlay* gCursorOverlay = nullptr;
// The highest z-order the engine accepts: the cursor covers every window.
constexpr unsigned short CURSOR_Z_ORDER = 650;
}

CursorOverlay::CursorOverlay()
{
    gCursorOverlay = this;
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    mOverlay = overlays.create(OVERLAY_NAME);
    mOverlay->setZOrder(CURSOR_Z_ORDER);
    mCursor = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", ELEMENT_NAME));
    mCursor->setMetricsMode(Ogre::GMM_RELATIVE);
    mOverlay->add2D(mCursor);
    mCursor->hide();
    mOverlay->show();
    update();
}

CursorOverlay::~CursorOverlay()
{
    if (Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr())
    {
        mOverlay->remove2D(mCursor);
        overlays->destroyOverlayElement(mCursor);
        overlays->destroy(mOverlay);
    }
    gCursorOverlay = nullptr;
}

CursorOverlay* CursorOverlay::getSingletonPtr()
{
    return gCursorOverlay;
}

void CursorOverlay::update()
{
    mCursor->setPosition(getMouseX(), getMouseY());
    // The engine's panel makes its texture coordinates for the material it is
    // first drawn with and keeps them when the material changes, so a cursor
    // first drawn untextured would show a pictured look as a single texel.
    // Setting the coordinates again makes the panel rebuild them.
    const Ogre::MaterialPtr& material = mCursor->getMaterial();
    const unsigned long long handle = material ? material->getHandle() : 0;
    if (handle != mLaidOutMaterial)
    {
        mLaidOutMaterial = handle;
        static_cast<Ogre::PanelOverlayElement*>(mCursor)->setUV(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

float CursorOverlay::getMouseX() const
{
    const InputSystem* input = InputSystem::getSingletonPtr();
    return input != nullptr ? input->getCursorX() : 0.5f;
}

float CursorOverlay::getMouseY() const
{
    const InputSystem* input = InputSystem::getSingletonPtr();
    return input != nullptr ? input->getCursorY() : 0.5f;
}
}
