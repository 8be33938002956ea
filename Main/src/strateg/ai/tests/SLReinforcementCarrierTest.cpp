/*
 * Follows fighters that are shipped to a base beyond their range. plan() forms and loads a carrier
 * and notes it in a record, and that record then moves between collections: assigned under its
 * destination, inbound at the destination's planner, returning at the home base's planner, and
 * idle under IDLE_DESTINATION. The waiting time, an arrival, the loss of a base or the loss of the
 * carrier moves or removes it. Most tests put records in place themselves and then call update(),
 * let the carrier arrive or change an owner. The last two save and load the planner.
 */
#include "SLReinforcementTestSupport.h"

#include "GoToBaseAction.h"
#include "ObjectAttribute.h"
#include "QMCC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Record = SLReinforcementPlanner::CarrierRecord;


// Fighters for the far base, beyond their range: they go by carrier.
struct CarrierWorld : ReinforcementWorld
{
    // Puts the fighters unformed into the main base, asks for them at the far one and plans once.
    // The result is the carrier of the first record for that base, or null when the plan assigned
    // none.
    SLFormation* requestFarFighters(int fighters, std::int32_t count)
    {
        unformed(*main, "Airplanes.Fighter", fighters);
        planner().addRequest(*far, "Fighter", count);
        planner().plan();
        auto& assigned = planner().getCarriersByDestination()[far->getId()];
        return assigned.empty() ? nullptr : assigned.front()->carrier.getAs<SLFormation>();
    }
    SLReinforcementPlanner::CarrierSet& assigned() { return planner().getCarriersByDestination()[far->getId()]; }
    SLReinforcementPlanner::CarrierSet& idle()
    {
        // Idle carriers sit in the same map as the assigned ones, under a key that stands for no
        // base.
        return planner().getCarriersByDestination()[SLReinforcementPlanner::IDLE_DESTINATION];
    }
    // A record of the carrier made `age` minutes ago, in the collection.
    Record& record(SLReinforcementPlanner::CarrierSet& records, SLFormation& carrier, std::int32_t age,
                   std::int32_t home = -1)
    {
        // The record belongs to the collection afterwards; the reference returned stays good when
        // more are added, since the collection holds pointers.
        auto made = std::make_unique<Record>();
        made->carrier.setTarget(&carrier);
        // Minutes, so two days.
        made->waitTime = 2880;
        // Negative, because the world's time is taken as 0: an age of 2880 means that the wait has
        // just ended.
        made->startTime = -age;
        // The default of -1 stands for the main base.
        made->homeBaseId = home == -1 ? main->getId() : home;
        records.push_back(std::move(made));
        return *records.back();
    }
    // Forms a carrier battalion from one new ship and loads the fighters on its first unit; with 0
    // fighters it stays empty.
    SLFormation& carrierWithFighters(int fighters)
    {
        unformed(*main, "Ships.Flattop", 1);
        SLFormation& carrier = *main->form("AircraftCarrier_Battalion_japan");
        const SharedRef<SLUnit> ship = units->getUnit(carrier.getAllUnits().front());
        for (std::int32_t id : unformed(*main, "Airplanes.Fighter", fighters))
        {
            ship->createTransportFormation(id);
            // Aboard, a fighter must no longer count as unformed, or the base would have it a
            // second time after the unloading.
            main->removeUnformedUnit(id);
        }
        return carrier;
    }
    // The formation leaves its base and enters the other.
    void arrive(SLFormation& formation, SLBase& base)
    {
        // The formation may be in no base at all, hence the check.
        if (SLBase* from = baseManager->getBase(formation.getBaseId()))
            from->removeFormation(formation.getId());
        // Cleared before entering, so that the formation does not count as still being in the old
        // base.
        formation.setBaseId(-1);
        formation.enterBase(base.getId(), false);
    }
    std::int32_t carriedCount(const SLFormation& carrier)
    {
        // Looks at the first ship only, which is where carrierWithFighters() loads. No ship and no
        // carried formation both count as 0.
        const SharedRef<SLUnit> ship = units->getUnit(carrier.getAllUnits().front());
        const SLFormation* carried = ship ? SLFormation::find(ship->getTransUnitFormId()) : nullptr;
        return carried != nullptr ? carried->getUnitsCount() : 0;
    }
};

}

