// The placer's commands in a network game: what the guest's player adds and
// stores reaches the host's battle in the command's cycle, with the guest's
// counts, and is told only on the guest's own machine.

#include "StagedNetworkGame.h"
#include "StagedPlacerFixture.h"

#include "NetDataPacket.h"
#include "TLCommandLayer.h"
#include "TLMessageLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int REFUSAL_LINE = 23;
const std::vector<std::uint16_t> PLACER_KINDS{NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK,
                                              NMDT_DEPLOY_MODE_STORE_UNIT_CLICK};

class TacticLevelPlacerNetworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        network->start(u"Placer");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(0, game.level->getMyPlayerNum());
        guest = static_cast<int>(network->guest->getLocalPlayerIndex());
        ASSERT_NE(0, guest);
        guestZone = "NetworkPlanerPlayer_" + std::to_string(guest);
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
        placeZone("NetworkPlanerPlayer_0", RIVAL_ZONE.x, RIVAL_ZONE.z, 1000.0f, 1000.0f);
        placeZone(guestZone, NEAR_ZONE.x, NEAR_ZONE.z, 1000.0f, 1000.0f);
        placer->setNearestActiveZones();
        ASSERT_EQ(guestZone, placer->getActiveZoneName(guest));
        // Both players deploy, as their switches would have it on every machine.
        for (int player : {0, guest})
            game.level->setDeployMode(player, true, false, false);
    }
    void TearDown() override
    {
        SLLevelHost::install(nullptr);
        network.reset();
        TLAISupervisor::clearSideModifications();
        TLAISupervisor::registerUnitsInPlacer = false;
    }
    // The guest's machine gives the command; true once both machines ran it.
    bool guestGives(std::uint16_t kind, const std::function<void(TLCommandWriter&)>& write)
    {
        NetClient& guest = *network->guest;
        auto chunk = std::make_unique<NetDataChunk>();
        chunk->player = static_cast<std::uint8_t>(guest.getLocalPlayerIndex());
        TLCommandWriter out(*chunk);
        write(out);
        const std::size_t before = StagedNetworkGame::ranOfKinds(*network->hostRan, {kind}).size();
        NetDataPacket packet(static_cast<std::uint32_t>(guest.getCurrentCycle()), kind, *chunk);
        guest.send(packet);
        return network->runUntil([&] {
            return StagedNetworkGame::ranOfKinds(*network->hostRan, {kind}).size() > before &&
                   StagedNetworkGame::ranOfKinds(*network->guestRan, {kind}).size() > before;
        });
    }
    bool anyLineOn(int lineId) const
    {
        for (const TLMessage& line : game.level->getMessageLines().getLines())
            if (line.lineId == lineId)
                return true;
        return false;
    }
    bool inGuestZone(const TLUnit* made) const
    {
        return made != nullptr && theTLAreaManager->getArea(guestZone)->isInside(made->getPosition());
    }

    StagedGame game;
    std::unique_ptr<StagedNetworkGame> network = std::make_unique<StagedNetworkGame>(game);
    BattlePlacer* placer = nullptr;
    int guest = -1;
    std::string guestZone;
    ModelTitles titles;
};
}

