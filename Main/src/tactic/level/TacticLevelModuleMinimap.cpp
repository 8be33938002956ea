// The minimap's place in the battle: its elements, its light and the held
// key of the range and direction displays.

#include "TacticLevelModule.h"

#include "OverlayAccess.h"
#include "TLAreaManager.h"
#include "TLMinimapView.h"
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

// The interface's minimap and its panel, as the clicks on it see them.
class LevelMinimapView : public TLMinimapView
{
public:
    explicit LevelMinimapView(const TLUIMinimap& minimap) : mMinimap(minimap) {}
    Ogre::Vector3 getCentre() const override { return mMinimap.getCentre(); }
    float getScale() const override { return mMinimap.getScale(); }
    Ogre::Vector2 getPanelSize() const override
    {
        const Ogre::OverlayElement* panel = findOverlayElement(TLUIMinimap::PANEL);
        return panel != nullptr ? Ogre::Vector2(panel->_getWidth(), panel->_getHeight()) : Ogre::Vector2::ZERO;
    }

private:
    const TLUIMinimap& mMinimap;
};
}

void TacticLevelModule::addMinimapElements()
{
    mUserInterface->addElement(TLUIElementRef(new TLUIRangeButton()));
    mUserInterface->addElement(TLUIElementRef(new TLUIDirectionsButton()));
    mMinimap = new TLUIMinimap(mSceneManager);
    mUserInterface->addElement(TLUIElementRef(mMinimap));
    mMinimap->invalidate();
    mMinimapView = std::make_unique<LevelMinimapView>(*mMinimap);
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
    mMinimapView.reset();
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