TEST(SLReinforcementPlanner, theCarrierComesFromTheShipsThereAnEscortCarrierFirst)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> ships;
        const char* battalion;
    };
    // The order of the ships in the base does not matter: the escort carrier wins although it came
    // second, and the cruiser is passed over though it came first.
    for (const Case& c : std::vector<Case>{{"an escort carrier first", {"Ships.Flattop", "Ships.Escort"},
                                            "EscortAircraftCarrier_Battalion_japan"},
                                           {"a carrier", {"Ships.Cruiser", "Ships.Flattop"},
                                            "AircraftCarrier_Battalion_japan"},
                                           {"no carrier ship", {"Ships.Cruiser"}, nullptr}})
    {
        CarrierWorld world;
        for (const char* model : c.ships)
            world.unformed(*world.main, model, 1);
        SLFormation* carrier = world.requestFarFighters(3, 3);
        if (c.battalion == nullptr)
        {
            // Without a carrier ship nothing is assigned and the request keeps its full count of 3
            // for a later plan.
            EXPECT_EQ(nullptr, carrier) << c.name;
            EXPECT_TRUE(world.assigned().empty()) << c.name;
            EXPECT_EQ(std::vector<std::int32_t>{3}, world.requestCounts()) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, carrier) << c.name;
        EXPECT_EQ(c.battalion, carrier->getFormationTypeName()) << c.name;
        // The home base is the one where the carrier was formed, and it is there that it later
        // returns.
        EXPECT_EQ(world.main->getId(), world.assigned().front()->homeBaseId) << c.name;
        EXPECT_EQ(2880, world.assigned().front()->waitTime) << c.name;
    }
}

TEST(SLReinforcementPlanner, loadingGoesOnAtTheNextCarrierShipAfterARefusal)
{
    CarrierWorld world;
    // Two ships in the battalion, so that there is a next one to turn to when the first is full.
    world.setInt("FormationsContents.AircraftCarrier_Battalion_japan.AircraftCarrier.Count", 2);
    world.unformed(*world.main, "Ships.Flattop", 2);
    SLFormation* carrier = world.requestFarFighters(5, 5);
    ASSERT_NE(nullptr, carrier);
    ASSERT_EQ(2, carrier->getUnitsCount());
    // Each ship takes two of the five fighters. The request drops by the four that are loaded,
    // before they have arrived, and one fighter stays behind unformed.
    EXPECT_EQ(4, world.assigned().front()->loadedCount);
    EXPECT_EQ(std::vector<std::int32_t>{1}, world.requestCounts());
    // Both ships went into the battalion, so what is left is the fifth fighter.
    EXPECT_EQ(1u, world.main->getUnformedUnits().size());
    // The next run finds the assigned carrier full: nothing more moves.
    world.planner().plan();
    EXPECT_EQ(4, world.assigned().front()->loadedCount);
    EXPECT_EQ(std::vector<std::int32_t>{1}, world.requestCounts());
}

// The wait is over as soon as its full length is reached: at 2879 minutes the record stays, at
// 2880 an assigned carrier leaves and an idle one is disbanded.
TEST(SLReinforcementPlanner, carriersLeaveOrAreDisbandedWhenTheirWaitIsOver)
{
    struct Case
    {
        const char* name;
        bool idle;
        std::int32_t age;
        // Where the record is afterwards: 0 in place, 1 gone, 2 inbound at
        // the destination.
        int where;
    };
    for (const Case& c : std::vector<Case>{{"an assigned carrier waits", false, 2879, 0},
                                           {"an assigned carrier departs", false, 2880, 2},
                                           {"an idle carrier waits", true, 2879, 0},
                                           {"an idle carrier is disbanded", true, 2880, 1}})
    {
        CarrierWorld world;
        SLFormation& carrier = world.carrierWithFighters(1);
        // Taken beforehand, since the carrier may be destroyed by update() and its reference must
        // not be used then.
        const std::int32_t carrierId = carrier.getId();
        world.record(c.idle ? world.idle() : world.assigned(), carrier, c.age);
        world.planner().update();
        const auto& inbound = world.far->getPlanner().getInboundCarriers();
        // Both outcomes at 2880 take the record out of the collection where it waited.
        EXPECT_EQ(c.where == 0 ? 1u : 0u, (c.idle ? world.idle() : world.assigned()).size()) << c.name;
        EXPECT_EQ(c.where == 2 ? 1u : 0u, inbound.size()) << c.name;
        SLFormation* left = SLFormation::find(carrierId);
        // Only the idle carrier is destroyed; the departed one lives on with its orders.
        EXPECT_EQ(c.where == 1, left == nullptr) << c.name;
        if (c.where == 2)
        {
            // The departed carrier has the orders for the trip, and its goal is the far base.
            EXPECT_EQ(ReinforcementWorld::sentOrders(), ReinforcementWorld::actionNames(carrier)) << c.name;
            EXPECT_EQ(world.far->getId(), ReinforcementWorld::goalOf(carrier)) << c.name;
        }
    }
}

