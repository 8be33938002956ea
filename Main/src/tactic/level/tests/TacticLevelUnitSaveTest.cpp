// The unit manager's section of a battle save, taken from the running sample
// battle and loaded into a freshly activated level of the same map: the
// units, their orders in every list the step walks, the players' control
// and their selections must come back as they were saved.

#include "TLSaveResume.h"

#include "QMCC.h"
#include "TLPlayerUnits.h"
#include "TLUnitDigest.h"
#include "TLUnitSelection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace sample_fight;
using namespace save_resume;

constexpr std::uint32_t UNIT_SAVE_SEED = 2024;
constexpr std::int32_t UNIT_SAVE_STEP = 800;
constexpr std::int32_t STEPS_AFTER_LOAD = 200;

std::vector<std::string> unitNamesOf(const std::vector<TLUnit*>& units)
{
    std::vector<std::string> names;
    for (const TLUnit* unit : units)
        names.push_back(unit->getNameRef());
    return names;
}

// What a loaded battle must hold as the saved one held it.
struct SavedUnitsState
{
    std::string section;
    std::string digests;
    std::vector<std::string> update;
    std::vector<std::string> active;
    std::vector<std::vector<std::string>> players;
    std::vector<std::vector<std::string>> selections;
};

SavedUnitsState captureUnits(TLUnitManager& units)
{
    SavedUnitsState state;
    const ObjectAttributeRef section = makeObjectAttribute("UnitManager");
    EXPECT_TRUE(units.save(section));
    state.section = QMCC::saveTreeToText(section);
    std::ostringstream digests;
    for (TLUnit* unit : units.getUnitsInNameOrder())
        writeUnitDigest(digests, unit->getNameRef(), *unit);
    state.digests = digests.str();
    for (const TLUnitRef& unit : units.getUpdateList())
        state.update.push_back(unit ? unit->getNameRef() : std::string());
    state.active = unitNamesOf(units.getActiveUnits());
    for (std::int32_t player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
    {
        state.players.push_back(unitNamesOf(units.getPlayerUnits(player)->getUnits()));
        std::vector<std::string> selected;
        for (const auto& [name, unit] : units.getSelection(player).getMembers())
            selected.push_back(name);
        state.selections.push_back(selected);
    }
    return state;
}

// Some ships and aircraft of both sides, as players would have picked them.
void selectSomeUnits(TLUnitManager& units)
{
    std::int32_t picked = 0;
    for (TLUnit* unit : units.getUnitsInNameOrder())
    {
        if (unit->Parent != nullptr || (!unit->isShip() && (unit->Flags & TLUnit::UF_IS_PLANE) == 0) ||
            unit->getPlayerId() < 0 || ++picked % 3 != 0)
            continue;
        units.getSelection(unit->getPlayerId()).add(units.getUnit(unit->getNameRef()));
    }
}

// Everything the save holds must be as it was, each unit's own node too,
// and nothing more: a carrier's modification makes again the mounts the
// saved battle had already lost, which the load must leave out.
void expectSameUnits(const SavedUnitsState& saved, const SavedUnitsState& loaded)
{
    EXPECT_TRUE(saved.section == loaded.section) << firstDifference(saved.section, loaded.section);
    EXPECT_TRUE(saved.digests == loaded.digests) << firstDifference(saved.digests, loaded.digests);
    EXPECT_EQ(saved.update, loaded.update);
    EXPECT_EQ(saved.active, loaded.active);
    EXPECT_EQ(saved.players, loaded.players);
    EXPECT_EQ(saved.selections, loaded.selections);
}
}

