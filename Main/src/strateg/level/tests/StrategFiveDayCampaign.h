#pragma once

// The sample campaign left to itself for five strategic days, its forces on
// their bases and given their first orders by the sample script: how the
// five-day tests start it and run it hour by hour.

#include "StrategStagedGame.h"

#include "GoToPointAction.h"
#include "PatrolAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLMinuteLoop.h"
#include "SLPlayer.h"
#include "SLAITask.h"
#include "SLForcesAccumulationTask.h"
#include "SLRandom.h"
#include "SLScoutManager.h"
#include "SLStateDigest.h"
#include "SLStrategist.h"
#include "TreeValues.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#define FIVE_DAY_CAMPAIGN(name)          \
    SKIP_WITHOUT_DISPLAY();              \
    StrategStagedGame name;              \
    ASSERT_TRUE(name.ready())

namespace fiveday
{
constexpr int FIVE_DAYS_HOURS = 5 * 24;

struct FiveDaySeeds
{
    std::uint64_t game;
    std::uint32_t table;
};

// A calendar that grants one game minute each step.
struct FiveDayMinuteClock : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

// The first formation of the base's owner lying on a base, as the sample
// script picks it.
inline SLFormation* firstFormationOnBase(const SLBase& base)
{
    for (std::size_t id = 0; theSLFormationManager != nullptr && id < theSLFormationManager->getSlotCount(); ++id)
    {
        SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id));
        if (formation != nullptr && formation->getBaseId() != -1 && formation->getPlayerId() == base.getPlayerId())
            return formation;
    }
    return nullptr;
}

// The patrol points around a base, in the order the squadron flies them.
inline std::vector<Ogre::Vector2> samplePatrolPoints(const SLBase& base)
{
    const Ogre::Vector2 at = base.getPosition();
    return {at + Ogre::Vector2(100.0f, 0.0f), at + Ogre::Vector2(100.0f, 100.0f), at + Ogre::Vector2(0.0f, 100.0f)};
}

// The patrol the player draws on the map for Japan's first squadron: a
// march to each point and the patrol behind them.
inline SLFormation* giveSamplePatrol()
{
    const SLBase* base = theSLBaseManager->getBaseByName("Yokosuka");
    SLFormation* squadron = base != nullptr ? firstFormationOnBase(*base) : nullptr;
    if (squadron == nullptr)
        return nullptr;
    for (const Ogre::Vector2& point : samplePatrolPoints(*base))
        squadron->addAction(std::make_unique<GoToPointAction>(squadron, point, 1), false);
    squadron->addAction(std::make_unique<PatrolAction>(squadron), false);
    return squadron;
}

// The sample orders; the founding of the forward base is news that pauses
// the calendar, and the player reads it and lets the time run on.  With
// `freeThirdZone` the forward base is not founded and its zone stays free.
inline bool startSampleLogistics(ScriptContext& lua, bool freeThirdZone = false)
{
    const std::int32_t speed = theSLDateTime->getScale();
    if (lua.doString(freeThirdZone ? "sl_start_sample_logistics (true)" : "sl_start_sample_logistics ()") != 0)
        return false;
    theSLMessageManager->closeImportantMessages();
    theSLDateTime->setTimeScale(speed);
    return true;
}

// Japan's idle squadron on Yokosuka gathers an escort for Pearl Harbor's
// zone, every other root formation of Japan counted among its recruits
// already: none of the sample forces carries ammunition, so none is ready
// to be recruited on the way.  The task is read from a record as a save
// would hold it.  Null when the sample forces are not as expected.
inline SLAITask* giveSampleForcesTask()
{
    const SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    const SLBase* target = theSLBaseManager->getBaseByName("PearlHarbor");
    SLPlayer* japan = yokosuka != nullptr ? theSLMainAI->getPlayer(yokosuka->getPlayerId()) : nullptr;
    if (japan == nullptr || target == nullptr)
        return nullptr;
    const ObjectAttributeRef record = makeObjectAttribute("0");
    writeChildValue<StringAttribute>(record, "Type", SLForcesAccumulationTask::TYPE_NAME);
    writeChildValue<IntegerAttribute>(record, "PlayerID", japan->getId());
    writeChildValue<IntegerAttribute>(record, "ZoneID", target->getZoneId());
    // As many unit types as the game parameters name.
    writeChildValue<IntegerAttribute>(record, "TypeCount", SLForcesAccumulationTask(japan, nullptr, -1).getTypeCount());
    const ObjectAttributeRef recruits = getChildObject(record, "Reinforcement", true);
    std::int32_t doer = -1;
    for (SLFormation* formation : japan->getArmedForces().getRootFormations().getTargetsAs<SLFormation>())
        if (doer == -1 && formation->getBaseId() == yokosuka->getId() && formation->getActions().empty())
            doer = formation->getId();
        else
            writeChildValue<IntegerAttribute>(recruits, std::to_string(recruits->childCount()), formation->getId());
    if (doer == -1 || recruits->childCount() == 0)
        return nullptr;
    writeChildValue<IntegerAttribute>(record, "FormationId", doer);
    std::unique_ptr<SLAITask> task = SLAITask::createTask(record);
    SLAITask* made = task.get();
    japan->getArmedForces().addTask(std::move(task));
    return made;
}

