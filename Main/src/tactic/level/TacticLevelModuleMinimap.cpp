// The minimap's place in the battle: its elements, its light and the held
// key of the range and direction displays.

#include "TacticLevelModule.h"

#include "OverlayAccess.h"
#include "TLAreaManager.h"
#include "TLUIDirectionsButton.h"
#include "TLUIMinimap.h"
#include "TLUIRangeButton.h"
#include "TLUnitManager.h"
#include "TLUserInterface.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <OgreOverlayElement.h>
#include <OgreSceneManager.h>

namespace
{
const Ogre::ColourValue MINIMAP_AMBIENT(0.5f, 0.5f, 0.5f, 1.0f);
}

void TacticLevelModule::addMinimapElements()
{
    mUserInterface->addElement(TLUIElementRef(new TLUIRangeButton()));
    mUserInterface->addElement(TLUIElementRef(new TLUIDirectionsButton()));
    mMinimap = new TLUIMinimap(mSceneManager);
    mUserInterface->addElement(TLUIElementRef(mMinimap));
    mMinimap->invalidate();
    if (theTLAreaManager != nullptr)
        theTLAreaManager->setMinimapInvalidator([this] {
            if (mMinimap != nullptr)
                mMinimap->invalidate();
        });
}

void TacticLevelModule::showMinimapPanel()
{
    if (mMinimap != nullptr)
        mMinimap->invalidate();
    if (Ogre::OverlayElement* tab = findOverlayElement("TL/Main/Minimap/Hidden"))
        tab->hide();
    if (Ogre::OverlayElement* panel = findOverlayElement(TLUIMinimap::PANEL))
        panel->show();
}

// The registry, and with it the minimap, is about to go.
void TacticLevelModule::releaseMinimap()
{
    if (theTLAreaManager != nullptr)
        theTLAreaManager->setMinimapInvalidator(nullptr);
    mMinimap = nullptr;
}

// The level keeps no unlit terrain material of its own: only the ambient
// light changes.
void TacticLevelModule::applyMinimapLighting()
{
    if (mSceneManager != nullptr)
        mSceneManager->setAmbientLight(MINIMAP_AMBIENT);
}

void TacticLevelModule::restoreMinimapLighting()
{
    if (mSceneManager != nullptr)
        mSceneManager->setAmbientLight(mAmbientLight);
}

bool TacticLevelModule::isLeftMouseButtonDown() const
{
    return mInputReader != nullptr && mInputReader->getMouseButton(0);
}

void TacticLevelModule::updateMomentaryDisplays()
{
    if (mUnitManager == nullptr)
        return;
    const bool held = isKeyDown(OgreExt::KC_GRAVE);
    mUnitManager->ShowRangesMomentary = held;
    mUnitManager->ShowDirectionsMomentary = held;
}
