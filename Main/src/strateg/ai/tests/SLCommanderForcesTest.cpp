/*
 * Tests two duties of a base's commander: bringing its formations up to what the configured entry
 * asks for, and seating waiting persons as commanders. The reinforcement tests place loose
 * fighters on the near or the main base, run one step and then look at formations, spare units and
 * filed requests. Where the step depends on chance, the random stream is first set to a position
 * whose next draw is known. The command tests build a small fleet and change one condition per
 * case.
 */
#include "SLReinforcementTestSupport.h"

#include "SLCommander.h"
#include "SLPerson.h"
#include "SLStrategist.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The next draw of the synchronised stream is below 0.5 or not, as asked.
void placeNextDraw(bool below)
{
    // Tries positions from 0 upwards. Looking at a draw uses it up, so the position is set back
    // and the caller's next draw is the very one tested. The loop ends only when a draw on the
    // asked side turns up.
    for (std::uint16_t position = 0;; ++position)
    {
        OgreExt::Math::SetRandomPos(position);
        const bool isBelow = OgreExt::Math::UnitRandom() < 0.5f;
        OgreExt::Math::SetRandomPos(position);
        if (isBelow == below)
            return;
    }
}

// Base1 of Japan asks for one fighter battalion.
struct ForcesWorld : ReinforcementWorld
{
    ForcesWorld() { setInt("Base_Forces_japan.Base1.Fighter_Battalion_japan.Count", 1); }
    // Loose fighters are put on the base first and then formed. The result is dereferenced, so at
    // least enough fighters for forming must be given; one is enough in the tests below.
    SLFormation& battalionOnNear(int fighters)
    {
        unformed(*near, "Airplanes.Fighter", fighters);
        return *near->form("Fighter_Battalion_japan");
    }
};
}

TEST(SLCommander, reinforceLeavesTheLocalPlayersBasesAndBasesInBattleAlone)
{
    struct Case
    {
        const char* name;
        bool local;
        bool inBattle;
        bool entry;
    };
    // Each case has a single obstacle, with the other conditions left as they should be.
    for (const Case& c : std::vector<Case>{{"the local player's base", true, false, true},
                                           {"a base in battle", false, true, true},
                                           {"a base without an entry", false, false, false}})
    {
        ForcesWorld world;
        // Takes away the entries for the whole country, not just those of this base.
        if (!c.entry)
            world.host.params->removeChild("Base_Forces_japan");
        if (c.local)
            world.ai->setMyPlayer("japan");
        if (c.inBattle)
            world.near->setBattleId(7);
        // Three loose fighters would be enough for a full battalion, so an empty result comes from
        // the obstacle and not from a lack of units.
        world.unformed(*world.near, "Airplanes.Fighter", 3);
        world.near->getCommander().reinforce();
        EXPECT_TRUE(world.formationsOfType("Fighter_Battalion_japan").empty()) << c.name;
        EXPECT_TRUE(world.planner().getRequests().empty()) << c.name;
    }
}

TEST(SLCommander, reinforceFormsWhatTheEntryAsksBeyondTheBasesOwnFormations)
{
    ForcesWorld world;
    // Two are asked for and one already stands, so the three loose fighters should make exactly
    // one more.
    world.setInt("Base_Forces_japan.Base1.Fighter_Battalion_japan.Count", 2);
    world.battalionOnNear(3);
    world.unformed(*world.near, "Airplanes.Fighter", 3);
    world.near->getCommander().reinforce();
    EXPECT_EQ(2u, world.formationsOfType("Fighter_Battalion_japan").size());
    // A second step finds the count met and must not add to it.
    world.near->getCommander().reinforce();
    EXPECT_EQ(2u, world.formationsOfType("Fighter_Battalion_japan").size());
}

TEST(SLCommander, anEntryWithoutAnIntegerCountAsksForNothing)
{
    ForcesWorld world;
    // Removed first so that the value can be created again as text. The "2" looks like a number
    // but is not an integer attribute, and is expected to count as no demand.
    world.node("Base_Forces_japan.Base1.Fighter_Battalion_japan")->removeChild("Count");
    world.host.params->getOrCreateByPath(AttributePath("Base_Forces_japan.Base1.Fighter_Battalion_japan.Count"),
                                         ATTR_STRING)
        ->fromString("2");
    world.unformed(*world.near, "Airplanes.Fighter", 3);
    world.near->getCommander().reinforce();
    EXPECT_TRUE(world.formationsOfType("Fighter_Battalion_japan").empty());
}

