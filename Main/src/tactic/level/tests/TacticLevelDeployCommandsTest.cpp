// Deploy mode in a network battle: a player's switch and the turn of his
// deploying units reach the battle as commands of their cycle; a peer's
// payload is checked before it changes anything.

#include "TLLoopbackBattle.h"

#include "BattlePlacer.h"
#include "TLArea.h"
#include "TLAreaManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Runs deploy-mode commands through a loopback battle in which the local machine is player 0 and
// one guest is player 1. A test starts the game first, then hands a raw payload to guestGives or
// calls the module's own send method. It steps cycles until the command has run, and only then
// reads the deploy flags, the message lines, the log and the synchro strings. Those records pile
// up over a battle, so tests compare running totals or clear the log before the step they measure.
class TacticLevelDeployCommandsTest : public LoopbackBattleTest
{
protected:
    void SetUp() override
    {
        LoopbackBattleTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked about
        // here before the environment is touched.
        if (IsSkipped())
            return;
        env.level.env.provider.resources["TacticLevel.st"] = synchroTableBytes(
            u"; table\r\nIDS_NETWORK_PLAYER_DEPLOY_MODE_SHOW\r\nis deploying\r\n"
            u"IDS_NETWORK_PLAYER_DEPLOY_MODE_HIDE\r\nhas deployed\r\n");
    }
    // The guest's payload under the player byte given, run by the host's
    // machine in its cycle.
    void guestGives(std::uint16_t kind, std::uint8_t player, const std::vector<std::uint8_t>& payload)
    {
        // The payload must fit chunk.data, since the copy checks no bound; the longest one here is
        // six bytes.
        NetDataChunk chunk;
        chunk.player = player;
        std::memcpy(chunk.data, payload.data(), payload.size());
        chunk.size = static_cast<std::uint16_t>(payload.size());
        // Earlier commands of the same kind stay in the record, so the wait looks for one more
        // than this count.
        const std::size_t ranBefore = cyclesOfKind(kind).size();
        ASSERT_TRUE(runCycle([&](std::size_t) { guestSendsChunk(*guests[0], kind, chunk); }));
        // The command may run in a later cycle than the one it was sent in, so up to four more are
        // allowed.
        for (int i = 0; i < 4 && cyclesOfKind(kind).size() == ranBefore; ++i)
            ASSERT_TRUE(runCycle());
        // A command whose payload is refused counts as run too, so the malformed cases also pass
        // here. A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_EQ(ranBefore + 1, cyclesOfKind(kind).size());
    }
    // Plain lines, without a slot, that hold the text.
    int plainLines(const std::string& text)
    {
        int found = 0;
        for (const TLMessage& line : env.module->getMessageLines().getLog())
            found += line.lineId == -1 && utf16ToUtf8(line.text) == text ? 1 : 0;
        return found;
    }
    // Synchro strings this machine sent that ran since the battle began.
    int synchroStringsHolding(const std::string& text)
    {
        int found = 0;
        // Built from the whole byte range, the string keeps zero bytes, so text that follows one
        // is still found.
        for (const auto& run : ranCommands())
            if (run.kind == NMDT_SYNCHRO_STRING)
                found += std::string(run.bytes.begin(), run.bytes.end()).find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    // Byte 0 is the group, byte 1 the each flag and bytes 2 to 5 the float in this machine's byte
    // order, six in all. The float is copied bytewise because offset 2 need not be aligned for it.
    static std::vector<std::uint8_t> turnPayload(std::uint8_t group, std::uint8_t each, float step)
    {
        std::vector<std::uint8_t> bytes = {group, each, 0, 0, 0, 0};
        std::memcpy(bytes.data() + 2, &step, sizeof(step));
        return bytes;
    }
};
}

