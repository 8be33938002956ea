#pragma once

// What the runs of the sample battle share: the start as the main menu starts
// a mission with every synchronised sequence restarted from a seed, a heap
// laid out anew between two runs, the digests compared step by step, and the
// checks that the battle went away whole when it ended.

#include "StagedGame.h"
#include "TLDigestDifference.h"
#include "TLSceneChecks.h"

#include "AINode.h"
#include "QMCC.h"
#include "ScriptContext.h"
#include "TLAIPathManager.h"
#include "TLAirstripUnit.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitComponent.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"
#include "OgreExt/VisibilityFlags.h"

#include <OgreCamera.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sample_fight
{
using Digests = std::vector<std::pair<std::int32_t, std::string>>;

inline std::int64_t alive(std::uint64_t made, std::uint64_t gone)
{
    return static_cast<std::int64_t>(made) - static_cast<std::int64_t>(gone);
}

// The units, their parts and the AI's nodes alive before a battle: after it
// exactly as many must be.
struct Census
{
    std::int64_t units = alive(TLUnit::mConstructorCalled, TLUnit::mDestructorCalled);
    std::int64_t parts = alive(TLUnitComponent::mConstructorCalled, TLUnitComponent::mDestructorCalled);
    std::int64_t nodes = alive(AINode::mConstructorCalled, AINode::mDestructorCalled);
};

// What the battle left behind once it was deactivated.
struct CleanEnd
{
    std::string leftInScene;
    bool managersGone = false;
    // The flight models that activation registered: the manager holds the
    // only lasting references, so with it gone they are gone.
    bool flightModelsGone = false;
    std::int64_t unitsLeft = 0;
    std::int64_t partsLeft = 0;
    std::int64_t nodesLeft = 0;
    std::string log;
};

// These runs watch the fight itself, also after one side has lost its last
// ship, where the sample battle's end box would pause it (the end has tests
// of its own).  The check still runs, for the aircraft it stocks, and its
// answer is dropped.  A loaded battle reads the mission's script again, so
// a run that loads one asks for this again.
inline void watchPastTheEnd(StagedGame& game)
{
    if (game.level->getMissionRecord().missionName == "sample_battle" && game.level->getScriptContext() != nullptr)
        game.level->getScriptContext()->doString(
            "sample_battle_check_watched = sample_battle_check "
            "sample_battle_check = function () sample_battle_check_watched () return -1 end");
}

// The mission from `seed`, as a player starts it from the main menu; every
// sequence restarts from the seed as a network battle's activation restarts
// them, so that two runs from one seed draw alike.
inline void startMission(StagedGame& game, const std::string& mission, std::uint32_t seed)
{
    game.level->setMapToLoad("sample_isle");
    game.level->setMissionToLoad("res://" + mission);
    OgreExt::Math::buildRandTable(seed);
    QMCC::makeUniqueName(static_cast<int>(seed));
    TLPlaneUnitData::restartRackRotation();
    game.activate();
    watchPastTheEnd(game);
}

inline CleanEnd deactivate(StagedGame& game, const Census& before)
{
    CleanEnd end;
    game.deactivate();
    const ::testing::AssertionResult empty = sceneIsEmpty(*game.level->getSceneManager());
    end.leftInScene = empty ? std::string() : empty.message();
    end.managersGone = game.level->getUnitManager() == nullptr && game.level->getAIPathManager() == nullptr &&
                       theTLAIPathManager == nullptr && theTLUnitControllerManager == nullptr;
    end.flightModelsGone = theTLDynamicModelManager == nullptr;
    const Census after;
    end.unitsLeft = after.units - before.units;
    end.partsLeft = after.parts - before.parts;
    end.nodesLeft = after.nodes - before.nodes;
    end.log = game.installation.log();
    return end;
}

inline void expectCleanEnd(const CleanEnd& end)
{
    EXPECT_EQ("", end.leftInScene);
    EXPECT_TRUE(end.managersGone);
    EXPECT_TRUE(end.flightModelsGone);
    EXPECT_EQ(0, end.unitsLeft);
    EXPECT_EQ(0, end.partsLeft);
    EXPECT_EQ(0, end.nodesLeft);
    EXPECT_EQ(std::string::npos, end.log.find("mConstructorCalled")) << "the counters logged a row";
}

// One run of the sample battle (or another sample mission on the island) in
// a staged game: started from `seed` as the main menu starts it, the
// battle's digest noted after every DIGEST_EVERY steps, and deactivated at
// the end with what it left behind.
class SampleBattleRun
{
public:
    static constexpr std::int32_t DIGEST_EVERY = 100;

    explicit SampleBattleRun(std::uint32_t seed, const std::string& mission = "sample_battle.mis",
                             const std::string& videoMode = StagedGame::WINDOW)
        : game(false, videoMode)
    {
        if (!game.ready())
        {
            ADD_FAILURE() << game.installation.log();
            return;
        }
        mCensus.emplace();
        startMission(game, mission, seed);
        // The fight is watched to its end: aircraft that have spent their
        // bombs would otherwise leave across the map's battle zone before
        // the fighters meet them.  Retreats have a test of their own.
        game.level->setRetreatingDisabled(true);
    }
    bool started() const { return mCensus.has_value(); }
    // The digest, when the step reached since the last one calls for it.
    void noteDigest(Digests& digests)
    {
        const std::int32_t now = game.level->getOnFrameStartedCount();
        if (now < mNextDigest)
            return;
        digests.emplace_back(now, game.level->battleDigest());
        mNextDigest += DIGEST_EVERY;
    }
    CleanEnd end() { return deactivate(game, *mCensus); }

    StagedGame game;

private:
    std::optional<Census> mCensus;
    std::int32_t mNextDigest = DIGEST_EVERY;
};

// Every line of the log that holds `mark`.
inline std::vector<std::string> linesWith(const std::string& log, const char* mark)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.find(mark) != std::string::npos)
            found.push_back(line);
    return found;
}

