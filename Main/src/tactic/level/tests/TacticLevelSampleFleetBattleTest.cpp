// The sample fleet battle handed over to the staged game: its starting
// forces are filed in the battle placer while the local player deploys and
// come in by the deployment at the start, in their zones, the carrier's
// fighters parked on it; without a deploying
// player every record is a unit at once.  A broken copy of it, handed over
// to the game program, ends the start in the entry's error box.

#include "SampleBaseBattleStart.h"

#include "AINode.h"
#include "BattlePlacer.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"
#include "QMCC.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <tuple>
#include <vector>

namespace
{
const char* const SAMPLE_FLEET_BATTLE = QM_DATA_DIR "/modules/tl/sampleFleetBattle.xml";
const char* const FIGHTER = "Airplanes.SampleFighter.Prototype";

// Player, modification, record name.
using Filed = std::tuple<int, std::string, std::string>;

// The records that take their turn in the deployment; the fighters are not
// among them: the carrier brings them.
const std::vector<Filed> SAMPLE_RECORDS = {
    {0, "Ships.SampleCarrier.Prototype", "Unit_Carrier"},
    {0, "Ships.SampleCruiser.Prototype", "Unit_Cruiser"},
    {1, "Airplanes.SampleFighter.Prototype", "Unit_Scout"},
    {1, "Ships.SampleDestroyer.Prototype", "Unit_Kagero"},
    {1, "Ships.SampleDestroyer.Prototype", "Unit_Shiranui"},
};
const std::vector<std::string> CARRIED_FIGHTERS = {"Unit_Wildcat1", "Unit_Wildcat2"};

class TacticLevelSampleFleetBattleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
    }
    void TearDown() override { TLAISupervisor::registerUnitsInPlacer = false; }

    // The sample battle handed over with player 0 deploying or not.
    void start(bool deploying)
    {
        ASSERT_TRUE(startSampleFleetBattle(game, deploying));
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
    }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    std::vector<Filed> filed() const
    {
        std::vector<Filed> all;
        for (int player = 0; player < 8; ++player)
            for (const auto& [path, record] : placer->mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
                all.emplace_back(player, path, record->mInfo->getName());
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::vector<std::string> allRecordNames()
    {
        std::vector<std::string> names = CARRIED_FIGHTERS;
        for (const Filed& record : SAMPLE_RECORDS)
            names.push_back(std::get<2>(record));
        return names;
    }

    StagedGame game;
    BattlePlacer* placer = nullptr;
};
}

