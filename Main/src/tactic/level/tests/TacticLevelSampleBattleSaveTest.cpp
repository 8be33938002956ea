// The whole sample battle (the carrier launching, the island's airfield and
// battery, the submarine, the local player flying a fighter) saved in the
// middle of it: a fresh activation built from the save goes on through the
// same states and the same synchronisation strings as the battle that was
// never saved, and a second save taken from the loaded battle is the save
// the unsaved battle gives at that step.

#include "TLPlayerInterface.h"
#include "TLSaveResume.h"

#include "QMCC.h"
#include "TLAirstripUnit.h"
#include "TLMissileUnit.h"
#include "TLTorpedoUnit.h"
#include "TLUIActionPanel.h"
#include "TLUserInterface.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace sample_battle_save
{
using namespace sample_fight;
using namespace save_resume;

// From 1900 the carrier went down before the player's launch once the
// battle's units were placed anew, and from 1901 the last enemy ship sank
// at step 2780, which won the battle and paused it; from 1902 the carrier
// launches and the battle goes on to its last step.
constexpr std::uint32_t BATTLE_SAVE_SEED = 1902;
// The player takes the fighter over, then launches two of the carrier's
// fighters, which are still on the deck or in its queue at the save.
constexpr std::int32_t TAKE_OVER_STEP = 2000;
constexpr std::int32_t LAUNCH_STEP = 2400;
constexpr std::int32_t BATTLE_SAVE_STEP = 2500;
constexpr std::int32_t SECOND_SAVE_STEP = 3000;
constexpr std::int32_t BATTLE_LAST_STEP = 6000;
const char* const FLOWN_FIGHTER = "Fighter1";
const char* const CARRIER = "Carrier1";

// The digest and the synchronisation string every DIGEST_EVERY steps.
void watchStates(StagedGame& game, StepDigests& states)
{
    const TacticLevelModule& level = *game.level;
    game.level->setFrameDriver(std::make_unique<StepWatchDriver>(level, [&level, &states](std::int32_t step) {
        if (step % DIGEST_EVERY == 0)
            states[step] = level.battleDigest() + "\nsynchro " + level.buildSynchroString("step");
    }));
}

// The player's part before the save, as his clicks send it: the fighter
// taken under direct control, then the carrier selected and two fighters
// launched from its hangar.
void takeOver(TacticLevelModule& level)
{
    const TLUnitRef fighter = level.getUnitManager()->getUnit(FLOWN_FIGHTER);
    ASSERT_TRUE(fighter);
    level.sendUnitDirectControlClick(level.getMyPlayerNum(), fighter.get());
}

void launchTwoFighters(TacticLevelModule& level)
{
    TLUnitManager& units = *level.getUnitManager();
    TLAirstripUnit* deck = deckOf(units, CARRIER);
    ASSERT_NE(nullptr, deck);
    std::vector<TLUnit*> parked;
    deck->collectParkedPlanes(parked, false, true);
    ASSERT_GE(parked.size(), 2u) << "the carrier's hangar";
    const std::string fighterTemplate = parked.front()->TemplateName;
    player_hands::runScript("tl_unselect_all (" + std::to_string(level.getMyPlayerNum()) + ")");
    player_hands::runScript("tl_select_unit (" + std::to_string(level.getMyPlayerNum()) + ", '" + CARRIER + "')");
    auto* panel = level.getUserInterface()->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME);
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(panel->tryToAirplaneTakeoff(fighterTemplate, 2));
}

// What flies, runs and waits when the battle is saved: the comparison
// covers no more than what was there.
std::map<std::string, int> inFlight(const TacticLevelModule& level)
{
    std::map<std::string, int> counts;
    for (const TLUnit* unit : level.getUnitManager()->getUnitsInNameOrder())
    {
        if (unit->isDead())
            continue;
        if (dynamic_cast<const TLTorpedoUnit*>(unit) != nullptr)
            ++counts["torpedoes"];
        else if (dynamic_cast<const TLMissileUnit*>(unit) != nullptr && unit->Parent == nullptr)
            ++counts["missiles"];
        if (const auto* strip = dynamic_cast<const TLAirstripUnit*>(unit))
        {
            counts["waiting to take off"] += static_cast<int>(strip->TakeOffQueue.size());
            for (const auto& [name, record] : strip->ControlledUnits)
                ++counts["airfield state " + std::to_string(record->UnitState)];
        }
    }
    const TLUnit* flown = level.getPlayerUnit(level.getMyPlayerNum());
    counts["player flies " + (flown != nullptr ? flown->Name : std::string("nothing"))] = 1;
    return counts;
}

// Without the next numbered name: those name the process's engine objects,
// and a load never gives one out again, so the counter of the process that
// loaded stands past the one of the process that saved.
std::string saveText(TacticLevelModule& level)
{
    const ObjectAttributeRef section = level.saveAll();
    section->removeChild("UniqueString");
    return QMCC::saveTreeToText(AttributeRef(section));
}