// Every line of the log at the error level; a sound the sample installation
// lacks counts too.
inline std::vector<std::string> errorLines(const std::string& log)
{
    return linesWith(log, "ERROR:");
}

// Unrelated blocks of many sizes, every other one freed, so that nothing of
// the next run lands where it lay in the last; held while the run lasts.
inline std::vector<std::unique_ptr<char[]>> scatterHeap()
{
    std::vector<std::unique_ptr<char[]>> ballast;
    for (int i = 0; i < 4000; ++i)
        ballast.push_back(std::make_unique<char[]>(16 + static_cast<std::size_t>(i * 37 % 5000)));
    for (std::size_t i = 0; i < ballast.size(); i += 2)
        ballast[i].reset();
    return ballast;
}

// Two runs from one seed passed through equal states at every digest.
inline void expectEqualDigests(const Digests& first, const Digests& second)
{
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        ASSERT_EQ(first[i].first, second[i].first);
        ASSERT_TRUE(first[i].second == second[i].second)
            << "split by step " << first[i].first << firstDifference(first[i].second, second[i].second);
    }
}

// A run from another seed has parted from `first` by its last digest.
inline void expectSplitByTheEnd(const Digests& first, const Digests& other)
{
    ASSERT_FALSE(other.empty());
    const std::size_t last = other.size() - 1;
    ASSERT_GT(first.size(), last);
    ASSERT_EQ(first[last].first, other[last].first);
    EXPECT_FALSE(other[last].second == first[last].second) << "another seed, the same battle";
}

// The probes look at the middle of the window, where the battle's panels
// and the funnels' smoke may stand: the pictures are of the models alone.
inline void showModelsAlone(Ogre::Camera& camera)
{
    Ogre::Viewport* view = camera.getViewport();
    if (view == nullptr)
        return;
    view->setOverlaysEnabled(false);
    view->setVisibilityMask(view->getVisibilityMask() & ~OgreExt::VisibilityFlags::PARTICLE);
}

// The first airfield mounted on the named ship (its deck); null without one.
inline TLAirstripUnit* deckOf(TLUnitManager& units, const std::string& ship)
{
    for (const auto& [name, unit] : units.getUnits())
    {
        const TLUnit* top = unit->getTopParent();
        if (top != nullptr && top->Name == ship)
            if (auto* strip = dynamic_cast<TLAirstripUnit*>(unit.get()))
                return strip;
    }
    return nullptr;
}

// The names of the aircraft parked on the airfield, in its own order.
inline std::vector<std::string> parkedNamesOn(const TLAirstripUnit& strip)
{
    std::vector<TLUnit*> parked;
    strip.collectParkedPlanes(parked, false, true);
    std::vector<std::string> names;
    for (const TLUnit* plane : parked)
        names.push_back(plane->Name);
    return names;
}

// Into the folder QM_PICTURE_DIR names, else with the installation.
inline std::string picturePath(StagedGame& game, const char* file)
{
    const char* folder = std::getenv("QM_PICTURE_DIR");
    return folder != nullptr ? std::string(folder) + "/" + file : game.installation.path(file).string();
}
} // namespace sample_fight