TEST(SLCommander, aMissingUnitComesFromTheMainBaseOnTheDrawAndTheRestIsRequested)
{
    struct Case
    {
        const char* name;
        bool drawBelowHalf;
        int fightersOnMain;
        // Units the battalion has after the step; what is requested of the
        // main base's planner.
        std::int32_t unitsAfter;
        std::vector<std::int32_t> requested;
    };
    // A full battalion has three fighters and this one starts with one, so two are missing in each
    // case. The request stays at two even where the draw moves one fighter over at once.
    const std::vector<Case> cases = {
        {"a draw below 0.5 moves one fighter", true, 3, 2, {2}},
        {"a draw of 0.5 or more moves none", false, 3, 1, {2}},
        {"nothing on the main base", true, 0, 1, {2}},
    };
    for (const Case& c : cases)
    {
        ForcesWorld world;
        SLFormation& battalion = world.battalionOnNear(1);
        world.unformed(*world.main, "Airplanes.Fighter", c.fightersOnMain);
        // Placed right before the step, so that no draw made while setting up comes between them.
        placeNextDraw(c.drawBelowHalf);
        world.near->getCommander().reinforce();
        EXPECT_EQ(c.unitsAfter, battalion.getUnitsCount()) << c.name;
        // The battalion began with one unit, so unitsAfter - 1 were moved. In the first case 3 -
        // (2 - 1) leaves two fighters on the main base.
        EXPECT_EQ(std::size_t(c.fightersOnMain - (c.unitsAfter - 1)), world.main->getUnformedUnits().size()) << c.name;
        // The request asks for all that was missing before the step.
        EXPECT_EQ(c.requested, world.requestCounts()) << c.name;
    }
}

TEST(SLCommander, aRequestIsFiledOnlyForWhatIsNeitherRequestedNorAwaited)
{
    struct Case
    {
        const char* name;
        std::int32_t alreadyRequested;
        int awaitedFighters;
        // Counts the requests after the step, including the one filed beforehand.
        std::size_t requestsAfter;
    };
    // Two fighters are missing throughout. With one already asked for, a second request joins the
    // first and makes 2; with both asked for the first stays alone; with both on their way none is
    // filed.
    for (const Case& c : std::vector<Case>{{"nothing asked yet", 0, 0, 1},
                                           {"one of two already asked", 1, 0, 2},
                                           {"both asked", 2, 0, 1},
                                           {"both on their way", 0, 2, 0}})
    {
        ForcesWorld world;
        world.battalionOnNear(1);
        if (c.alreadyRequested > 0)
            world.planner().addRequest(*world.near, "Fighter", c.alreadyRequested);
        if (c.awaitedFighters > 0)
        {
            world.unformed(*world.main, "Airplanes.Fighter", c.awaitedFighters);
            // The awaited fighters are formed on the main base and linked to the near base's
            // planner. Being formed, they are no longer loose units there.
            world.near->getPlanner().getAwaitedFormations().link(world.main->form("Fighter_Battalion_japan"));
        }
        // A draw of 0.5 or more keeps the step from moving a fighter over, so just the requests
        // are under test.
        placeNextDraw(false);
        world.near->getCommander().reinforce();
        EXPECT_EQ(c.requestsAfter, world.planner().getRequests().size()) << c.name;
    }
}

namespace
{
// Japan's fleet on Base2: a "Fleet_japan" of "Type" "Division" over a
// cruiser battalion; the persons wait at Base2.
struct CommandWorld : ReinforcementWorld
{
    CommandWorld()
    {
        getAttributeByPath<ObjectAttribute>(host.params, AttributePath("Formations.Fleet_japan"), true);
        host.params->getOrCreateByPath(AttributePath("Formations.Fleet_japan.Type"), ATTR_STRING)
            ->fromString("Division");
    }
    // The parent has no units of its own; the attached child with its cruiser makes this a
    // formation of two levels. The parameters are updated once the child is in place.
    SLFormation& fleet()
    {
        SLStrategist& forces = player(JAPAN).getArmedForces();
        SLFormation& parent = *forces.addNewFormation("Fleet_japan");
        SLFormation& child = *forces.addNewFormation("Cruiser_Battalion_japan");
        child.addUnit(cruiser(), false);
        parent.attachChild(&child);
        parent.updateParams();
        return parent;
    }
    std::int32_t cruiser()
    {
        // The helper leaves the new ship among the base's loose units. It is taken off that list
        // so that it belongs to the formation alone.
        const std::int32_t id = unformed(*main, "Ships.Cruiser", 1).front();
        main->removeUnformedUnit(id);
        return id;
    }
    SLPerson& person(std::uint8_t rank, const std::string& formType)
    {
        const ObjectAttributeRef data = makeObjectAttribute("Person" + std::to_string(persons.size()));
        // An empty form type leaves the key out of the person's data.
        if (!formType.empty())
            writeChildValue<StringAttribute>(data, "FormType", formType);
        persons.push_back(std::make_unique<SLPerson>(data, int(persons.size()) + 1));
        persons.back()->setRank(rank);
        main->getPersons().link(persons.back().get());
        return *persons.back();
    }
    // Held by pointer, so the persons stay where they are when the vector grows. The base's links
    // and the returned references depend on that.
    std::vector<std::unique_ptr<SLPerson>> persons;
};
}