// Two ways to lose a record. A destroyed carrier's record is dropped wherever it stands, and a
// carrier whose destination has changed owner gives its load back and becomes idle.
TEST(SLReinforcementPlanner, aDestroyedCarriersRecordGoesAndALostDestinationsCarrierUnloads)
{
    CarrierWorld world;
    SLFormation& lost = world.carrierWithFighters(2);
    SLFormation& sunk = world.carrierWithFighters(1);
    // Age 0 in all three, so that the waiting time cannot be what moves them.
    world.record(world.assigned(), lost, 0);
    world.record(world.assigned(), sunk, 0);
    // The sunk carrier is noted at the far planner as well, to show that inbound records are
    // cleaned up in the same way.
    world.record(world.far->getPlanner().getInboundCarriers(), sunk, 0);
    world.formations->destroyFormation(sunk.getId(), false);
    // Only now is the destination lost, with the carrier for it already loaded.
    world.far->setOwner(0);
    const std::size_t unformedBefore = world.main->getUnformedUnits().size();
    // Each planner tends its own collections, so both have to be updated.
    world.planner().update();
    world.far->getPlanner().update();

    EXPECT_TRUE(world.assigned().empty());
    ASSERT_EQ(1u, world.idle().size());
    // The same carrier, now listed as idle and not disbanded.
    EXPECT_EQ(&lost, world.idle().front()->carrier.getTarget());
    EXPECT_EQ(0, world.carriedCount(lost));
    // Its two fighters are back among the unformed units of the main base.
    EXPECT_EQ(unformedBefore + 2, world.main->getUnformedUnits().size());
    EXPECT_TRUE(world.far->getPlanner().getInboundCarriers().empty());
}

// An awaited battalion is broken up on arrival to fill the battalions registered at the base,
// while one that is not awaited simply joins them.
TEST(SLReinforcementPlanner, anAwaitedBattalionIsDisbandedWhereItArrivesAndEveryHomeFormationReplenishes)
{
    CarrierWorld world;
    world.unformed(*world.near, "Airplanes.Fighter", 1);
    SLFormation& home = *world.near->form("Fighter_Battalion_japan");
    // Four fighters give one full battalion of three and a second with the one left over.
    world.unformed(*world.main, "Airplanes.Fighter", 4);
    SLFormation& awaited = *world.main->form("Fighter_Battalion_japan");
    SLFormation& stranger = *world.main->form("Fighter_Battalion_japan");
    ASSERT_EQ(3, awaited.getUnitsCount());
    ASSERT_EQ(1, stranger.getUnitsCount());
    // Linked before either arrives: this link is the only thing that tells the two battalions
    // apart.
    world.near->getPlanner().getAwaitedFormations().link(&awaited);

    // The stranger goes first, so it is registered and has room when the awaited battalion is
    // broken up.
    world.arrive(stranger, *world.near);
    EXPECT_EQ(1, stranger.getUnitsCount());
    // The arrival of the stranger moved no fighters into the home battalion.
    EXPECT_EQ(1, home.getUnitsCount());

    world.arrive(awaited, *world.near);
    EXPECT_TRUE(world.near->getPlanner().getAwaitedFormations().empty());
    EXPECT_EQ(0, awaited.getUnitsCount());
    // Its fighters filled the registered battalions in id order: two the
    // home battalion, the last the stranger now registered here.
    EXPECT_EQ(3, home.getUnitsCount());
    EXPECT_EQ(2, stranger.getUnitsCount());
    // All three found a place: 1 and 1 fighters before, 3 and 2 after.
    EXPECT_TRUE(world.near->getUnformedUnits().empty());
    // Put off: gone for the lookups, destroyed at the end of the step.
    EXPECT_EQ(nullptr, SLFormation::find(awaited.getId()));
}