TEST(TacticLevelUnitSave, theSampleBattleSavedAtStep800LoadsIntoAFreshLevelAsItWas)
{
    SKIP_WITHOUT_DISPLAY();
    SavedUnitsState saved;
    {
        SampleBattleRun run(UNIT_SAVE_SEED);
        ASSERT_TRUE(run.started());
        // Every fiftieth frame drawn: the state compared does not depend on drawing.
        for (int n = 1; run.game.level->getOnFrameStartedCount() < UNIT_SAVE_STEP; ++n)
            ASSERT_TRUE(n % 50 == 0 ? run.game.frame() : run.game.step());
        TLUnitManager& units = *run.game.level->getUnitManager();
        selectSomeUnits(units);
        saved = captureUnits(units);
        expectCleanEnd(run.end());
    }
    ASSERT_FALSE(saved.update.empty());
    ASSERT_NE(std::vector<std::vector<std::string>>(TLUnitManager::PLAYER_SLOTS), saved.selections);

    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.level->setMapToLoad("sample_isle");
    game.level->setMissionToLoad("");
    game.activate();
    TLUnitManager& units = *game.level->getUnitManager();
    ASSERT_TRUE(units.load(ObjectAttributeRef(QMCC::parseText(saved.section))));
    ASSERT_TRUE(units.resolveAllLinks());
    expectSameUnits(saved, captureUnits(units));

    // The loaded battle goes on from there.
    const std::int32_t loadedAt = game.level->getOnFrameStartedCount();
    while (game.level->getOnFrameStartedCount() < loadedAt + STEPS_AFTER_LOAD)
        ASSERT_TRUE(game.frame());
    EXPECT_TRUE(errorLines(game.installation.log()).empty())
        << ::testing::PrintToString(errorLines(game.installation.log()));
    game.deactivate();
}

namespace
{
// What the step leaves of the battle: its digest, and the update list the
// next step walks.
struct StepState
{
    std::string digest;
    std::vector<std::string> update;
};
using StepStates = std::map<std::int32_t, StepState>;

void watchEveryStepFrom(StagedGame& game, std::int32_t from, StepStates& states)
{
    const TacticLevelModule& level = *game.level;
    game.level->setFrameDriver(std::make_unique<StepWatchDriver>(level, [&level, from, &states](std::int32_t step) {
        if (step < from)
            return;
        StepState& state = states[step];
        state.digest = level.battleDigest();
        for (const TLUnitRef& unit : level.getUnitManager()->getUpdateList())
            state.update.push_back(unit ? unit->getNameRef() : std::string());
    }));
}
}

TEST(TacticLevelUnitSave, theSampleBattleLoadedAtStep800VisitsItsUnitsInTheSavedOrderStepByStep)
{
    SKIP_WITHOUT_DISPLAY();
    StepStates unsaved;
    ObjectAttributeRef section;
    std::int32_t savedAt = 0;
    {
        SampleBattleRun run(UNIT_SAVE_SEED);
        ASSERT_TRUE(run.started());
        watchEveryStepFrom(run.game, UNIT_SAVE_STEP, unsaved);
        ASSERT_TRUE(runUntil(run.game, UNIT_SAVE_STEP));
        selectSomeUnits(*run.game.level->getUnitManager());
        section = run.game.level->saveAll();
        savedAt = run.game.level->getOnFrameStartedCount();
        ASSERT_TRUE(runUntil(run.game, savedAt + STEPS_AFTER_LOAD));
        expectCleanEnd(run.end());
    }
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const Census census;
    game.level->setSavedBattle(AttributeRef(section));
    game.activate();
    sample_fight::watchPastTheEnd(game);
    ASSERT_EQ(savedAt, game.level->getOnFrameStartedCount());
    // The first step walks the units in the order the saved battle's would have.
    ASSERT_EQ(1u, unsaved.count(savedAt));
    EXPECT_EQ(unsaved[savedAt].update, captureUnits(*game.level->getUnitManager()).update);
    StepStates loaded;
    watchEveryStepFrom(game, savedAt, loaded);
    ASSERT_TRUE(runUntil(game, savedAt + STEPS_AFTER_LOAD));
    const std::int32_t end = savedAt + STEPS_AFTER_LOAD;
    for (std::int32_t step = savedAt + 1; step <= end; ++step)
    {
        ASSERT_EQ(1u, unsaved.count(step)) << step;
        ASSERT_EQ(1u, loaded.count(step)) << "the loaded battle never reached step " << step;
    }
    // Every step walks the units as the unsaved battle's walked them ...
    for (std::int32_t step = savedAt + 1; step <= end; ++step)
        ASSERT_EQ(unsaved[step].update, loaded[step].update) << "visited apart after step " << step;
    // ... and leaves each of them as the unsaved battle's left it.
    for (std::int32_t step = savedAt + 1; step <= end; ++step)
        ASSERT_TRUE(unsaved[step].digest == loaded[step].digest)
            << "parted at step " << step << firstDifference(unsaved[step].digest, loaded[step].digest);
    EXPECT_TRUE(errorLines(game.installation.log()).empty())
        << ::testing::PrintToString(errorLines(game.installation.log()));
    expectCleanEnd(deactivate(game, census));
}
