#pragma once

#include "OgreExt/Math.h"
#include "SampleAircraftTestSupport.h"
#include "TLPlaneFirstDynamicModel.h"
#include "TLPlayerPlaneController.h"
#include "TLUnitAmmo.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The level as the player's aircraft controller sees it: who steers which
// unit, the commands it hands over in a network game, the overlays there
// are, the sounds played and the icons' hints.
class PilotTestHost : public RackTestHost
{
public:
    TLUnit* getPlayerUnit(int player) const override
    {
        const auto found = playerUnits.find(player);
        return found != playerUnits.end() ? found->second : nullptr;
    }
    void sendSetPlayerUnit(int player, TLUnit* unit) override
    {
        announced.emplace_back(player, unit);
        playerUnits[player] = unit;
    }
    // In a network game the command waits to be delivered by the test.
    bool sendPlayerPlaneCommand(const TLPlayerPlaneCommand& command) override
    {
        if (!netClient)
            return false;
        sentCommands.push_back(command);
        return true;
    }
    bool setOverlayVisible(const std::string& name, bool visible) override
    {
        overlayCalls.emplace_back(name, visible);
        return missingOverlays.count(name) == 0;
    }
    int getMyNation() const override { return nation; }
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3&, bool looping, float volume) override
    {
        sounds3D.push_back({name, looping, volume});
        return nextBuffer++;
    }
    void setTargetingHints(bool on) override { hints.push_back(on); }

    struct Sound
    {
        std::string name;
        bool looping;
        float volume;
    };
    std::map<int, TLUnit*> playerUnits;
    std::vector<std::pair<int, TLUnit*>> announced;
    std::vector<TLPlayerPlaneCommand> sentCommands;
    std::vector<std::pair<std::string, bool>> overlayCalls;
    std::set<std::string> missingOverlays;
    int nation = 1;
    std::vector<Sound> sounds3D;
    std::int32_t nextBuffer = 7;
    std::vector<bool> hints;
};

// The shipped aircraft flown by the battle's one "PlayerPlane", with both
// flight models the controller hands an aircraft between.
class PlayerPlaneFixture : public SampleAircraftFixture
{
protected:
    PlayerPlaneFixture()
    {
        pilotHost.gameParams = rackHost.gameParams;
        pilotHost.parent = unitRoot;
        TLUnitHost::install(&pilotHost);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneFirstDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(pilot));
        TLPlayerPlaneController::forgetDifficulty();
        TLPlayerPlaneController::TorpedoWarningState = 0;
        OgreExt::Math::buildRandTable(5);
    }
    // The units go with the base fixture, after this host.
    ~PlayerPlaneFixture() override { TLUnitHost::install(&rackHost); }

    TLAirUnit& sample(const std::string& name, const std::string& templateName, const Ogre::Vector3& position)
    {
        auto* unit = shippedUnit<TLAirUnit>(name, templateName, 0, position, Ogre::Quaternion::IDENTITY);
        EXPECT_NE(nullptr, unit);
        unit->Position = position;
        return *unit;
    }
    // A shipped fighter that the local player takes over.
    TLAirUnit& flown(const std::string& name, const std::string& templateName = "SampleFighter")
    {
        TLAirUnit& unit = sample(name, templateName, Ogre::Vector3(0, 1000, 0));
        unit.setController(pilot);
        return unit;
    }
    bool send(std::int32_t type, float value, TLUnit* unit) { return pilot->sendCommand(type, value, unit); }
    std::vector<std::string> shownKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& [key, line] : pilotHost.shown)
            keys.push_back(key);
        return keys;
    }

    RecordingLogSink log{1};
    PilotTestHost pilotHost;
    TLPlayerPlaneController* pilot = new TLPlayerPlaneController();
};
