// The sample battle saved mid-fight (ships under way, aircraft attacking)
// goes on exactly as the unsaved battle does once a fresh activation builds
// it from the save, kept in memory or written to a file, and a damaged save
// file is refused before anything of the running battle changes.

#include "TLSaveResume.h"

#include "QMCC.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace sample_fight;
using namespace save_resume;

constexpr std::uint32_t RESUME_SEED = 2024;
// The seeds each short continuation runs from, fixed before any was tried.
const std::uint32_t SAVED_SEEDS[] = {7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7009, 7010};
constexpr std::int32_t SAVE_STEP = 300;
constexpr std::int32_t STEPS_IN_STEP = 60;
// Long enough for the shells in the air at the save to strike and end.
constexpr std::int32_t STEPS_AFTER_SAVE = 200;

struct SavedBattle
{
    ObjectAttributeRef section;
    std::int32_t step = 0;
    StepDigests digests;
    BattleSize size;
};

// The unsaved battle from `seed`, with a save taken at SAVE_STEP and played
// on for `after` steps.
SavedBattle playAndSave(std::uint32_t seed, std::int32_t after)
{
    SavedBattle saved;
    SampleBattleRun run(seed);
    if (!run.started())
        return saved;
    watchSteps(run.game, saved.digests);
    EXPECT_TRUE(runUntil(run.game, SAVE_STEP));
    saved.section = run.game.level->saveAll();
    saved.step = run.game.level->getOnFrameStartedCount();
    saved.size = battleSize(run.game);
    EXPECT_TRUE(runUntil(run.game, saved.step + after));
    expectCleanEnd(run.end());
    return saved;
}

std::string saveFile(const std::string& name)
{
    return (std::filesystem::path(::testing::TempDir()) / ("resume_" + name)).string();
}

// The save as the in-game save menu writes it: the section in the profile's tree.
std::string writeSave(const ObjectAttributeRef& section, const std::string& name, bool compress)
{
    const ObjectAttributeRef root = makeObjectAttribute("Quillmar");
    root->addChild(section->share(nullptr, true));
    const std::string path = saveFile(name);
    EXPECT_TRUE(QMCC::saveTree(path, AttributeRef(root), compress, true)) << path;
    return path;
}

std::string cutInHalf(const std::string& path, const std::string& name)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = saveFile(name);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return cut;
}

// A copy of the save with one fault put in.
std::string writeDamaged(const ObjectAttributeRef& section, const std::string& name,
                         const std::function<void(const ObjectAttributeRef&)>& damage)
{
    const ObjectAttributeRef copy(QMCC::parseText(QMCC::saveTreeToText(AttributeRef(section))));
    damage(copy);
    return writeSave(copy, name, false);
}

ObjectAttributeRef savedUnits(const ObjectAttributeRef& section)
{
    return getChildObject(getChildObject(section, "UnitManager", false), "Units", false);
}

struct DamagedSave
{
    std::string path;
    std::string reason;   // a part of the reason the check must give
};

std::vector<DamagedSave> damagedSaves(const ObjectAttributeRef& section, const std::string& compressed,
                                      const std::string& plain)
{
    const std::string foreign = saveFile("foreign.sav");
    std::ofstream(foreign, std::ios::binary) << "\x89PNG\r\n\x1a\n not a tree at all";
    const std::string firstUnit = savedUnits(section)->childrenBegin()->first;
    const ObjectAttributeRef elsewhere = makeObjectAttribute("Quillmar");
    elsewhere->createChild(ATTR_OBJECT, "StrategLevelModule");
    const std::string noBattle = saveFile("nobattle.sav");
    QMCC::saveTree(noBattle, AttributeRef(elsewhere), false, true);
    return {
        {saveFile("missing.sav"), "cannot be read"},
        {cutInHalf(compressed, "cut.sav.gz"), "cannot be read"},
        {cutInHalf(plain, "cut.sav"), "cannot be read"},
        {foreign, "cannot be read"},
        {noBattle, "no battle"},
        {writeDamaged(section, "nomap.sav",
                      [](const ObjectAttributeRef& copy)
                      { writeChildValue<StringAttribute>(copy, "MapName", "atlantis"); }),
         "'atlantis'"},
        {writeDamaged(section, "notemplate.sav",
                      [&](const ObjectAttributeRef& copy) {
                          writeChildValue<StringAttribute>(getChildObject(savedUnits(copy), firstUnit, false), "Template",
                                                           "NoSuchShip");
                      }),
         "'NoSuchShip'"},
        {writeDamaged(section, "nounit.sav",
                      [&](const ObjectAttributeRef& copy) {
                          savedUnits(copy)->removeChild(firstUnit);
                          savedUnits(copy)->createChild(ATTR_STRING, firstUnit);
                      }),
         "is no unit"},
    };
}