// An arrival unloads in every case; what follows depends on the record. An inbound carrier is sent
// back if its home is still ours, one whose home is lost stays without orders, and a returning one
// becomes idle at home.
TEST(SLReinforcementPlanner, anArrivingCarrierUnloadsAndGoesHomeOrIdles)
{
    struct Case
    {
        const char* name;
        bool returning;
        bool homeLost;
    };
    for (const Case& c : std::vector<Case>{{"inbound, home still ours", false, false},
                                           {"inbound, home lost", false, true},
                                           {"returning", true, false}})
    {
        CarrierWorld world;
        SLFormation& carrier = world.carrierWithFighters(2);
        // A returning carrier arrives at its home, an inbound one at the far base.
        SLBase& arrival = c.returning ? *world.main : *world.far;
        SLReinforcementPlanner& planner = arrival.getPlanner();
        world.record(c.returning ? planner.getReturningCarriers() : planner.getInboundCarriers(), carrier, 0);
        // Lost while the carrier is under way, after the record with this home was made.
        if (c.homeLost)
            world.main->setOwner(0);
        const std::size_t unformedBefore = arrival.getUnformedUnits().size();
        world.arrive(carrier, arrival);

        EXPECT_EQ(0, world.carriedCount(carrier)) << c.name;
        // The fighters belong to the base where the carrier unloads, ready to be formed there.
        EXPECT_EQ(unformedBefore + 2, arrival.getUnformedUnits().size()) << c.name;
        EXPECT_TRUE(planner.getInboundCarriers().empty()) << c.name;
        EXPECT_TRUE(planner.getReturningCarriers().empty()) << c.name;
        // The record of the trip back is kept by the home base's planner and not by the one the
        // carrier has just left.
        const auto& homeReturning = world.main->getPlanner().getReturningCarriers();
        const auto& homeIdle = world.idle();
        EXPECT_EQ(!c.returning && !c.homeLost ? 1u : 0u, homeReturning.size()) << c.name;
        EXPECT_EQ(c.returning ? 1u : 0u, homeIdle.size()) << c.name;
        if (!c.returning && !c.homeLost)
        {
            // The trip back takes the same orders as the trip out, with the main base as its goal.
            EXPECT_EQ(ReinforcementWorld::sentOrders(), ReinforcementWorld::actionNames(carrier)) << c.name;
            EXPECT_EQ(world.main->getId(), ReinforcementWorld::goalOf(carrier)) << c.name;
        }
        else
            EXPECT_TRUE(carrier.getActions().empty()) << c.name;
    }
}

