/*
 * Checks how men pass between a formation's units, a pool held by the caller and a base, and how
 * the formation counts them. A test makes units, puts them into a formation and calls
 * updateParams; then it runs one operation and reads the head counts back. SLMen holds men as
 * counts by kind and level, so the pool, the request, the report of moved men and a unit's crew
 * can be compared directly. Persons are single objects that a unit links while the test owns them,
 * so they are unlinked before they die.
 */
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationTestSupport.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
// The first three are kinds of men, the last two are levels; SLMen takes the kind before the
// level. The tests rely on seamen being the crew kind of ships and pilots that of airplanes.
constexpr int SEAMEN = 0;
constexpr int PILOTS = 1;
constexpr int ENGINEERS = 3;
constexpr int RECRUIT = 0;
constexpr int ELITE = 4;

// The cruiser and fighter models get these crews before any unit is made.
void setCrew(SLFormationTestWorld& world, const std::string& model, std::int32_t minCrew, std::int32_t crew,
             std::int32_t passengers)
{
    // The limits are written on the model, so two ships of one model in a test have the same
    // MinCrew, Crew and Passengers.
    const ObjectAttributeRef node = world.node(model);
    writeChildValue<IntegerAttribute>(node, "MinCrew", minCrew);
    writeChildValue<IntegerAttribute>(node, "Crew", crew);
    writeChildValue<IntegerAttribute>(node, "Passengers", passengers);
}

// Each cell is kind, level and count. The mood is fixed at 0.5, so the test that weighs the mood
// adds its men itself.
SLMen menOf(std::initializer_list<std::array<std::int32_t, 3>> cells)
{
    SLMen men;
    for (const auto& cell : cells)
        men.addMen(cell[0], cell[1], cell[2], 0.5f);
    return men;
}

// Counts lines, not hits: a log line that holds the part twice adds 1.
std::int32_t countLines(const SLFormationTestWorld& world, const std::string& part)
{
    std::int32_t found = 0;
    for (const std::string& line : world.env.log.lines)
        found += line.find(part) != std::string::npos ? 1 : 0;
    return found;
}

// A root formation of cruisers with that many Recruit seamen each.
SLFormation& cruisersWithSeamen(SLFormationTestWorld& world, std::initializer_list<std::int32_t> seamen)
{
    // The ships join in the order of the list, so getAllUnits()[i] is the ship with the i-th
    // number; the tests pick givers and receivers that way.
    SLFormation& formation = world.formation();
    for (std::int32_t count : seamen)
    {
        const std::int32_t id = world.unit("Ships.Cruiser");
        world.get(id)->getMen().addMen(SEAMEN, RECRUIT, count, 0.5f);
        formation.addUnit(id, false);
    }
    formation.updateParams();
    return formation;
}
}

// The ship has room for 10. Four Elite and one Recruit make the minimum crew of 5, three Recruits
// fill the crew to 8, and the last two go to the passenger places as extra men.
TEST(SLFormationMen, addingFillsMinimumCrewsThenCrewsThenPassengerPlaces)
{
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 5, 8, 2);
    const std::int32_t id = world.unit("Ships.Cruiser");
    SLFormation& formation = world.formation();
    formation.addUnit(id, false);
    formation.updateParams();
    const SLMen pool = menOf({{SEAMEN, ELITE, 4}, {SEAMEN, RECRUIT, 6}});
    SLMen moved;

    formation.exchangeMen(pool, "add", moved);

    const SLMen& crew = world.get(id)->getMen();
    EXPECT_EQ(4, crew.getMen(SEAMEN, ELITE));
    EXPECT_EQ(6, crew.getMen(SEAMEN, RECRUIT));
    EXPECT_EQ(8, world.get(id)->getCrew());
    EXPECT_EQ(2, world.get(id)->getExtraMen());
    EXPECT_EQ(10, moved.getTotal());
    EXPECT_EQ(4, moved.getMen(SEAMEN, ELITE));
    // The pool keeps its 10 men; a caller has to subtract `moved` itself.
    EXPECT_EQ(10, pool.getTotal());
}

