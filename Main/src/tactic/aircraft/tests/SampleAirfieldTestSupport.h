#pragma once

#include "SampleAircraftTestSupport.h"
#include "TLAirstripUnit.h"
#include "TLPlayerAIData.h"
#include "TLShip.h"
#include "TLUnitManager.h"

#include <map>

// The first airfield mounted on the ship; null without one.
inline TLAirstripUnit* firstAirfieldOn(const TLUnitManager& units, const TLShip& ship)
{
    for (const auto& [name, unit] : units.getUnits())
        if (unit->getTopParent() == &ship)
            if (auto* strip = dynamic_cast<TLAirstripUnit*>(unit.get()))
                return strip;
    return nullptr;
}

// The rack host with the players' AI records, under which the level hangs
// the aircraft it makes for an airfield.
class SampleParkingHost : public RackTestHost
{
public:
    TLPlayerAIData* getPlayerAIData(int player) override { return &records[player]; }
    std::map<int, TLPlayerAIData> records;
};

// The shipped aircraft with an airfield's host: land on the island east of
// x = 6000, open sea elsewhere.
class SampleAirfieldFixture : public SampleAircraftFixture
{
protected:
    SampleAirfieldFixture()
    {
        host.gameParams = rackHost.gameParams;
        host.parent = unitRoot;
        host.unitRoot = unitRoot;
        host.ground = [](float x, float) { return x > 6000.0f ? 12.0f : -40.0f; };
        TLUnitHost::install(&host);
    }
    ~SampleAirfieldFixture() override
    {
        for (auto& [player, record] : host.records)
            record.aiRoots.clear();
        roots.clear();
        manager.reset();
        TLUnitHost::install(&planeHost);
    }
    TLAirstripUnit* deckOf(const TLShip& ship) const { return firstAirfieldOn(*manager, ship); }

    SampleParkingHost host;
};