TEST_F(TacticLevelSampleFleetBattleTest, theDeployingPlayersForcesAreFiledAndTheDeploymentBringsThemIn)
{
    start(true);
    EXPECT_EQ(SAMPLE_RECORDS, filed());
    // The deployment at the start created every filed record within the
    // limits: nothing is left in stock.
    for (const auto& [player, path, name] : SAMPLE_RECORDS)
    {
        EXPECT_EQ(0, placer->getUnitsQuantity(player, path)) << name;
        ASSERT_NE(nullptr, unit(name)) << name;
        EXPECT_EQ(player, unit(name)->getPlayerId()) << name;
    }
    // Carried fighters are neither stock nor filed; the scout flies alone.
    EXPECT_EQ(0, placer->getUnitsQuantity(0, FIGHTER));
    for (const std::string& fighter : CARRIED_FIGHTERS)
        EXPECT_EQ("Unit_Carrier", placer->getPlaneOwner(fighter)) << fighter;
    EXPECT_EQ("", placer->getPlaneOwner("Unit_Scout"));
    EXPECT_EQ(std::list<std::int32_t>{2}, placer->mAirgroups);
    for (int player : {0, 1})
        for (const auto& entry : placer->mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
        {
            ASSERT_NE(nullptr, entry.second->mAINode) << entry.first;
            EXPECT_TRUE(entry.second->mIsCreated) << entry.first;
            EXPECT_FALSE(entry.second->mIsInAirgroup) << entry.first;
        }
    // Fleet, its squadron inside it, and the Japanese division.
    ASSERT_EQ(3u, placer->mFormationsInfo.size());
    EXPECT_EQ(-1, placer->mFormationsInfo.at(1)->mParentID);
    EXPECT_EQ(1, placer->mFormationsInfo.at(2)->mParentID);
    EXPECT_EQ(1, static_cast<int>(placer->mFormationsInfo.at(3)->mPlayerID));
    // Frames of the deployment create nothing more by themselves.
    const std::size_t count = game.level->getUnitManager()->getUnits().size();
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(count, game.level->getUnitManager()->getUnits().size());
    game.level->setDeployModeFlag(0, false);
}

TEST_F(TacticLevelSampleFleetBattleTest, atTheStartEverySidesForcesStandInItsZoneAndTheBattleWaitsPaused)
{
    start(true);
    EXPECT_TRUE(game.level->isDeployMode(0));
    EXPECT_TRUE(game.level->paused());
    EXPECT_EQ("Attack1", placer->getActiveZoneName(0));
    EXPECT_EQ("Defend1", placer->getActiveZoneName(1));
    const TLArea* own = theTLAreaManager->getArea("Attack1");
    const TLArea* rival = theTLAreaManager->getArea("Defend1");
    ASSERT_NE(nullptr, own);
    ASSERT_NE(nullptr, rival);
    for (const auto& [player, path, name] : SAMPLE_RECORDS)
    {
        const TLUnit* made = unit(name);
        ASSERT_NE(nullptr, made) << name;
        EXPECT_TRUE((player == 0 ? own : rival)->isInside(made->getPosition())) << name << " " << made->getPosition();
    }
    // The carrier's fighters stand parked on its deck.
    const std::vector<TLUnit*> decks = unit("Unit_Carrier")->getAirstrips();
    ASSERT_FALSE(decks.empty());
    std::vector<TLUnit*> parked;
    for (TLUnit* deck : decks)
        static_cast<TLAirstripUnit*>(deck)->collectParkedPlanes(parked, true, false);
    for (const std::string& fighter : CARRIED_FIGHTERS)
        EXPECT_NE(parked.end(), std::find(parked.begin(), parked.end(), unit(fighter))) << fighter;
    // Everything came in: the local player's list has no row left.
    ASSERT_NE(nullptr, placer->mUnitsList);
    EXPECT_EQ(0, placer->mUnitsList->getItemCount());
    game.level->setDeployModeFlag(0, false);
}

TEST_F(TacticLevelSampleFleetBattleTest, theSameStartWithTheSameSeedDeploysAlike)
{
    struct Outcome
    {
        std::vector<std::pair<std::string, Ogre::Vector3>> positions;
        std::string state;
    };
    const auto startWith = [this](std::uint32_t seed) {
        OgreExt::Math::buildRandTable(seed);
        QMCC::makeUniqueName(static_cast<int>(seed));
        start(true);
        Outcome outcome;
        for (const auto& [name, made] : game.level->getUnitManager()->getUnits())
            outcome.positions.emplace_back(name, made->getPosition());
        outcome.state = placer->getStateString();
        game.level->setDeployModeFlag(0, false);
        game.deactivate();
        return outcome;
    };
    const Outcome first = startWith(5);
    const Outcome second = startWith(5);
    EXPECT_EQ(first.state, second.state);
    ASSERT_EQ(first.positions.size(), second.positions.size());
    for (std::size_t i = 0; i < first.positions.size(); ++i)
    {
        EXPECT_EQ(first.positions[i].first, second.positions[i].first);
        EXPECT_EQ(first.positions[i].second, second.positions[i].second) << first.positions[i].first;
    }
}

TEST_F(TacticLevelSampleFleetBattleTest, withoutADeployingPlayerEveryRecordIsAUnitAtOnce)
{
    start(false);
    for (const std::string& name : CARRIED_FIGHTERS)
    {
        ASSERT_NE(nullptr, unit(name)) << name;
        EXPECT_EQ(0, unit(name)->getPlayerId()) << name;
    }
    for (const auto& [player, path, name] : SAMPLE_RECORDS)
    {
        ASSERT_NE(nullptr, unit(name)) << name;
        EXPECT_EQ(player, unit(name)->getPlayerId()) << name;
    }
    EXPECT_EQ(std::vector<Filed>(), filed());
    EXPECT_EQ("", placer->getPlaneOwner(CARRIED_FIGHTERS.front()));
}

// The program's own start, module loop and entry: the placer's error on a
// record without a modification reaches the player as the entry's box and
// the exit code, never as a crash.
TEST(TacticLevelHandedOverBattleFailure, aRecordWithoutModificationEndsTheStartInTheErrorBox)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    std::string tree = TestInstallation::read(SAMPLE_FLEET_BATTLE);
    const std::string destroyer = "value=\"Ships.SampleDestroyer.Prototype\"";
    ASSERT_NE(std::string::npos, tree.find(destroyer));
    tree.replace(tree.find(destroyer), destroyer.size(), "value=\"\"");
    const fs::path broken = installation.path("brokenFleetBattle.xml");
    TestInstallation::write(broken, tree);

    // A battle that started after all would run until killed.
    const TestInstallation::Outcome outcome = installation.finishWithin(
        installation.start({"-w", "-a", "TacticLevel"}, "qm_handover",
                            {"QM_HANDED_OVER=" + broken.string(), "QM_DEPLOYING_PLAYER=0"}),
        std::chrono::seconds(120));
    EXPECT_EQ(9, outcome.exitCode) << outcome.errors;
    EXPECT_NE(std::string::npos,
              outcome.errors.find("An exception has occured!:  Modification is empty  "
                                  "(in BattlePlacer::parseUnitStartingTree)"))
        << outcome.errors;
    EXPECT_NE(std::string::npos, installation.log().find(" Modification is empty ")) << installation.log();
}