TEST(SLFormationMen, theFirstPassTakesTheBestMenIntoTheMinimumCrews)
{
    // Two ships: the first pass must give the Elite men to the minimum
    // crews of both before the first ship fills its full crew.
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 2, 4, 0);
    const std::int32_t first = world.unit("Ships.Cruiser");
    const std::int32_t second = world.unit("Ships.Cruiser");
    SLFormation& formation = world.formation();
    formation.addUnit(first, false);
    formation.addUnit(second, false);
    formation.updateParams();
    SLMen moved;

    formation.exchangeMen(menOf({{SEAMEN, ELITE, 4}, {SEAMEN, RECRUIT, 2}}), "add", moved);

    // The 4 Elite men are split 2 and 2. The 2 Recruits then bring the first ship to its crew of
    // 4, and nobody is left for the second.
    EXPECT_EQ(2, world.get(first)->getMen().getMen(SEAMEN, ELITE));
    EXPECT_EQ(2, world.get(second)->getMen().getMen(SEAMEN, ELITE));
    EXPECT_EQ(2, world.get(first)->getMen().getMen(SEAMEN, RECRUIT));
    EXPECT_EQ(0, world.get(second)->getMen().getMen(SEAMEN, RECRUIT));
}

// Minimum crew, crew and passenger place give room for 3 men in all. Even the passenger place goes
// to a Recruit seaman while Elite engineers wait, so here the kind counts before the level.
TEST(SLFormationMen, menThatDoNotFitAreNotReportedAsMoved)
{
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 1, 2, 1);
    SLFormation& formation = cruisersWithSeamen(world, {0});
    SLMen moved;

    formation.exchangeMen(menOf({{SEAMEN, RECRUIT, 10}, {ENGINEERS, ELITE, 5}}), "add", moved);

    EXPECT_EQ(3, moved.getTotal());
    EXPECT_EQ(3, moved.getMen(SEAMEN, RECRUIT));
    EXPECT_EQ(0, moved.getKindCount(ENGINEERS));
}

// With 10 seamen and a Crew of 8, two men are extra. "remove" goes on below MinCrew down to an
// empty ship, and `moved` reports the 10 men found, not the 12 asked for.
TEST(SLFormationMen, removingTakesExtraMenBeforeTheCrew)
{
    struct Case
    {
        const char* what;
        std::int32_t asked;
        std::int32_t left;
        std::int32_t moved;
    };
    const Case cases[] = {
        {"within the men beyond the crew", 2, 8, 2},
        {"one more comes out of the crew", 3, 7, 3},
        {"the whole crew and no more", 12, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        setCrew(world, "Ships.Cruiser", 5, 8, 4);
        SLFormation& formation = cruisersWithSeamen(world, {10});
        SLMen moved;

        formation.exchangeMen(menOf({{SEAMEN, RECRUIT, c.asked}}), "remove", moved);

        EXPECT_EQ(c.left, world.get(formation.getAllUnits()[0])->getMen().getTotal());
        EXPECT_EQ(c.moved, moved.getMen(SEAMEN, RECRUIT));
    }
}

// Mode 0 stops at Crew (8 left), mode 1 at MinCrew (5 left), mode 2 has no floor (10 - 9 = 1
// left), and the unlisted mode 7 takes no seamen. The engineers are not the ship's crew kind and
// leave in all four cases.
TEST(SLFormationMen, removalModesLimitTheCrewKindOnly)
{
    struct Case
    {
        std::int32_t mode;
        std::int32_t seamenLeft;
    };
    // 10 seamen, Crew 8, MinCrew 5; 9 seamen and 2 engineers are asked.
    const Case cases[] = {{0, 8}, {1, 5}, {2, 1}, {7, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SLFormationTestWorld world;
        setCrew(world, "Ships.Cruiser", 5, 8, 4);
        SLFormation& formation = cruisersWithSeamen(world, {10});
        SLUnit& unit = *world.get(formation.getAllUnits()[0]);
        unit.getMen().addMen(ENGINEERS, RECRUIT, 2, 0.5f);
        SLMen request = menOf({{SEAMEN, RECRUIT, 9}, {ENGINEERS, RECRUIT, 2}});

        // removeMen is static and works on the units it is given, so the engineers added after
        // updateParams are still found.
        SLFormation::removeMen({world.get(unit.getId())}, request, c.mode);

        EXPECT_EQ(c.seamenLeft, unit.getMen().getKindCount(SEAMEN));
        EXPECT_EQ(0, unit.getMen().getKindCount(ENGINEERS));
        // The request is counted down by what was taken and ends as the unmet rest: in mode 0 two
        // seamen go, and 7 of the 9 remain asked for.
        EXPECT_EQ(9 - (10 - c.seamenLeft), request.getKindCount(SEAMEN));
    }
}

// In mode 0 the first ship's spare men are 6 - 8 = -2. That is logged once and ends the whole
// call, so the second ship keeps its 2 spare men and the request stays at 3. The order of the
// units therefore decides the result.
TEST(SLFormationMen, aShipBelowItsCrewEndsTheRemovalBeforeLaterUnits)
{
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 5, 8, 4);
    SLFormation& formation = cruisersWithSeamen(world, {6, 10});
    std::vector<SharedRef<SLUnit>> units;
    for (std::int32_t id : formation.getAllUnits())
        units.push_back(world.get(id));
    SLMen request = menOf({{SEAMEN, RECRUIT, 2}, {ENGINEERS, RECRUIT, 1}});

    SLFormation::removeMen(units, request, 0);

    EXPECT_EQ(1, countLines(world, "maxCount < 0"));
    EXPECT_EQ(6, units[0]->getMen().getTotal());
    EXPECT_EQ(10, units[1]->getMen().getTotal());
    EXPECT_EQ(3, request.getTotal());
}

// The men are added to what the pool already holds: 1 pilot + 6 + 3 seamen = 10. This is a count,
// not a transfer.
TEST(SLFormationMen, collectingLeavesTheUnitsTheirMen)
{
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 5, 8, 4);
    SLFormation& formation = cruisersWithSeamen(world, {6, 3});
    SLMen pool = menOf({{PILOTS, ELITE, 1}});

    formation.collectMen(pool);

    EXPECT_EQ(10, pool.getTotal());
    EXPECT_EQ(9, pool.getKindCount(SEAMEN));
    EXPECT_EQ(6, world.get(formation.getAllUnits()[0])->getMen().getTotal());
    EXPECT_EQ(3, world.get(formation.getAllUnits()[1])->getMen().getTotal());
}