// A fresh game builds the battle from what `take` hands it, with the running
// level at hand before activation; it must go on as the saved run did.
void playLoaded(const SavedBattle& saved, std::int32_t after,
                const std::function<AttributeRef(TacticLevelModule&)>& take)
{
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const Census census;
    const AttributeRef section = take(*game.level);
    ASSERT_TRUE(section);
    game.level->setSavedBattle(section);
    game.activate();
    sample_fight::watchPastTheEnd(game);
    EXPECT_EQ(saved.step, game.level->getOnFrameStartedCount());
    expectNoMoreThanSaved(saved.size, battleSize(game));

    StepDigests digests;
    watchSteps(game, digests);
    ASSERT_TRUE(runUntil(game, saved.step + after));
    expectSameSteps(saved.digests, digests, saved.step, saved.step + after);
    EXPECT_TRUE(errorLines(game.installation.log()).empty())
        << ::testing::PrintToString(errorLines(game.installation.log()));
    expectCleanEnd(deactivate(game, census));
}

// The section as the load menu reads it from the file at `path`.
std::function<AttributeRef(TacticLevelModule&)> readFromFile(const std::string& path)
{
    return [path](TacticLevelModule& level)
    {
        AttributeRef section;
        std::string reason;
        EXPECT_TRUE(level.readSavedBattle(path, section, reason)) << reason;
        return section;
    };
}

// Kept in memory, and written compressed and plain, the save continues alike.
void expectLoadsGoOnAsSaved(std::uint32_t seed, std::int32_t after)
{
    const SavedBattle saved = playAndSave(seed, after);
    ASSERT_TRUE(saved.section);
    ASSERT_GE(saved.step, SAVE_STEP);
    {
        SCOPED_TRACE("kept in memory");
        playLoaded(saved, after, [&](TacticLevelModule&) { return AttributeRef(saved.section); });
    }
    const std::string compressed = writeSave(saved.section, "battle.sav.gz", true);
    const std::string plain = writeSave(saved.section, "battle.sav", false);
    for (const std::string& path : {compressed, plain})
    {
        SCOPED_TRACE(path);
        playLoaded(saved, after, readFromFile(path));
    }
}
}

// Whatever the seed, a save continues as the battle that was never saved.
class TacticLevelSaveResumeSeeds : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(TacticLevelSaveResumeSeeds, theSampleBattleLoadedFromItsSaveGoesOnAsTheUnsavedOne)
{
    SKIP_WITHOUT_DISPLAY();
    expectLoadsGoOnAsSaved(GetParam(), STEPS_IN_STEP);
}

