#pragma once

#include "CameraTestSupport.h"
#include "TLGodViewCameraController.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/MouseEvent.h"

#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The level as the overview camera sees it: its message log, the zone's
// inside point, the battle mode and the map's static objects.
class OverviewTestHost : public CameraTestHost
{
public:
    struct Message
    {
        std::string text;
        int line;
        Ogre::ColourValue colour;
    };
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        messages.push_back({utf16ToUtf8(text), lineId, colour});
    }
    void showText(const std::string& key, int lineId) override
    {
        messages.push_back({key, lineId, Ogre::ColourValue::Red});
    }
    bool getBattleZoneInsidePoint(const Ogre::Vector3& position, float margin, Ogre::Vector3& out) const override
    {
        (void)position;
        (void)margin;
        if (!zonePoint)
            return false;
        out = *zonePoint;
        return true;
    }
    int getBattleMode() const override { return mode; }
    std::vector<Ogre::Vector3> getStaticObjectPositions() const override { return objects; }
    void setOverviewActive(bool active) override { overview.push_back(active); }

    std::vector<Message> messages;
    std::unique_ptr<Ogre::Vector3> zonePoint;
    int mode = 0;
    std::vector<Ogre::Vector3> objects;
    std::vector<bool> overview;
};

// The overview camera over a sea without ground, the camera at 1000 looking
// north, a unit manager for the units it follows and the main panel that
// hears the wheel.
class OverviewFixture : public ::testing::Test
{
protected:
    OverviewFixture()
    {
        host.camera = world.camera;
        host.script = &world.script;
        host.unitRoot = world.scene->getRootSceneNode()->createChildSceneNode("UnitRoot");
        TLUnitHost::install(&host);
        OgreExt::InputSystem::setMouseMoveCoef(1.0f);
        panelElement = Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", "TL/Main/MainPanel");
        panel = dynamic_cast<OgreExt::GuiElement*>(panelElement);
        units = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), world.scene, host.unitRoot);
        world.placeCamera(Ogre::Vector3(0, 1000, 0));
        world.manager->registerController(SharedRef<TLCameraController>(overview));
    }
    ~OverviewFixture() override
    {
        world.manager.reset();
        units.reset();
        Ogre::OverlayManager::getSingleton().destroyOverlayElement(panelElement);
        TLUnitHost::install(&world.host);
    }

    // One frame of `seconds` with the keys held, all let go afterwards.
    void frameWith(std::initializer_list<SDL_Scancode> keys, float seconds = 0.02f)
    {
        for (const SDL_Scancode key : keys)
            world.hands.key(true, key);
        world.capture();
        overview->processFrameEvent(Ogre::FrameEvent{seconds, seconds});
        for (const SDL_Scancode key : keys)
            world.hands.key(false, key);
        world.capture();
    }
    // The wheel turned over the main panel, as the window's wheel reaches it.
    void turnWheel(float relZ)
    {
        OgreExt::MouseEvent event(panel, OgreExt::MouseEvent::MOUSE_MOVED, 0, 0, 0.5f, 0.5f);
        event.setMotion(0.0f, 0.0f, relZ, relZ);
        panel->processMouseMotionEvent(&event);
    }
    // A registered unit of player 0 at `position`.
    TLUnit& unitAt(const std::string& name, const Ogre::Vector3& position, float radius = 10.0f)
    {
        TLUnitRef built(new TLUnit(name, makeObjectAttribute("plain"), host.unitRoot));
        built->Flags = TLUnit::UF_UPDATEABLE;
        built->PlayerID = 0;
        built->BoundingRadius = radius;
        built->setPosition(position);
        units->add(built);
        return *built;
    }
    Ogre::Vector3 position() const { return world.node->getPosition(); }

    CameraTestScene world;
    OverviewTestHost host;
    Ogre::OverlayElement* panelElement = nullptr;
    OgreExt::GuiElement* panel = nullptr;
    std::unique_ptr<TLUnitManager> units;
    TLGodViewCameraController* overview = new TLGodViewCameraController(&world.reader, world.camera);
};