// Starts the campaign from the seeds and has the sample script give the
// bases their forces and the forces their first orders; with
// `forcesTask` Japan runs the test's forces task besides, with
// `freeThirdZone` nobody founds the forward base.
inline ::testing::AssertionResult startFiveDayCampaign(StrategStagedGame& game, const FiveDaySeeds& seeds,
                                                       bool forcesTask = false, bool freeThirdZone = false)
{
    SLRandom::setGameSeed(seeds.game);
    OgreExt::Math::buildRandTable(seeds.table);
    game.activate();
    if (theSLMainAI == nullptr || theSLBaseManager == nullptr)
        return ::testing::AssertionFailure() << "no campaign runs";
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    if (lua.doString("sl_give_sample_bases_forces ()") != 0)
        return ::testing::AssertionFailure() << "the sample bases got no forces";
    if (!startSampleLogistics(lua, freeThirdZone))
        return ::testing::AssertionFailure() << "the sample orders failed";
    if (giveSamplePatrol() == nullptr)
        return ::testing::AssertionFailure() << "no squadron to patrol";
    if (forcesTask && giveSampleForcesTask() == nullptr)
        return ::testing::AssertionFailure() << "no forces task for Japan";
    return ::testing::AssertionSuccess();
}

// The first hour (counted from `firstHour`) whose digests differ; -1 when
// the runs agree throughout.
inline int firstDifferingHour(const std::vector<std::uint64_t>& one, const std::vector<std::uint64_t>& other, int firstHour)
{
    for (std::size_t i = 0; i < one.size() && i < other.size(); ++i)
        if (one[i] != other[i])
            return firstHour + int(i);
    return one.size() == other.size() ? -1 : firstHour + int(std::min(one.size(), other.size()));
}

// Runs the loop to the end of each hour from `from` up to `to`, taking the
// state's digest at the end of each one.
inline std::vector<std::uint64_t> runFiveDayHours(int from, int to, const std::function<void()>& eachMinute = {})
{
    std::vector<std::uint64_t> digests;
    FiveDayMinuteClock clock;
    const std::int32_t speed = theSLDateTime != nullptr ? theSLDateTime->getScale() : 0;
    for (int hour = from; hour < to && theSLMainAI != nullptr; ++hour)
    {
        const std::uint32_t end = std::uint32_t(hour + 1) * 60u;
        while (theSLMainAI != nullptr && theSLMainAI->getUpdateCount() < end)
        {
            theSLMainAI->update(clock);
            readPausingNews(speed);
            if (eachMinute)
                eachMinute();
        }
        digests.push_back(SLStateDigest::compute(SLStateSources::current()));
    }
    return digests;
}

// Runs whole hours from `from` until one ends with the base's scouts out;
// that hour's end, or `until` when none did.
inline int runUntilScoutsOut(const SLBase& base, int from, int until)
{
    int hour = from;
    for (; hour < until && base.getScoutManager().getScouts().empty(); ++hour)
        runFiveDayHours(hour, hour + 1);
    return hour;
}

// Frames without drawing: each ticks the calendar, and the loop runs the
// minutes the tick granted.  A digest at the end of each hour.
inline std::vector<std::uint64_t> runTickedHours(int from, int to)
{
    std::vector<std::uint64_t> digests;
    const std::int32_t speed = theSLDateTime->getScale();
    for (int hour = from; hour < to && theSLMainAI != nullptr; ++hour)
    {
        const std::uint32_t end = std::uint32_t(hour + 1) * 60u;
        while (theSLMainAI != nullptr && theSLMainAI->getUpdateCount() < end)
        {
            theSLDateTime->tick();
            theSLMainAI->update();
            readPausingNews(speed);
        }
        digests.push_back(SLStateDigest::compute(SLStateSources::current()));
    }
    return digests;
}

// While it lives the computer player's random bonus stays away: for runs
// that count what the zones alone deliver.
struct WithoutRandomBonus
{
    WithoutRandomBonus()
    {
        SLStrategist::PlanningSteps steps = SLStrategist::setPlanningSteps({});
        previous = steps;
        steps.randomBonus = {};
        SLStrategist::setPlanningSteps(steps);
    }
    ~WithoutRandomBonus() { SLStrategist::setPlanningSteps(previous); }
    WithoutRandomBonus(const WithoutRandomBonus&) = delete;
    WithoutRandomBonus& operator=(const WithoutRandomBonus&) = delete;

    SLStrategist::PlanningSteps previous;
};

// The log's error lines: a long campaign on the sample data logs none.
inline std::string unexpectedErrors(const std::string& log)
{
    std::string errors;
    std::size_t start = 0;
    while (start < log.size())
    {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        if (line.find("ERROR") != std::string::npos)
            errors += line + "\n";
        start = end + 1;
    }
    return errors;
}

// Saved paused, as the player's save menu pauses it, and let run on.
inline ObjectAttributeRef pauseAndSave(StrategLevelModule& campaign)
{
    const std::int32_t speed = theSLDateTime->getScale();
    theSLDateTime->setTimeScale(0);
    const ObjectAttributeRef saved = campaign.saveAll();
    theSLDateTime->setTimeScale(speed);
    return saved;
}
}

inline SLEconomist& economistOf(const char* player)
{
    return theSLMainAI->getPlayerByName(player)->getEconomist();
}
