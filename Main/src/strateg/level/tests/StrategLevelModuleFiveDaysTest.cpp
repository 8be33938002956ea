#include "StrategFiveDayCampaign.h"

#include "Log.h"
#include "QMCC.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The sample campaign's five days: saved and loaded, run twice, and what its
// sample orders did.

namespace
{
using namespace fiveday;

// The first hour (counted from `firstHour`) whose digests differ; -1 when
// the runs agree throughout.
int firstDifferingHour(const std::vector<std::uint64_t>& one, const std::vector<std::uint64_t>& other, int firstHour)
{
    for (std::size_t i = 0; i < one.size() && i < other.size(); ++i)
        if (one[i] != other[i])
            return firstHour + int(i);
    return one.size() == other.size() ? -1 : firstHour + int(std::min(one.size(), other.size()));
}

std::string fiveDayCampaignText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

// With the sample forces formed and under their first orders.
TEST(StrategLevelModuleFiveDays, aCampaignSavedOnTheThirdDayAndLoadedRunsOnToTheSameStateEveryHour)
{
    const int thirdDay = 2 * 24;
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    StrategLevelModule& campaign = *game.campaign;
    runFiveDayHours(0, thirdDay);
    // Saved paused, as the player's save menu does; a loaded game waits
    // paused too and goes on at the old speed.
    const std::int32_t speed = theSLDateTime->getScale();
    theSLDateTime->setTimeScale(0);
    const ObjectAttributeRef saved = campaign.saveAll();
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> unsaved = runFiveDayHours(thirdDay, FIVE_DAYS_HOURS);

    campaign.loadAll(saved);
    EXPECT_EQ(fiveDayCampaignText(saved), fiveDayCampaignText(campaign.saveAll()));
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> loaded = runFiveDayHours(thirdDay, FIVE_DAYS_HOURS);
    ASSERT_EQ(std::size_t(FIVE_DAYS_HOURS - thirdDay), loaded.size());
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, thirdDay));
    game.deactivate();
}

TEST(StrategLevelModuleFiveDays, twoRunsFromTheSameSeedsAgreeEveryHourAndAnotherSeedIsNoted)
{
    std::vector<std::uint64_t> runs[3];
    const FiveDaySeeds seeds[3] = {{7, 11}, {7, 11}, {8, 11}};
    for (int i = 0; i < 3; ++i)
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, seeds[i]));
        runs[i] = runFiveDayHours(0, FIVE_DAYS_HOURS);
        EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << "run " << i << ":\n" << game.log();
        if (i == 2)
        {
            const int differing = firstDifferingHour(runs[0], runs[2], 0);
            logInfo("StrategLevelModuleFiveDays", "another strategic seed: the first hour whose digest differs is "
                                                      + std::to_string(differing));
        }
        game.deactivate();
    }
    ASSERT_EQ(std::size_t(FIVE_DAYS_HOURS), runs[0].size());
    EXPECT_EQ(-1, firstDifferingHour(runs[0], runs[1], 0));
}

namespace
{
// What the five days showed of the two sample orders, noted minute by minute.
struct SampleOrdersSeen
{
    bool divisionAtItsPoint = false;
    bool divisionBackAfterThePoint = false;
    std::size_t patrolPointsReached = 0;
    bool squadronRefuelledAfterTheLoop = false;
};

bool standsAt(const SLFormation& formation, const Ogre::Vector2& point)
{
    return std::abs(formation.getPosX() - point.x) <= 1.5f && std::abs(formation.getPosY() - point.y) <= 1.5f;
}

void noteSampleOrders(SampleOrdersSeen& seen, std::int32_t divisionId, const Ogre::Vector2& divisionPoint,
                      std::int32_t squadronId, const std::vector<Ogre::Vector2>& patrol)
{
    if (const SLFormation* division = SLFormation::find(divisionId))
    {
        if (division->getBaseId() == -1 && standsAt(*division, divisionPoint))
            seen.divisionAtItsPoint = true;
        else if (seen.divisionAtItsPoint && division->getBaseId() != -1)
            seen.divisionBackAfterThePoint = true;
    }
    const SLFormation* squadron = SLFormation::find(squadronId);
    if (squadron == nullptr)
        return;
    if (seen.patrolPointsReached < patrol.size() && squadron->getBaseId() == -1
        && standsAt(*squadron, patrol[seen.patrolPointsReached]))
        ++seen.patrolPointsReached;
    if (seen.patrolPointsReached == patrol.size() && squadron->getBaseId() != -1)
        seen.squadronRefuelledAfterTheLoop = true;
}

std::size_t unitsOf(const SLFormation* formation)
{
    return formation != nullptr ? formation->getAllUnits().size() : 0;
}
}