// When the destination changes hands, its planner turns the inbound carriers round and drops its
// requests and awaited formations. With the home still held, the record goes to that base's
// returning ones. With the home lost, the carrier heads for the main base or else the nearest one.
TEST(SLReinforcementPlanner, aBaseChangingHandsTurnsItsInboundCarriersBackAndForgetsItsWants)
{
    struct Case
    {
        const char* name;
        bool homeLost;
        bool noMainBase;
        std::vector<std::string> orders;
    };
    // Japan holds the main base's zone alone, so without a main base the
    // nearest base of its zones is that one again.
    for (const Case& c : std::vector<Case>{
             {"home still the old owner's", false, false, {"GoToBase"}},
             {"home lost: the main base", true, false, {"GoToBase", "UnloadTransportedUnits"}},
             {"home lost, no main base: the nearest base", true, true, {"GoToBase", "UnloadTransportedUnits"}}})
    {
        CarrierWorld world;
        if (c.noMainBase)
        {
            // The zone is given to japan by hand and then taken as main zone, so a base of its own
            // is still found though getMainBaseId() gives -1.
            world.player(ReinforcementWorld::JAPAN).addZone(world.main->getZoneId());
            world.player(ReinforcementWorld::JAPAN).setMainZone(-1);
            ASSERT_EQ(-1, world.player(ReinforcementWorld::JAPAN).getMainBaseId());
        }
        SLFormation& carrier = world.carrierWithFighters(1);
        // The carrier is already on its way, so the checks below also prove that this order to the
        // far base is replaced.
        carrier.addAction(std::make_unique<GoToBaseAction>(&carrier, world.far->getId()), false);
        // A lost home has to be another base than the main one, which must remain as the refuge.
        const std::int32_t home = c.homeLost ? world.near->getId() : world.main->getId();
        SLReinforcementPlanner& planner = world.far->getPlanner();
        world.record(planner.getInboundCarriers(), carrier, 0, home);
        if (c.homeLost)
            world.near->setOwner(0);
        // Fills the two other lists, awaited formations and requests, which would otherwise be
        // empty anyway.
        world.unformed(*world.main, "Airplanes.Fighter", 1);
        planner.getAwaitedFormations().link(world.main->form("Fighter_Battalion_japan"));
        planner.addRequest(*world.far, "Fighter", 2);
        // This change of owner is what sets off the turning back.
        world.far->setPlayerId(0);

        // Stops the case before the first order is read.
        ASSERT_EQ(c.orders, ReinforcementWorld::actionNames(carrier)) << c.name;
        // All three cases lead to the main base, by different ways.
        EXPECT_EQ(world.main->getId(), dynamic_cast<const GoToBaseAction*>(carrier.getActions().front())->getBaseId())
            << c.name;
        // No record is kept when the home is lost, so no planner would unload the carrier on
        // arrival; its second order does that instead.
        EXPECT_EQ(c.homeLost ? 0u : 1u, world.main->getPlanner().getReturningCarriers().size()) << c.name;
        EXPECT_TRUE(planner.getInboundCarriers().empty()) << c.name;
        EXPECT_TRUE(planner.getAwaitedFormations().empty()) << c.name;
        EXPECT_TRUE(planner.getRequests().empty()) << c.name;
    }
}

// Fills every collection, saves, loads into a second planner and saves again; equal texts mean
// that nothing was lost or reordered.
TEST(SLReinforcementPlanner, thePlannerSavesAndLoadsWhatItAwaitsAndItsCarriers)
{
    CarrierWorld world;
    SLReinforcementPlanner& planner = world.planner();
    // Destinations and unit types alternate, so a load that grouped the requests would change
    // their order.
    planner.addRequest(*world.near, "Fighter", 3);
    planner.addRequest(*world.far, "Cruiser", 1);
    planner.addRequest(*world.near, "Cruiser", 2);
    world.unformed(*world.main, "Airplanes.Fighter", 3);
    planner.getAwaitedFormations().link(world.main->form("Fighter_Battalion_japan"));
    // The ages from here on differ, so records that changed places would show in the text.
    world.record(world.assigned(), world.carrierWithFighters(1), 5).loadedCount = 1;
    world.record(world.idle(), world.carrierWithFighters(0), 6);
    world.record(planner.getInboundCarriers(), world.carrierWithFighters(0), 7, world.near->getId());
    world.record(planner.getReturningCarriers(), world.carrierWithFighters(0), 8);
    SLFormation& doomed = world.carrierWithFighters(0);
    world.record(planner.getReturningCarriers(), doomed, 9);
    // Twelve requests, so that their places sort as text and as numbers
    // apart.
    for (int i = 0; i < 9; ++i)
        planner.addRequest(*world.near, "Fighter" + std::to_string(i), i);

    const ObjectAttributeRef saved = makeObjectAttribute("Base");
    ASSERT_TRUE(planner.save(saved));
    const std::string text = QMCC::saveTreeToText(saved);
    // A second planner for the same base. The formations are still alive, so their ids can be
    // resolved.
    SLReinforcementPlanner loaded(world.main);
    ASSERT_TRUE(loaded.load(saved));
    const ObjectAttributeRef again = makeObjectAttribute("Base");
    loaded.save(again);
    EXPECT_EQ(text, QMCC::saveTreeToText(again));
    // The three requests from the start and the nine of the loop.
    EXPECT_EQ(12u, loaded.getRequests().size());
    EXPECT_EQ(1u, loaded.getAwaitedFormations().size());
    EXPECT_EQ(2u, loaded.getReturningCarriers().size());

    const std::int32_t doomedId = doomed.getId();
    // Gone after the save, so the saved text still names a formation that can no longer be found.
    world.formations->destroyFormation(doomedId, false);
    SLReinforcementPlanner dropped(world.main);
    dropped.load(saved);
    EXPECT_EQ(1u, dropped.getReturningCarriers().size());
    // The load names the dropped record's formation and its collection. A count of one also shows
    // that the load before this, with the carrier alive, did not warn.
    EXPECT_EQ(1, world.env.log.count("WARNING: In function SLReinforcementPlanner::load: carrier record of formation "
                                     + std::to_string(doomedId) + " in 'Returning' dropped"));

    SLReinforcementPlanner empty(world.main);
    // Something to lose, so that the empty list afterwards shows that loading cleared it.
    empty.addRequest(*world.near, "Fighter", 1);
    EXPECT_TRUE(empty.load(makeObjectAttribute("Base")));
    EXPECT_TRUE(empty.getRequests().empty());
    // One entry by destination remains even in a planner loaded from nothing.
    EXPECT_EQ(1u, empty.getCarriersByDestination().size());
}

