/*
 * Lets a test run an aircraft's step against a level and a flight model that note what they are
 * told instead of acting on it. FlightTestHost answers from public fields the test sets and stores
 * texts and explosions; RecordingFlightModel stores each flyTo() call. The fixture installs the
 * host, and plane() ties every aircraft it makes to the one shared model, so a test makes its
 * planes, steps them and then reads callsOf() or the host's lists.
 */
#pragma once

#include "AircraftTestSupport.h"
#include "TLDynamicModel.h"

#include <OgreSceneNode.h>

#include <string>
#include <utility>
#include <vector>

// The level as an aircraft's step sees it: texts shown, explosions, the
// retreat rules and the battle area.
class FlightTestHost : public WeaponsTestHost
{
public:
    void showText(const std::string& key, int lineId) override { shown.emplace_back(key, lineId); }
    struct Explosion
    {
        std::string effect;
        Ogre::Vector3 where;
        std::string unitName;
    };
    void createExplosion(const std::string& templateName, const Ogre::Vector3& where, float scale,
                         const std::string& unitName, std::int32_t player, float delay,
                         Ogre::SceneNode* parent = nullptr) override
    {
        (void)scale;
        (void)player;
        (void)delay;
        (void)parent;
        // The scale, player, delay and parent are dropped, so a test can check just the effect,
        // the place and the unit's name.
        explosions.push_back({templateName, where, unitName});
    }
    bool isRetreatingDisabled() const override { return retreatingDisabled; }
    int getBaseOwner() const override { return baseOwner; }
    TLUnit* getLocalPlayerUnit() const override { return localUnit; }
    std::string getActiveCameraControllerName() const override { return activeCamera; }
    void showWaterLandingAreas() override { ++waterAreasShown; }
    bool getBattleAreaBorderPoint(const Ogre::Vector3& position, Ogre::Vector3& out) const override
    {
        (void)position;
        // The same border point is given for every position, and it is written even when there is
        // no area; the return value tells whether it counts.
        out = border;
        return hasArea;
    }
    bool isOutsideBattleArea(const Ogre::Vector3& position) const override
    {
        // The area is bounded on the +X side alone: with border.x at 500, x 501 is outside and x
        // 500 still inside. Without an area no position is outside.
        return hasArea && position.x > border.x;
    }

    std::vector<std::pair<std::string, int>> shown;
    std::vector<Explosion> explosions;
    bool retreatingDisabled = false;
    int baseOwner = -1;
    TLUnit* localUnit = nullptr;
    std::string activeCamera = "none";
    int waterAreasShown = 0;
    bool hasArea = false;
    Ogre::Vector3 border = Ogre::Vector3::ZERO;
};

// A flight model that only records what the computer pilot hands it.
class RecordingFlightModel : public TLDynamicModel
{
public:
    RecordingFlightModel() : TLDynamicModel("Recording") {}
    bool attachUnit(TLUnit* unit) override
    {
        (void)unit;
        return false;
    }
    // The model moves nothing, so a plane changes place only where other code sets its position.
    void updateUnit(TLUnit* unit, float dt) override
    {
        (void)unit;
        (void)dt;
    }
    struct Call
    {
        std::string unit;
        Ogre::Vector3 point;
        std::int32_t mode;
        float speed;
    };
    bool flyTo(TLUnit* unit, const Ogre::Vector3& point, std::int32_t mode) override
    {
        // The speed is copied at the time of the call, so a later setLinSpeed() does not change
        // the record; a unit without flight data records 0.
        const float speed = unit->getPlaneData() != nullptr ? unit->getPlaneData()->getLinSpeed() : 0.0f;
        calls.push_back({unit->getNameRef(), point, mode, speed});
        return false;
    }
    std::vector<Call> calls;
};

// Aircraft of player 0 in the manager's registry, with flight data of a
// speed range of their own and the recording flight model.
class AircraftFlightFixture : public AircraftFixture
{
protected:
    AircraftFlightFixture()
    {
        TLUnitHost::install(&flight);
        flight.parent = unitRoot;
        defineAircraft("flight_fighter");
        defineAircraft("flight_bomber", "Bomber");
    }
    // The planes hold a plain pointer to model, a member that dies before the base class's owners
    // and manager. They are therefore released here, while the model and the flight host still
    // exist, and the base's own host is put back for its destructor.
    ~AircraftFlightFixture() override
    {
        owners.clear();
        manager.reset();
        TLUnitHost::install(&host);
    }
    // The template must have been defined before. Target and waiting point start at the plane's
    // own position, so no leftover destination pulls it away.
    TLAirUnit& plane(const std::string& name, const Ogre::Vector3& position,
                     const std::string& templateName = "flight_fighter")
    {
        TLAirUnit& made = addAircraft(name, templateName);
        made.PlayerID = 0;
        made.setMaxHealth(100.0f);
        made.setPosition(position);
        made.Position = position;
        made.TargetPos = position;
        made.WaitHere = position;
        TLPlaneUnitData& data = giveFlightData(made);
        // The starting speed of 100 lies inside this range of 40 to 140, and MaxSpeed below
        // repeats its upper end.
        data.staticValues.minSpeed = 40.0f;
        data.staticValues.maxSpeed = 140.0f;
        data.setLinSpeed(100.0f, "test");
        made.MaxSpeed = 140.0f;
        made.DynamicModel = &model;
        manager->add(owners.back());
        return made;
    }
    // The flight model's calls for one aircraft.
    std::vector<RecordingFlightModel::Call> callsOf(const TLAirUnit& unit) const
    {
        // Calls are matched by unit name and keep the order in which they were made.
        std::vector<RecordingFlightModel::Call> out;
        for (const RecordingFlightModel::Call& call : model.calls)
            if (call.unit == unit.getNameRef())
                out.push_back(call);
        return out;
    }

    FlightTestHost flight;
    RecordingFlightModel model;
};