TEST(StrategLevelModuleFiveDays, theDivisionSailsOutAndHomeToRefuelAndThePatrolRefuelsOnItsLoop)
{
    FIVE_DAY_CAMPAIGN(game);
    SLRandom::setGameSeed(7);
    OgreExt::Math::buildRandTable(11);
    game.activate();
    ASSERT_NE(nullptr, theSLBaseManager);
    const SLBase* home = theSLBaseManager->getBaseByName("PearlHarbor");
    const SLBase* japan = theSLBaseManager->getBaseByName("Yokosuka");
    ASSERT_TRUE(home != nullptr && japan != nullptr);
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    ASSERT_EQ(0, lua.doString("sl_give_sample_bases_forces ()"));
    const SLFormation* division = firstFormationOnBase(*home);
    ASSERT_NE(nullptr, division);
    const std::int32_t divisionId = division->getId();
    const std::size_t divisionUnits = unitsOf(division);
    ASSERT_TRUE(startSampleLogistics(lua));
    const SLFormation* squadron = giveSamplePatrol();
    ASSERT_NE(nullptr, squadron);
    const std::int32_t squadronId = squadron->getId();
    const std::size_t squadronUnits = unitsOf(squadron);
    ASSERT_LT(0u, squadronUnits);

    SampleOrdersSeen seen;
    const Ogre::Vector2 divisionPoint = home->getPosition() + Ogre::Vector2(120.0f, 120.0f);
    const std::vector<Ogre::Vector2> patrol = samplePatrolPoints(*japan);
    runFiveDayHours(0, FIVE_DAYS_HOURS,
                    [&] { noteSampleOrders(seen, divisionId, divisionPoint, squadronId, patrol); });

    EXPECT_TRUE(seen.divisionAtItsPoint);
    EXPECT_TRUE(seen.divisionBackAfterThePoint);
    division = SLFormation::find(divisionId);
    ASSERT_NE(nullptr, division);
    EXPECT_EQ(home->getId(), division->getBaseId());
    ASSERT_EQ(divisionUnits, unitsOf(division));
    for (std::int32_t id : division->getAllUnits())
    {
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        EXPECT_FLOAT_EQ(unit->getMaxFuel(), unit->getFuel()) << "unit " << id << " of the division";
    }
    EXPECT_EQ(patrol.size(), seen.patrolPointsReached);
    EXPECT_TRUE(seen.squadronRefuelledAfterTheLoop);
    EXPECT_EQ(squadronUnits, unitsOf(SLFormation::find(squadronId)));
    const std::string log = game.log();
    EXPECT_EQ(std::string::npos, log.find("SLFuelManager::expendFuel")) << log;
    EXPECT_NE(std::string::npos, log.find("sample division called home"));
    game.deactivate();
}


namespace
{
// How many places hold each unit: the formation trees (counted from their
// roots) and the bases' unformed units.
std::map<std::int32_t, int> unitPlaces()
{
    std::map<std::int32_t, int> places;
    for (std::size_t id = 0; id < theSLFormationManager->getSlotCount(); ++id)
        if (const SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id)))
            if (formation->getParentFormation() == -1 && !formation->isDestroyed())
                for (std::int32_t unit : formation->getAllUnits())
                    ++places[unit];
    for (const auto& [id, base] : theSLBaseManager->getBases())
        for (std::int32_t unit : base->getUnformedUnits())
            ++places[unit];
    return places;
}

std::vector<std::int32_t> livingUnits()
{
    std::vector<SLUnitManager::UnitRef> units;
    theSLUnitManager->getAllUnits(units);
    std::vector<std::int32_t> ids;
    for (const SLUnitManager::UnitRef& unit : units)
        ids.push_back(unit->getId());
    return ids;
}
}

// Every unit the run started with is at its end in one formation tree or
// unformed on one base, or was destroyed and the log says so.
TEST(StrategLevelModuleFiveDays, noUnitIsLostBetweenTheFormationsAndTheBases)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    const std::vector<std::int32_t> before = livingUnits();
    ASSERT_FALSE(before.empty());
    runFiveDayHours(0, FIVE_DAYS_HOURS);

    const std::map<std::int32_t, int> places = unitPlaces();
    const std::string log = game.log();
    for (std::int32_t id : before)
    {
        if (theSLUnitManager->getUnit(id))
            continue;
        EXPECT_NE(std::string::npos, log.find("Destroy unit " + std::to_string(id))) << "unit " << id;
    }
    for (std::int32_t id : livingUnits())
    {
        const auto found = places.find(id);
        EXPECT_EQ(1, found != places.end() ? found->second : 0) << "unit " << id;
    }
    game.deactivate();
}
