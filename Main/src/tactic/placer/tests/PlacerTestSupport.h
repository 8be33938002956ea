/*
 * Gives tests a BattlePlacer that runs against recorded fakes instead of a live level.
 * PlacerFixture installs the fake provider and default limits on construction; a test then adjusts
 * the public fields of the host, calls make() and works on the placer it returns. Records can be
 * added only after make(), because they go straight into the placer's own tables. What the placer
 * sends out through the host can be read back from synchroLines and minimapShown, in call order.
 */
#pragma once

// A battle placer over a fake level: configuration, game parameters, the
// network flag and the handed-over set-up are the test's to set.

#include "BattlePlacer.h"
#include "ResourceProvider.h"
#include "ScriptTestSupport.h"
#include "TLPlacerHost.h"
#include "TLPlayerAIData.h"
#include "UnitTestScene.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PlacerUnitHost : public FakeUnitHost
{
public:
    bool hasNetClient() const override { return network; }
    // Only the local player can be deploying: with the flag set, any other player number still
    // answers false.
    bool isDeployMode(int player) const override { return player == getMyPlayerNum() && deploying; }
    TLPlayerAIData* getPlayerAIData(int player) override
    {
        // Players 0 to 7 have a slot; -1 or 8 gives null. The pointer leads into this host's own
        // array, so it lives no longer than the host.
        return player >= 0 && player < 8 ? &players[static_cast<std::size_t>(player)] : nullptr;
    }
    int getBaseOwner() const override { return baseOwner; }
    bool isNetworkLogging() const override { return networkLogging; }
    bool network = false;
    bool networkLogging = false;
    bool deploying = false;
    int baseOwner = -1;
    std::array<TLPlayerAIData, 8> players;
};

class FakePlacerHost : public TLPlacerHost
{
public:
    TLUnitHost& getUnitHost() override { return units; }
    const AttributeRef& getBattleInfo() const override { return battleInfo; }
    void sendSynchroString(const std::string& text, bool withRandom) override
    {
        synchroLines.emplace_back(text, withRandom);
    }
    void showMinimap(bool show) override { minimapShown.push_back(show); }

    PlacerUnitHost units;
    std::vector<std::pair<std::string, bool>> synchroLines;
    AttributeRef battleInfo;
    std::vector<bool> minimapShown;
};

inline void setChild(const ObjectAttributeRef& node, int type, const std::string& name, const std::string& value)
{
    createChildAttribute(node, type, name)->fromString(value);
}

// A unit record of the starting tree with its modification path.
inline AttributeRef unitRecord(const std::string& name, const std::string& modification)
{
    const ObjectAttributeRef record = makeObjectAttribute(name);
    if (!modification.empty())
        setChild(record, ATTR_STRING, "Modification", modification);
    return record;
}

class PlacerFixture
{
public:
    PlacerFixture()
    {
        setResourceProvider(&provider);
        limits(10, 30);
    }
    ~PlacerFixture()
    {
        // The placer must go while the provider is still installed; left to member destruction, it
        // would go only after the provider had been cleared.
        placer.reset();
        setResourceProvider(nullptr);
    }

    // Made on demand, so that a test sets up the game parameters first.
    BattlePlacer& make()
    {
        // A second call destroys the earlier placer, so references to it dangle and records added
        // to it are not carried over.
        placer = std::make_unique<BattlePlacer>(host);
        return *placer;
    }
    void limits(int ships, int planes)
    {
        const ObjectAttributeRef level = getChildObject(host.units.config, "TLevel", true);
        // Clearing first makes each call replace both limits, and a negative number leaves its
        // entry out: limits(-1, 30) keeps only MaxPlanesInPlacer. Anything else a test has put
        // under TLevel is dropped too.
        level->children().clear();
        if (ships >= 0)
            setChild(level, ATTR_INTEGER, "MaxShipsInPlacer", std::to_string(ships));
        if (planes >= 0)
            setChild(level, ATTR_INTEGER, "MaxPlanesInPlacer", std::to_string(planes));
    }
    SharedRef<DelayedUnitInfo> addRecord(std::uint8_t player, const std::string& name,
                                         const std::string& modification, AINode* node = nullptr)
    {
        SharedRef<DelayedUnitInfo> record(new DelayedUnitInfo(unitRecord(name, modification), player, node));
        // Filed under the modification path, not the name. The placer is null until make() has
        // run.
        placer->mDelayedUnitsByPlayer[player].emplace(modification, record);
        return record;
    }

    UnitTestScene world;
    FakeProvider provider;
    FakePlacerHost host;
    std::unique_ptr<BattlePlacer> placer;
};