TEST(SLCommander, waitingPersonsTakeCommandOfMatchingFormationsWithoutOne)
{
    enum Variant
    {
        PLAIN,
        SCOUT,
        NO_TYPE,
        COMMANDED,
        SINGLE_LEVEL
    };
    struct Case
    {
        const char* name;
        std::uint32_t minute;
        std::vector<std::pair<std::uint8_t, const char*>> persons;
        Variant variant;
        // The index of the person in command afterwards; -1 none of them.
        int commander;
    };
    // Minute 999 is off the period and 2000 is on it. The second case is the one where everything
    // fits, and the later ones each spoil or add one condition. A person of rank 4 is not seated
    // even with a matching kind, but the next one in line still is.
    const std::vector<Case> cases = {
        {"off the period", 999, {{1, "Division"}}, PLAIN, -1},
        {"a match is seated", 2000, {{1, "Division"}}, PLAIN, 0},
        {"another kind is not", 2000, {{1, "Squadron"}}, PLAIN, -1},
        {"rank 4 alone stops the step", 2000, {{4, "Division"}}, PLAIN, -1},
        {"rank 4 is passed over", 2000, {{4, "Division"}, {2, "Division"}}, PLAIN, 1},
        {"a scout formation is skipped", 2000, {{1, "Division"}}, SCOUT, -1},
        {"a formation without a type is skipped", 2000, {{1, "Division"}}, NO_TYPE, -1},
        {"a commanded formation keeps its commander", 2000, {{1, "Division"}}, COMMANDED, -1},
        {"a formation of one level is skipped", 2000, {{1, "Division"}}, SINGLE_LEVEL, -1},
    };
    for (const Case& c : cases)
    {
        CommandWorld world;
        const ObjectAttributeRef type = world.node("Formations.Fleet_japan");
        if (c.variant == SCOUT)
            writeChildValue<StringAttribute>(type, "Role", "Scout");
        if (c.variant == NO_TYPE)
            type->removeChild("Type");
        SLFormation& fleet = world.fleet();
        // The two-level fleet loses its type here, so that it cannot take the person in place of
        // the lone battalion made below.
        if (c.variant == SINGLE_LEVEL)
            type->removeChild("Type");
        SLFormation* target = &fleet;
        if (c.variant == SINGLE_LEVEL)
        {
            // The battalion alone, typed as a division.
            SLFormation& lone = *world.player(ReinforcementWorld::JAPAN).getArmedForces().addNewFormation(
                "Cruiser_Battalion_japan");
            lone.addUnit(world.cruiser(), false);
            lone.updateParams();
            writeChildValue<StringAttribute>(world.node("Formations.Cruiser_Battalion_japan"), "Type", "Division");
            target = &lone;
        }
        SLPerson* earlier = nullptr;
        if (c.variant == COMMANDED)
        {
            const ObjectAttributeRef data = makeObjectAttribute("Admiral");
            // Owned by the world but not linked to the base, so this person is in command without
            // also waiting for a post.
            world.persons.push_back(std::make_unique<SLPerson>(data, 99));
            earlier = world.persons.back().get();
            fleet.getCommander().setTarget(earlier);
        }
        std::vector<SLPerson*> waiting;
        for (const auto& [rank, formType] : c.persons)
            waiting.push_back(&world.person(rank, formType));
        world.main->getCommander().assignCommanders(c.minute);
        // Without an expected newcomer this is the earlier commander, which is null except in the
        // commanded case. One comparison thus covers both an empty post and a kept one.
        const TrackingTarget* expected = c.commander >= 0 ? waiting[std::size_t(c.commander)] : earlier;
        EXPECT_EQ(expected, target->getCommander().getTarget()) << c.name;
        if (c.commander >= 0)
        {
            // Taking command must also remove the person from those waiting at the base.
            EXPECT_FALSE(world.main->getPersons().contains(waiting[std::size_t(c.commander)])) << c.name;
        }
    }
}