TEST_F(TacticLevelDeployCommandsTest, aPlayersSwitchRunsInItsCycleAndIsToldToTheOthers)
{
    TacticLevelModule& module = startGame(1, false);
    ASSERT_EQ(0, module.getMyPlayerNum());
    const std::string guestName = utf16ToUtf8(module.getPlayerName(1, false));
    ASSERT_FALSE(guestName.empty());
    struct Case
    {
        const char* label;
        bool fromGuest;
        bool on;
        int shownOn;
        int shownOff;
    };
    // The order of the rows matters, as the expected counts are totals since the battle began: the
    // guest's two switches make 1 and 0, then 1 and 1, and the local switch must leave them there.
    const Case cases[] = {
        {"the guest deploys", true, true, 1, 0},
        {"the guest has deployed", true, false, 1, 1},
        {"the local player's own switch is not told", false, true, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const int player = c.fromGuest ? 1 : 0;
        if (c.fromGuest)
            guestGives(NMDT_SET_DEPLOY_MODE, 1, {c.on ? std::uint8_t(1) : std::uint8_t(0), 0, 0});
        else
        {
            const std::size_t ranBefore = cyclesOfKind(NMDT_SET_DEPLOY_MODE).size();
            module.sendSetDeployMode(0, c.on, false, false);
            EXPECT_FALSE(module.isDeployMode(0)) << "runs in its cycle, not at once";
            // If the command never runs, the loop just ends, and the flag check below fails
            // because the mode is still off.
            for (int i = 0; i < 5 && cyclesOfKind(NMDT_SET_DEPLOY_MODE).size() == ranBefore; ++i)
                ASSERT_TRUE(runCycle());
        }
        EXPECT_EQ(c.on, module.isDeployMode(player));
        EXPECT_EQ(c.shownOn, plainLines(guestName + " is deploying"));
        EXPECT_EQ(c.shownOff, plainLines(guestName + " has deployed"));
    }
}

TEST_F(TacticLevelDeployCommandsTest, aTurnWithoutASwitchIsRefusedAfterItsBeginSynchroString)
{
    TacticLevelModule& module = startGame(1, true);
    log.clear();
    guestGives(NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION, 1, turnPayload(0, 0, 0.5f));
    // This payload is well formed, so the refusal comes from the later check of the deploy state
    // and not from the payload check that the malformed cases meet.
    EXPECT_EQ(1u, log.count("params error"));
    EXPECT_EQ(0u, log.count("(kind 28) of player 1"));
    // The begin string went out for the machines to compare; nothing was
    // turned, so no end string follows.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(runCycle());
    EXPECT_EQ(1, synchroStringsHolding("TacticLevelModule::rotateUnitsInDeployModeImpl begin Rand="));
    EXPECT_EQ(0, synchroStringsHolding("TacticLevelModule::rotateUnitsInDeployModeImpl end"));
    EXPECT_EQ(0, module.getMyPlayerNum());
}

TEST_F(TacticLevelDeployCommandsTest, aPeersMalformedDeployCommandIsDroppedWithALogLine)
{
    TacticLevelModule& module = startGame(1, false);
    // Five bytes remain, so the float lacks its last one.
    std::vector<std::uint8_t> shortTurn = turnPayload(1, 0, 0.5f);
    shortTurn.pop_back();
    struct Case
    {
        const char* label;
        std::uint16_t kind;
        std::uint8_t player;
        std::vector<std::uint8_t> payload;
        const char* reason;
    };
    const Case cases[] = {
        {"a switch for player 9", NMDT_SET_DEPLOY_MODE, 9, {1, 0, 0}, "player 9 out of range"},
        {"a switch a byte short", NMDT_SET_DEPLOY_MODE, 1, {1, 0}, "its payload is short"},
        {"a turn a byte short", NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION, 1, shortTurn, "its payload is short"},
        {"a turn by no number", NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION, 1,
         turnPayload(1, 1, std::numeric_limits<float>::quiet_NaN()), "its angle is not a number"},
        {"a turn by infinity", NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION, 1,
         turnPayload(1, 0, std::numeric_limits<float>::infinity()), "its angle is not a number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Two rows expect the same reason about a short payload, so without clearing the second
        // would count two lines.
        log.clear();
        guestGives(c.kind, c.player, c.payload);
        EXPECT_EQ(1u, log.count(c.reason));
        EXPECT_EQ(0u, log.count("params error"));
        // All eight slots are looked at, so a switch for player 9 that landed on another player
        // would show.
        for (int player = 0; player < 8; ++player)
            EXPECT_FALSE(module.isDeployMode(player)) << player;
    }
}

TEST_F(TacticLevelDeployCommandsTest, eachNetworkPlayerTakesHisFirstAreaAndOneWithoutIsLogged)
{
    TacticLevelModule& module = startGame(1, false);
    BattlePlacer* placer = module.getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    ASSERT_NE(nullptr, theTLAreaManager);
    // 1b is made before 1a, yet player 1 must get 1a, so the order of creation must not decide.
    for (const char* name : {"NetworkPlanerPlayer_1b", "NetworkPlanerPlayer_0", "NetworkPlanerPlayer_1a"})
        ASSERT_NE(nullptr, theTLAreaManager->createArea(name, "Rectangular", "Invisible")) << name;
    // Player 4 has no area: his earlier name must survive the call, though he is logged like the
    // others without one.
    placer->mActiveZoneNames[4] = "Kept";
    log.clear();
    placer->setNearestActiveZones();
    EXPECT_EQ("NetworkPlanerPlayer_0", placer->getActiveZoneName(0));
    EXPECT_EQ("NetworkPlanerPlayer_1a", placer->getActiveZoneName(1));
    EXPECT_EQ("Kept", placer->getActiveZoneName(4));
    for (int player = 2; player < 8; ++player)
        EXPECT_EQ(1u, log.count(" have'nt zone for player: " + std::to_string(player))) << player;
    EXPECT_EQ(0u, log.count(" have'nt zone for player: 1"));
}