// Balancing fills a ship up to MinCrew, not up to Crew. The giver can spare what it has above 5,
// so 12 seamen cover the whole need of 3, 6 give 1 and 5 give none.
TEST(SLFormationMen, balancingNeverTakesAGiverBelowItsMinimumCrew)
{
    struct Case
    {
        const char* what;
        std::int32_t giverSeamen;
        std::int32_t receiverGets;
    };
    // MinCrew 5: the receiver has 2 and needs 3.
    const Case cases[] = {
        {"a giver with plenty", 12, 3},
        {"a giver with one spare", 6, 1},
        {"a giver at its minimum", 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        setCrew(world, "Ships.Cruiser", 5, 8, 4);
        SLFormation& formation = cruisersWithSeamen(world, {2, c.giverSeamen});

        formation.balanceCrews();

        EXPECT_EQ(2 + c.receiverGets, world.get(formation.getAllUnits()[0])->getCrew());
        EXPECT_EQ(c.giverSeamen - c.receiverGets, world.get(formation.getAllUnits()[1])->getMen().getTotal());
    }
}

// The receiver lacks 3 seamen and the giver has 7 to spare, but 2 seamen and 3 persons already
// fill all 5 places.
TEST(SLFormationMen, personsAboardUseUpTheRoomForBalancedCrews)
{
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 5, 5, 0);
    SLFormation& formation = cruisersWithSeamen(world, {2, 12});
    SLUnit& receiver = *world.get(formation.getAllUnits()[0]);
    std::vector<std::unique_ptr<SLPerson>> persons;
    for (int i = 0; i < 3; ++i)
    {
        persons.push_back(std::make_unique<SLPerson>(makeObjectAttribute("Person_" + std::to_string(i)), i));
        receiver.getPersons().link(persons.back().get());
    }

    formation.balanceCrews();

    EXPECT_EQ(2, receiver.getCrew());
    // `persons` is declared after the world and dies before it, so the ship must drop its pointers
    // first.
    receiver.getPersons().unlinkAll();
}

// The base is filled until 3 places are free. Of the 7 engineers aboard, both Elite men and one
// Recruit land, and 4 Recruits stay on the ship.
TEST(SLFormationMen, engineersLandBestFirstAsFarAsTheBaseHasRoom)
{
    SLFormationTestWorld world;
    getChildObject(getChildObject(world.host.params, "Bases", true), "Midway", true);
    SLBaseManager bases(world.node("Bases"));
    SLBase& base = *bases.getBase(bases.createBase("Midway"));
    base.getMen().addMen(SEAMEN, RECRUIT, base.getFreePeopleCapacity() - 3, 0.5f);
    SLFormation& formation = cruisersWithSeamen(world, {0});
    SLUnit& unit = *world.get(formation.getAllUnits()[0]);
    unit.getMen().addMen(ENGINEERS, ELITE, 2, 0.5f);
    unit.getMen().addMen(ENGINEERS, RECRUIT, 5, 0.5f);

    // Without a base nobody lands and the call returns 0; the same call works once the base id is
    // set.
    EXPECT_EQ(0, formation.landEngineers());
    formation.setBaseId(base.getId());
    EXPECT_EQ(3, formation.landEngineers());

    EXPECT_EQ(2, base.getMen().getMen(ENGINEERS, ELITE));
    EXPECT_EQ(1, base.getMen().getMen(ENGINEERS, RECRUIT));
    EXPECT_EQ(4, unit.getMen().getKindCount(ENGINEERS));
    EXPECT_EQ(0, base.getFreePeopleCapacity());
}