TEST_P(TacticLevelSaveResumeSeeds, theSampleBattleLoadedFromItsSaveGoesOnAsTheUnsavedOneFor200Steps)
{
    SKIP_WITHOUT_DISPLAY();
    expectLoadsGoOnAsSaved(GetParam(), STEPS_AFTER_SAVE);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TacticLevelSaveResumeSeeds, ::testing::ValuesIn(SAVED_SEEDS),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

namespace
{
// The long runs end at step 4500, the saves taken at a third and at two
// thirds of it (ships under way, turrets and fighters firing, dive bombers
// diving, their bombs and the shells in the air, and the cruiser a sinking
// wreck at the earlier).  QM_SAVE_RESUME_STEPS shortens them for a quick look.
std::int32_t longRunEnd()
{
    constexpr std::int32_t WHOLE_FIGHT = 4500;
    constexpr std::int32_t SHORTEST = 300;
    const char* set = std::getenv("QM_SAVE_RESUME_STEPS");
    const std::int32_t steps = set != nullptr ? std::atoi(set) : WHOLE_FIGHT;
    return steps >= SHORTEST ? steps : WHOLE_FIGHT;
}

struct LongRun
{
    StepDigests digests;
    std::vector<SavedBattle> saves;
};

// The battle stepped to `end`, with a save taken and put aside at each of
// `saveSteps`.
LongRun playLong(const std::vector<std::int32_t>& saveSteps, std::int32_t end)
{
    LongRun played;
    SampleBattleRun run(RESUME_SEED);
    if (!run.started())
        return played;
    watchSteps(run.game, played.digests);
    for (const std::int32_t step : saveSteps)
    {
        EXPECT_TRUE(runUntil(run.game, step));
        SavedBattle saved;
        saved.section = run.game.level->saveAll();
        saved.step = run.game.level->getOnFrameStartedCount();
        saved.size = battleSize(run.game);
        played.saves.push_back(saved);
    }
    EXPECT_TRUE(runUntil(run.game, end));
    expectCleanEnd(run.end());
    return played;
}

// One run that never saves and one that saves along the way, shared by the
// tests below: each costs a whole battle.
struct LongRuns
{
    std::int32_t end = 0;
    LongRun unsaved;
    LongRun saving;
};

const LongRuns& longRuns()
{
    static const LongRuns runs = [] {
        LongRuns played;
        played.end = longRunEnd();
        played.unsaved = playLong({}, played.end);
        played.saving = playLong({played.end / 3, played.end * 2 / 3}, played.end);
        return played;
    }();
    return runs;
}
}

TEST(TacticLevelSaveResume, aSaveTakenAndThrownAwayChangesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    const LongRuns& runs = longRuns();
    ASSERT_EQ(2u, runs.saving.saves.size());
    expectSameSteps(runs.unsaved.digests, runs.saving.digests, 0, runs.end);
}

// Each save, loaded in memory, from a compressed file and from a plain one,
// goes on to the end exactly as the battle that was never saved.
TEST(TacticLevelSaveResume, savesTakenLateInTheFightGoOnAsTheUnsavedBattleToItsEnd)
{
    SKIP_WITHOUT_DISPLAY();
    const LongRuns& runs = longRuns();
    ASSERT_EQ(2u, runs.saving.saves.size());
    for (SavedBattle saved : runs.saving.saves)
    {
        saved.digests = runs.unsaved.digests;
        const std::string at = std::to_string(saved.step);
        const std::int32_t after = runs.end - saved.step;
        {
            SCOPED_TRACE("kept in memory, saved at step " + at);
            playLoaded(saved, after, [&](TacticLevelModule&) { return AttributeRef(saved.section); });
        }
        for (const bool compress : {true, false})
        {
            const std::string path = writeSave(saved.section, "late" + at + (compress ? ".sav.gz" : ".sav"), compress);
            SCOPED_TRACE("from " + path + ", saved at step " + at);
            playLoaded(saved, after, readFromFile(path));
        }
    }
}

// The refused files were tried at step 100; the battle is followed this far.
constexpr std::int32_t REFUSALS_COMPARED_UNTIL = 400;

TEST(TacticLevelSaveResume, damagedSaveFilesAreRefusedWithTheirReasonWhileTheBattleGoesOn)
{
    SKIP_WITHOUT_DISPLAY();
    StepDigests digests;
    // One staged game at a time: the tried battle ends before the other starts.
    {
        SampleBattleRun run(RESUME_SEED);
        ASSERT_TRUE(run.started());
        watchSteps(run.game, digests);
        ASSERT_TRUE(runUntil(run.game, 100));
        const ObjectAttributeRef section = run.game.level->saveAll();
        const std::string compressed = writeSave(section, "check.sav.gz", true);
        const std::string plain = writeSave(section, "check.sav", false);
        const std::string before = run.game.level->battleDigest();

        for (const DamagedSave& damaged : damagedSaves(section, compressed, plain))
        {
            AttributeRef found;
            std::string reason;
            EXPECT_FALSE(run.game.level->readSavedBattle(damaged.path, found, reason)) << damaged.path;
            EXPECT_FALSE(found) << damaged.path;
            EXPECT_NE(std::string::npos, reason.find(damaged.path)) << reason;
            EXPECT_NE(std::string::npos, reason.find(damaged.reason)) << damaged.path << ": " << reason;
            EXPECT_NE(std::string::npos, run.game.installation.log().find(reason)) << reason;
        }
        // The checks read files only: the battle stands where it stood.
        EXPECT_TRUE(before == run.game.level->battleDigest());
        AttributeRef found;
        std::string reason;
        EXPECT_TRUE(run.game.level->readSavedBattle(plain, found, reason)) << reason;
        EXPECT_FALSE(run.game.level->getSavedBattle());
        ASSERT_TRUE(runUntil(run.game, REFUSALS_COMPARED_UNTIL));
        expectCleanEnd(run.end());
    }

    // It goes on as a battle that never saw the files.
    SampleBattleRun untried(RESUME_SEED);
    ASSERT_TRUE(untried.started());
    StepDigests untriedDigests;
    watchSteps(untried.game, untriedDigests);
    ASSERT_TRUE(runUntil(untried.game, REFUSALS_COMPARED_UNTIL));
    expectSameSteps(untriedDigests, digests, 0, REFUSALS_COMPARED_UNTIL);
    expectCleanEnd(untried.end());
}

