#pragma once

#include "AirstripTestSupport.h"
#include "TLAirstripUnitController.h"
#include "TLPlayerAIData.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The level as parking sees it: the players' AI records, a network client
// or none, a base battle's oil and dry store when the test gives them, and
// engine sounds that play.
class ParkingTestHost : public FlightTestHost
{
public:
    TLPlayerAIData* getPlayerAIData(int player) override { return &records[player]; }
    bool hasNetClient() const override { return netClient; }
    float takeBaseOil(float need) override
    {
        if (!baseOil)
            return need;
        const float taken = std::min(need, *baseOil);
        *baseOil -= taken;
        return taken;
    }
    CargoHold* getBaseDryStore() const override { return baseDryStore; }
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override
    {
        FlightTestHost::playSound3D(name, position, looping, volume);
        return nextSound++;
    }

    std::map<int, TLPlayerAIData> records;
    bool netClient = false;
    std::optional<float> baseOil;
    CargoHold* baseDryStore = nullptr;
    std::int32_t nextSound = 40;
};

// Airfields of player 0 that park aircraft of the types "F1M" (a carrier
// fighter), "OS2U" (a seaplane) and "PBY" (a flying boat), which the level
// makes through the unit manager.
class AirfieldParkingFixture : public AirstripFixture
{
protected:
    static constexpr float FULL_TANK = 1000.0f;

    AirfieldParkingFixture()
    {
        parking.parent = unitRoot;
        parking.ground = flight.ground;
        // The aircraft's class parameters are those the fixture writes.
        parking.gameParams = weapons.gameParams;
        TLUnitHost::install(&parking);
        controllers->registerController(SharedRef<TLUnitController>(new TLAirstripUnitController()));
        defineType("F1M", "Carrier");
        defineType("OS2U", "ShipWater");
        defineType("PBY", "FlyBoat");
    }
    ~AirfieldParkingFixture() override
    {
        for (auto& [player, record] : parking.records)
            record.aiRoots.clear();
        owners.clear();
        manager.reset();
        TLUnitHost::install(&flight);
    }

    void defineType(const std::string& type, const std::string& basing)
    {
        defineAircraft(type).EngineSound = "engine_" + type;
        airText(type, "Basing", basing);
        airParam(type, "Fuel", FULL_TANK);
    }
    // An aircraft of one of the types, in the air at `at`.
    TLAirUnit& typed(const std::string& name, const std::string& type, const Ogre::Vector3& at)
    {
        TLAirUnit& made = plane(name, at, type);
        made.FuelPercent = 1.0f;
        return made;
    }
    // A land airfield at (0, 10, 0) whose strip runs from x -100 (landing
    // point, start of every run) to x 100 (take-off point) in its own
    // coordinates; its +X points along world -X, so that its rings stand
    // east of it.
    TLAirstripUnit& landField(const std::string& name, std::int32_t player = 0)
    {
        TLAirstripUnit& strip = airfield(name, Ogre::Vector3(0, 10, 0), false, ObjectAttributeRef(), nullptr, player);
        strip.AirStripType = TLAirstripUnit::AS_LAND;
        return strip;
    }
    bool isActive(const TLUnit& unit) const
    {
        const auto& active = manager->getActiveUnits();
        return std::find(active.begin(), active.end(), &unit) != active.end();
    }
    // The airfield takes the aircraft in the state without its effects.
    static TLAirstripPlaneRecord& hold(TLAirstripUnit& strip, TLUnit& aircraft, std::int32_t state)
    {
        auto& record = strip.ControlledUnits[aircraft.Name];
        record = std::make_unique<TLAirstripPlaneRecord>();
        record->Name = aircraft.Name;
        record->UnitState = state;
        strip.PlaneUnits[aircraft.Name] = &aircraft;
        return *record;
    }
    // The aircraft the unit manager holds whose names begin as made here.
    std::vector<TLUnit*> madeOnAirfields() const
    {
        std::vector<TLUnit*> made;
        for (const auto& [name, unit] : manager->getUnits())
            if (name.rfind("airstrip_unit", 0) == 0)
                made.push_back(unit.get());
        return made;
    }

    ParkingTestHost parking;
};
