#pragma once

#include "OgreExt/CursorOverlay.h"
#include "SelectionTestSupport.h"
#include "TLUnitInterfaceView.h"
#include "TLWorldPick.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlaySystem.h>
#include <OgreSceneNode.h>

#include <memory>
#include <string>

// The level as picking sees it: the world point under a screen point is
// where the camera's ray meets the sea, and the debug switch is the test's.
class PickTestHost : public ManagerTestHost
{
public:
    bool pickWorldPointUnder(const Ogre::Vector3& screen, Ogre::Vector3& out) const override
    {
        if (camera == nullptr || refusePick)
            return false;
        out = zeroPick ? Ogre::Vector3::ZERO : ::pickWorldPoint(makeScreenRay(*camera, screen), nullptr, true);
        return true;
    }
    bool getDebugControlUnits() const override { return debugControl; }

    bool refusePick = false;
    bool zeroPick = false;
    bool debugControl = false;
};

// The battle's interface as far as the command test reads it.
class FakeInterfaceView : public TLUnitInterfaceView
{
public:
    ActionPanel getActionPanel() const override { return panel; }
    TLUnit* getUnitBarUnit(int player) const override
    {
        askedBar = player;
        return barUnit;
    }

    ActionPanel panel = ActionPanel::NONE;
    TLUnit* barUnit = nullptr;
    mutable int askedBar = -100;
};

// Ships on the sea under a camera at (100, 100, 0) that looks straight down
// with north (-z) up and a square 90-degree view: the screen point (sx, sy)
// shows the sea at (200 sx, 0, 200 sy - 100), away from the origin, which
// stands for no point at all.  The mouse cursor and the cursor materials
// exist.
class PickFixture : public SelectionFixture
{
protected:
    PickFixture()
    {
        TLUnitHost::install(&pick);
        cameraNode->setPosition(100, 100, 0);
        cameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_X));
        cameraNode->_update(true, false);
        pick.camera = camera;
        for (const char* name : {"QM/Cursors/Default", "QM/Cursors/Attack", "QM/Cursors/Union", "QM/Cursors/Guarding",
                                 "QM/Cursors/Rotate", "PickTest/Other"})
            Ogre::MaterialManager::getSingleton().createOrRetrieve(name, Ogre::RGN_DEFAULT);
        cursor = std::make_unique<OgreExt::CursorOverlay>();
    }
    ~PickFixture() override
    {
        TLUnitInterfaceView::install(nullptr);
        cursor.reset();
        manager.reset();
        TLUnitHost::install(&host);
    }

    // A registered, selectable ship in the active list; radius 5.
    TLUnitRef ship(const std::string& name, std::int32_t player, const Ogre::Vector3& position,
                   std::uint32_t flags = TLUnit::UF_SHIP)
    {
        TLUnitRef built = place(name, player, position, flags | TLUnit::UF_SELECTABLE);
        built->BoundingRadius = 5.0f;
        return built;
    }
    void moveCursor(float x, float y) { cursor->getCursorGui()->setPosition(x, y); }
    std::string cursorMaterial() const { return cursor->getCursorGui()->getMaterialName(); }
    TLUnit* pickAt(float x, float y, std::int32_t player = -1, bool enemyOnly = false, const TLUnit* exclude = nullptr)
    {
        return manager->pickUnit(player, Ogre::Vector3(x, y, 0), exclude, 0.0f, 10.0f, false, enemyOnly, 0.0f);
    }

    PickTestHost pick;
    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
};