// Damage costs only the entry or the value it touches, load() still returns true, and a bad value
// gets its default.
TEST(SLReinforcementPlanner, aDamagedPlannerRecordLoadsWhatIsSoundAndWarnsOfTheRest)
{
    CarrierWorld world;
    SLFormation& carrier = world.carrierWithFighters(0);
    const std::string id = std::to_string(carrier.getId());
    // Of the requests, x is empty and 1 is a string, so only 2 counts. Neither piece of the
    // awaited list leads to a formation. Both carrier records name the same living carrier, so the
    // first can only fail through its unknown collection.
    const ObjectAttributeRef saved(QMCC::parseText(
        "<root><object name=\"Base\"><object name=\"Planner\"><string name=\"CountryName\" value=\"japan\"/>"
        "<object name=\"Requests\"><object name=\"x\"/><string name=\"1\" value=\"junk\"/>"
        "<object name=\"2\"><string name=\"Priority\" value=\"high\"/><string name=\"UnitType\" value=\"Fighter\"/>"
        "<integer name=\"Count\" value=\"2\"/><integer name=\"Destination\" value=\"7\"/></object></object>"
        "<string name=\"Awaited\" value=\"abc_99999_\"/>"
        "<object name=\"Carriers\"><object name=\"0\"><string name=\"Collection\" value=\"Elsewhere\"/>"
        "<integer name=\"Carrier\" value=\"" + id + "\"/></object>"
        "<object name=\"1\"><string name=\"Collection\" value=\"Inbound\"/>"
        "<integer name=\"Carrier\" value=\"" + id + "\"/><string name=\"WaitTime\" value=\"long\"/></object>"
        "</object></object></object></root>"));
    SLReinforcementPlanner loaded(world.main);
    ASSERT_TRUE(loaded.load(saved));
    ASSERT_EQ(1u, loaded.getRequests().size());
    // The word in place of a number reads as priority 0, while the sound count of 2 is kept.
    EXPECT_EQ(0, loaded.getRequests().begin()->second.priority);
    EXPECT_EQ(2, loaded.getRequests().begin()->second.count);
    EXPECT_TRUE(loaded.getAwaitedFormations().empty());
    ASSERT_EQ(1u, loaded.getInboundCarriers().size());
    // The unreadable waiting time becomes the usual two days.
    EXPECT_EQ(2880, loaded.getInboundCarriers().front()->waitTime);
    EXPECT_EQ(1, world.env.log.count("WARNING: In function SLReinforcementPlanner::load: carrier record of formation "
                                     + id + " in 'Elsewhere' dropped"));
    // A planner section that is no object loads an empty planner.
    const ObjectAttributeRef wrong(QMCC::parseText("<root><object name=\"Base\"><string name=\"Planner\" value=\"x\"/></object></root>"));
    // The same planner is used again, so the lists that were filled above must come out empty.
    EXPECT_TRUE(loaded.load(wrong));
    EXPECT_TRUE(loaded.getRequests().empty());
    EXPECT_TRUE(loaded.getInboundCarriers().empty());
}