TEST(SLFormationMen, aPersonGoesAboardTheFirstUnitOfTheKindButTheExcludedOne)
{
    struct Case
    {
        const char* what;
        std::int32_t kind;
        std::int32_t excluded;   // index into the units; -1 none
        std::int32_t chosen;     // index into the units; -1 none
    };
    // The units: a fighter, the only cruiser.
    const Case cases[] = {
        {"a ship", 1, -1, 1},
        {"the only ship is excluded", 1, 1, -1},
        {"an airplane", 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        const std::vector<std::int32_t> ids{world.unit("Airplanes.Fighter"), world.unit("Ships.Cruiser")};
        SLFormation& formation = world.formation();
        for (std::int32_t id : ids)
            formation.addUnit(id, false);
        formation.updateParams();
        SLPerson person(makeObjectAttribute("Person_A"), 1);

        // The table holds indexes because unit ids exist only after the units are made; -1 is
        // passed on as "no unit excluded".
        const bool aboard = formation.takePersonAboard(person, c.kind, c.excluded < 0 ? -1 : ids[c.excluded]);

        EXPECT_EQ(c.chosen >= 0, aboard);
        // A refused person keeps unit id -1, and the loop below makes sure no unit's set holds
        // him.
        EXPECT_EQ(c.chosen >= 0 ? ids[c.chosen] : -1, person.getUnitId());
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(static_cast<std::int32_t>(i) == c.chosen, world.get(ids[i])->getPersons().contains(&person));
        for (std::int32_t id : ids)
            world.get(id)->getPersons().unlinkAll();
    }
}

// Of the ship's 10 seamen 8 count as crew and 2 as extra men, so the crew present never exceeds
// Crew. The airplane has 1 of its 2 men and adds no passenger places.
TEST(SLFormationMen, theSummarySplitsAirplanesFromShipsAndWeighsTheMood)
{
    SLFormationTestWorld world;
    setCrew(world, "Ships.Cruiser", 5, 8, 4);
    setCrew(world, "Airplanes.Fighter", 1, 2, 0);
    const std::int32_t ship = world.unit("Ships.Cruiser");
    const std::int32_t plane = world.unit("Airplanes.Fighter");
    world.get(ship)->getMen().addMen(SEAMEN, RECRUIT, 10, 0.2f);
    world.get(ship)->getMen().setMood(0.2f);
    world.get(plane)->getMen().addMen(PILOTS, RECRUIT, 1, 0.8f);
    world.get(plane)->getMen().setMood(0.8f);
    SLFormation& formation = world.formation("");
    formation.addUnit(ship, false);
    formation.addUnit(plane, false);
    formation.updateParams();
    FormationCrewSummary summary;

    formation.getCrewSummary(summary);

    EXPECT_EQ(1, summary.airplaneMinCrew);
    EXPECT_EQ(5, summary.shipMinCrew);
    EXPECT_EQ(2, summary.airplaneCrew);
    EXPECT_EQ(8, summary.shipCrew);
    EXPECT_EQ(1, summary.airplaneCrewPresent);
    EXPECT_EQ(8, summary.shipCrewPresent);
    EXPECT_EQ(4, summary.passengerPlaces);
    EXPECT_EQ(2, summary.extraMen);
    // The mood is weighted by heads, not by units: (2.0 + 0.8) / 11 is about 0.25, where a plain
    // mean of the two units would be 0.5.
    EXPECT_NEAR((10 * 0.2f + 1 * 0.8f) / 11.0f, summary.mood, 1e-5f);
}

// With no men there is nothing to divide by, so the mood is set to 0. The 3.0 put in beforehand
// shows that the field is really written.
TEST(SLFormationMen, theSummaryOfAnEmptyCrewHasNoMood)
{
    SLFormationTestWorld world;
    SLFormation& formation = cruisersWithSeamen(world, {0});
    FormationCrewSummary summary;
    summary.mood = 3.0f;

    formation.getCrewSummary(summary);

    EXPECT_EQ(0.0f, summary.mood);
}