TEST_F(TacticLevelPlacerNetworkTest, theGuestsAdditionsAndStoringRunOnTheHostsMachineInTheirCycle)
{
    stockRecords(*game.level, "GuestCruiser", CRUISER_PATH, guest, 2);
    stockRecords(*game.level, "GuestFighter", FIGHTER_PATH, guest, 3);
    const std::set<std::string> hostChoice = {FIGHTER_PATH};
    placer->mSelectedTypeKeys = hostChoice;

    ASSERT_TRUE(guestGives(NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, [this](TLCommandWriter& out) {
        out.writeString(guestZone).write<std::uint8_t>(1).write<std::uint32_t>(1).writeString(CRUISER_PATH);
    }));
    const std::vector<TLUnit*> cruisers = madeUnits(*placer, guest, CRUISER_PATH);
    ASSERT_EQ(1u, cruisers.size());
    EXPECT_EQ(guest, cruisers[0]->getPlayerId());
    EXPECT_TRUE(inGuestZone(cruisers[0])) << cruisers[0]->getPosition();
    EXPECT_EQ(1, placer->getUnitsQuantity(guest, CRUISER_PATH));
    // The host's own choice of rows is not the guest's to change.
    EXPECT_EQ(hostChoice, placer->mSelectedTypeKeys);

    // The guest saw three fighters; one went meanwhile: two are made.
    placer->changeUnitsQuantity(guest, FIGHTER_PATH, -1);
    ASSERT_TRUE(guestGives(NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK, [this](TLCommandWriter& out) {
        out.writeString(guestZone).write<std::uint32_t>(1).writeString(FIGHTER_PATH).write<std::int32_t>(3);
    }));
    const std::vector<TLUnit*> fighters = madeUnits(*placer, guest, FIGHTER_PATH);
    ASSERT_EQ(2u, fighters.size());
    for (const TLUnit* fighter : fighters)
        EXPECT_TRUE(inGuestZone(fighter)) << fighter->getName() << ' ' << fighter->getPosition();
    EXPECT_EQ(0, placer->getUnitsQuantity(guest, FIGHTER_PATH));

    const std::string stored = fighters[0]->getName();
    ASSERT_TRUE(guestGives(NMDT_DEPLOY_MODE_STORE_UNIT_CLICK, [&](TLCommandWriter& out) {
        out.write<std::uint32_t>(1).writeString(stored);
    }));
    EXPECT_EQ(nullptr, game.level->getUnitManager()->getUnit(stored).get());
    EXPECT_EQ(1, placer->getUnitsQuantity(guest, FIGHTER_PATH));

    // The cruiser left to stand by itself blocks the next ship; the refusal
    // is told to the guest on his machine, not on the host's.
    placer->forgetUnit(cruisers[0]);
    ASSERT_TRUE(guestGives(NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, [this](TLCommandWriter& out) {
        out.writeString(guestZone).write<std::uint8_t>(0).write<std::uint32_t>(1).writeString(CRUISER_PATH);
    }));
    EXPECT_EQ(1u, madeUnits(*placer, guest, CRUISER_PATH).size());
    EXPECT_EQ(1, placer->getUnitsQuantity(guest, CRUISER_PATH));
    EXPECT_FALSE(anyLineOn(REFUSAL_LINE));

    // Both machines ran the same bytes in the same cycles.
    const auto onHost = StagedNetworkGame::ranOfKinds(*network->hostRan, PLACER_KINDS);
    EXPECT_EQ(4u, onHost.size());
    EXPECT_EQ(onHost, StagedNetworkGame::ranOfKinds(*network->guestRan, PLACER_KINDS));
}

// The host's own press: nothing changes until the command's cycle runs; the
// command carries the zone, then each selected path with the stock he saw.
TEST_F(TacticLevelPlacerNetworkTest, theHostsAddAllGoesOutAsItsCommandAndRunsInItsCycle)
{
    SLLevelHost::install(&titles);
    stockRecords(*game.level, "HostFighter", FIGHTER_PATH, 0, 2);
    stockRecords(*game.level, "HostCruiser", CRUISER_PATH, 0, 1);
    selectTypeRows(*placer, {FIGHTER_PATH, CRUISER_PATH});
    const std::string digest = game.level->battleDigest();
    pressButton(BattlePlacer::ADD_MULTI_BUTTON);
    EXPECT_TRUE(madeUnits(*placer, 0, FIGHTER_PATH).empty());
    EXPECT_EQ(digest, game.level->battleDigest());
    const std::vector<std::uint16_t> kind{NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK};
    ASSERT_TRUE(network->runUntil([&] {
        return !StagedNetworkGame::ranOfKinds(*network->hostRan, kind).empty() &&
               !StagedNetworkGame::ranOfKinds(*network->guestRan, kind).empty();
    }));
    NetDataChunk expected;
    TLCommandWriter(expected)
        .writeString("NetworkPlanerPlayer_0")
        .write<std::uint32_t>(2)
        .writeString(FIGHTER_PATH)
        .write<std::int32_t>(2)
        .writeString(CRUISER_PATH)
        .write<std::int32_t>(1);
    const auto ran = StagedNetworkGame::ranOfKinds(*network->hostRan, kind);
    ASSERT_EQ(1u, ran.size());
    EXPECT_EQ(std::vector<std::uint8_t>(expected.data, expected.data + expected.size), ran[0].bytes);
    EXPECT_EQ(ran, StagedNetworkGame::ranOfKinds(*network->guestRan, kind));
    EXPECT_EQ(2u, madeUnits(*placer, 0, FIGHTER_PATH).size());
    EXPECT_EQ(1u, madeUnits(*placer, 0, CRUISER_PATH).size());
}
