#pragma once

#include "CameraTestSupport.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLWorldPick.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The level as the sights see it: a point on the screen shows the sea where
// the camera's ray meets it.
class SightTestHost : public CameraTestHost
{
public:
    bool pickWorldPointUnder(const Ogre::Vector3& screen, Ogre::Vector3& out) const override
    {
        if (camera == nullptr)
            return false;
        out = ::pickWorldPoint(makeScreenRay(*camera, screen), nullptr, true);
        return true;
    }
};

// The sights' and the cursor panel's overlays as the battle screen defines
// them: a picture with the two texts inside it.
inline const char* const SIGHT_OVERLAYS = R"(
overlay TL/Debug/Aim
{
    container Panel(TL/Debug/AimPanel)
    {
        metrics_mode pixels
        width 32
        height 32
        element TextArea(TL/Debug/AimPanelTargetName)
        {
            metrics_mode pixels
            left 36
            width 240
            height 14
        }
        element TextArea(TL/Debug/AimPanelTargetHealth)
        {
            metrics_mode pixels
            left 36
            top 17
            width 120
            height 14
        }
    }
}
overlay TL/Debug/BombAim
{
    container Panel(TL/Debug/BombAimPanel)
    {
        metrics_mode pixels
        width 32
        height 16
        element TextArea(TL/Debug/BombAimPanelTargetName)
        {
            metrics_mode pixels
            left 36
            width 240
            height 14
        }
        element TextArea(TL/Debug/BombAimPanelTargetHealth)
        {
            metrics_mode pixels
            left 36
            top 15
            width 120
            height 14
        }
    }
}
)";

// Ships on a sea without ground under a camera at 1000 over the origin
// that looks north (-z) and a little down, the sights' overlays and the
// mouse cursor.
class SightFixture : public ::testing::Test
{
protected:
    SightFixture()
    {
        host.camera = world.camera;
        host.script = &world.script;
        host.unitRoot = world.scene->getRootSceneNode()->createChildSceneNode("UnitRoot");
        TLUnitHost::install(&host);
        for (const char* name : {"TL/AimMat", "TL/AimMatGreen", "TL/AimMatRed", "TL/AimMatNo", "TL/BombAimMat",
                                 "QM/Cursors/Default"})
            Ogre::MaterialManager::getSingleton().createOrRetrieve(name, Ogre::RGN_DEFAULT);
        GuiHeadless::parse(SIGHT_OVERLAYS, "sights.overlay");
        cursor = std::make_unique<OgreExt::CursorOverlay>();
        units = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), world.scene, host.unitRoot);
        world.placeCamera(Ogre::Vector3(0, 1000, 0));
        world.node->setDirection(Ogre::Vector3(0, -1, -1), Ogre::Node::TS_WORLD);
        world.node->_update(true, false);
        world.camera->setNearClipDistance(1.0f);
        world.camera->setFarClipDistance(20000.0f);
    }
    ~SightFixture() override
    {
        units.reset();
        cursor.reset();
        TLUnitHost::install(&world.host);
    }

    // A live ship of `player` at `position`, radius 30; other flags make
    // another kind (without UF_UPDATEABLE, one that goes at once when it is
    // removed).
    TLUnit& shipAt(const std::string& name, std::int32_t player, const Ogre::Vector3& position,
                   std::uint32_t kind = TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP)
    {
        TLUnitRef built(new TLUnit(name, makeObjectAttribute("plain"), host.unitRoot));
        built->Flags = kind;
        built->PlayerID = player;
        built->BoundingRadius = 30.0f;
        built->TemplateName = "Destroyer";
        built->setPosition(position);
        units->add(built);
        units->addActiveUnit(built.get());
        return *built;
    }
    // Where the camera shows `position`, from the top-left corner.
    Ogre::Vector2 screenOf(const Ogre::Vector3& position) const
    {
        const Ogre::Vector3 projected =
            world.camera->getProjectionMatrix() * (world.camera->getViewMatrix() * position);
        return Ogre::Vector2((projected.x + 1.0f) * 0.5f, (1.0f - projected.y) * 0.5f);
    }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement(name)->getOverlayElement();
    }
    static std::string caption(const std::string& name)
    {
        return utf16ToUtf8(OgreExt::GuiManager::getSingleton().getGuiElement(name)->getCaptionW());
    }
    static bool overlayShown(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getByName(name)->isVisible();
    }

    CameraTestScene world;
    SightTestHost host;
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
    std::unique_ptr<TLUnitManager> units;
};