// The saves are written on one line: where two part, with some text around.
std::string whereTextsPart(const std::string& a, const std::string& b)
{
    constexpr std::size_t AROUND = 300;
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t at = static_cast<std::size_t>(parted.first - a.begin());
    const std::size_t from = at > AROUND ? at - AROUND : 0;
    return "\n  " + a.substr(from, 2 * AROUND) + "\n  " + b.substr(from, 2 * AROUND);
}

struct UnsavedBattle
{
    StepDigests states;
    ObjectAttributeRef save;
    std::int32_t savedAt = 0;
    std::map<std::string, int> atTheSave;
    std::string secondSave;
    std::int32_t secondSavedAt = 0;
};

// The battle played to its end, the player's part done, a save taken and
// put aside at BATTLE_SAVE_STEP and another at SECOND_SAVE_STEP.
UnsavedBattle playWhole()
{
    UnsavedBattle played;
    SampleBattleRun run(BATTLE_SAVE_SEED);
    if (!run.started())
        return played;
    TacticLevelModule& level = *run.game.level;
    watchStates(run.game, played.states);
    EXPECT_TRUE(runUntil(run.game, TAKE_OVER_STEP));
    takeOver(level);
    EXPECT_TRUE(runUntil(run.game, LAUNCH_STEP));
    launchTwoFighters(level);
    EXPECT_TRUE(runUntil(run.game, BATTLE_SAVE_STEP));
    played.save = level.saveAll();
    played.savedAt = level.getOnFrameStartedCount();
    played.atTheSave = inFlight(level);
    EXPECT_TRUE(runUntil(run.game, SECOND_SAVE_STEP));
    played.secondSave = saveText(level);
    played.secondSavedAt = level.getOnFrameStartedCount();
    EXPECT_TRUE(runUntil(run.game, BATTLE_LAST_STEP));
    expectCleanEnd(run.end());
    return played;
}

struct LoadedBattle
{
    StepDigests states;
    std::string secondSave;
    std::int32_t secondSavedAt = 0;
    std::vector<std::string> errors;
};

LoadedBattle playLoaded(const UnsavedBattle& unsaved)
{
    LoadedBattle played;
    StagedGame game;
    EXPECT_TRUE(game.ready()) << game.installation.log();
    if (!game.ready())
        return played;
    const Census census;
    activateFromSave(game, unsaved.save);
    EXPECT_EQ(unsaved.savedAt, game.level->getOnFrameStartedCount());
    EXPECT_EQ(unsaved.atTheSave, inFlight(*game.level)) << "the loaded battle holds what the saved one held";
    watchStates(game, played.states);
    EXPECT_TRUE(runUntil(game, SECOND_SAVE_STEP));
    played.secondSave = saveText(*game.level);
    played.secondSavedAt = game.level->getOnFrameStartedCount();
    EXPECT_TRUE(runUntil(game, BATTLE_LAST_STEP));
    played.errors = errorLines(game.installation.log());
    expectCleanEnd(deactivate(game, census));
    return played;
}

TEST(TacticLevelSampleBattleSave, theWholeBattleSavedMidFightGoesOnAsTheUnsavedOneAndSavesAlike)
{
    SKIP_WITHOUT_DISPLAY();
    const UnsavedBattle unsaved = playWhole();
    ASSERT_TRUE(unsaved.save);
    {
        SCOPED_TRACE("what the save holds: " + ::testing::PrintToString(unsaved.atTheSave));
        EXPECT_EQ(1, unsaved.atTheSave.count(std::string("player flies ") + FLOWN_FIGHTER));
        EXPECT_GT(unsaved.atTheSave.count("waiting to take off") + unsaved.atTheSave.count("airfield state 4"), 0u)
            << "a launched fighter on the deck";
        EXPECT_EQ(1u, unsaved.atTheSave.count("airfield state 0")) << "an aircraft on its way to its rings";
        EXPECT_EQ(1u, unsaved.atTheSave.count("torpedoes")) << "a torpedo running";
        EXPECT_EQ(1u, unsaved.atTheSave.count("missiles")) << "a missile in flight";
    }
    const LoadedBattle loaded = playLoaded(unsaved);
    expectSameSteps(unsaved.states, loaded.states, unsaved.savedAt, BATTLE_LAST_STEP);
    ASSERT_EQ(unsaved.secondSavedAt, loaded.secondSavedAt);
    EXPECT_TRUE(unsaved.secondSave == loaded.secondSave)
        << "the saves at step " << loaded.secondSavedAt << " part:"
        << whereTextsPart(unsaved.secondSave, loaded.secondSave);
    EXPECT_TRUE(loaded.errors.empty()) << ::testing::PrintToString(loaded.errors);
}
} // namespace sample_battle_save
