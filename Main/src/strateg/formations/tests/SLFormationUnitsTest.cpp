/*
 * Builds small trees of formations in a test world and checks what a formation reports about the
 * units in and below it: id lists, air groups, cargo, fuel, health, status and missing units.
 * Tests that read gathered units first add units and children, then call updateParams on the root,
 * and only then ask. gaugeCruisers writes parameters into the world and gaugedCruiser makes ships
 * measured against them, so the first has to run before the second. Table tests build a new world
 * for each case, so ids, units and parameters do not carry over.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "SLFormationTestSupport.h"
#include "SLMen.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
// Cruisers of these ids exist (and every lower id, as cruisers too).
void makeCruisersUpTo(SLFormationTestWorld& world, std::int32_t last)
{
    // The call in the condition does the work: it makes a cruiser and returns its id, and the loop
    // ends once that id reaches `last`. At least one cruiser is made even if the ids are already
    // past it.
    while (world.unit("Ships.Cruiser") < last)
    {
    }
}

// Cruisers with a tank of 100, room for ammunition and a template of 10
// "Ammo", recruits that may train at shooting.
void gaugeCruisers(SLFormationTestWorld& world)
{
    // The values are written to the model's nodes and not to one ship, so the cruisers a test
    // makes afterwards share them. A test that skips this step gets cruisers without a tank, which
    // averagesOfNothingAreZeroAndNeverReady relies on.
    const ObjectAttributeRef cruiser = world.node("Ships.Cruiser");
    writeChildValue<FloatAttribute>(cruiser, "Fuel", 100.0f);
    writeChildValue<FloatAttribute>(cruiser, "StoreCapacity", 100.0f);
    writeChildValue<FloatAttribute>(world.node("Ships.Cruiser.Prototype"), "AmmoWeight", 10.0f);
    const ObjectAttributeRef recruits = getChildObject(getChildObject(world.host.params, "Training", true), "Recruit", true);
    writeChildValue<IntegerAttribute>(recruits, "Shooting", 1);
}

// A gauged cruiser with that fuel, ammunition and vitality share.
std::int32_t gaugedCruiser(SLFormationTestWorld& world, float fuel, float ammo, float health)
{
    const std::int32_t id = world.unit("Ships.Cruiser");
    SLUnit& unit = *world.get(id);
    unit.setFuel(fuel);
    // The share is turned into an amount against the template of 10: 0.3 loads 3 and 1.0 loads the
    // full 10.
    unit.getCargoHold()->add("Ammos", "Ammo", 10.0 * ammo);
    // The damage is the share that has to be missing. A health of 0.49 takes off 51 percent of the
    // maximum, and a health of 1 takes off nothing.
    unit.takeDamage(unit.getMaxHealth() * (1.0f - health), 0.0f);
    return id;
}
}

TEST(SLFormation, unitIdListsOfATree)
{
    SLFormationTestWorld world;
    // The tree below is built from literal ids, so the units 1 to 9 have to exist before they are
    // added.
    makeCruisersUpTo(world, 9);
    SLFormation& root = world.formation();
    root.addUnit(4, false);
    root.addUnit(2, false);
    SLFormation& child = world.child(root, {9, 7, 8});
    root.updateParams();
    // Both lists are ascending although the units went in as 4, 2 and 9, 7, 8. The root's list
    // includes the child's units, while the child's list has just its own.
    EXPECT_EQ((std::vector<std::int32_t>{2, 4, 7, 8, 9}), root.getAllUnits());
    EXPECT_EQ((std::vector<std::int32_t>{7, 8, 9}), child.getAllUnits());

    // Collecting into an outside list keeps what is already there, here the 1, and adds the ids of
    // the tree. It also leaves the own lists of root and child empty, so whoever needs getAllUnits
    // afterwards has to gather again.
    std::vector<std::int32_t> outside = {1};
    root.collectUnitIds(&outside);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 4, 7, 8, 9}), outside);
    EXPECT_TRUE(root.getAllUnits().empty());
    EXPECT_TRUE(child.getAllUnits().empty());

    // With null the root's own list is the target and is filled again from the whole tree. The
    // child's list stays empty: its ids went to the root, and updateParams is what had filled it
    // before.
    root.collectUnitIds(nullptr);
    EXPECT_EQ((std::vector<std::int32_t>{2, 4, 7, 8, 9}), root.getAllUnits());
    EXPECT_TRUE(child.getAllUnits().empty());
}

TEST(SLFormation, findFormationAndDescendantsWalkTheTreeDepthFirst)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    SLFormation& first = world.child(root, {});
    SLFormation& grandchild = world.child(first, {});
    SLFormation& second = world.child(root, {});
    SLFormation& stranger = world.formation();

    // The search starts with the formation itself and goes downwards. The root finds its
    // grandchild and itself, but not a separate root, and a child does not find its own sibling. A
    // miss gives null.
    EXPECT_EQ(&grandchild, root.findFormation(grandchild.getId()));
    EXPECT_EQ(&root, root.findFormation(root.getId()));
    EXPECT_EQ(nullptr, root.findFormation(stranger.getId()));
    EXPECT_EQ(nullptr, first.findFormation(second.getId()));

    // The starting formation is left out of its descendants. The grandchild comes before `second`
    // because the branch of one child is finished before the next child is entered.
    std::vector<SLFormation*> below;
    root.collectDescendants(below);
    EXPECT_EQ((std::vector<SLFormation*>{&first, &grandchild, &second}), below);
}

// There is room while the carriers outnumber the other groups of the asked group's type. Two
// carriers against one group leave room, two against two do not, and zero against zero fails as
// well because the comparison is strict.
TEST(SLFormation, existEmptyCarrierComparesCarriersWithOtherGroupsOfTheType)
{
    struct Case
    {
        const char* what;
        int carriers;
        int otherGroups;
        bool room;
    };
    const Case cases[] = {
        {"two carriers, one other group", 2, 1, true},
        {"two carriers, two other groups", 2, 2, false},
        {"two carriers, three other groups", 2, 3, false},
        {"no carrier", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& fleet = world.formation();
        for (int index = 0; index < c.carriers; ++index)
            fleet.addUnit(world.unit("Ships.Carrier"), false);
        // The cruiser must not pass for a carrier. If it did, two carriers against two groups
        // would become 3 against 2 and the second case would wrongly find room.
        fleet.addUnit(world.unit("Ships.Cruiser"), false);
        for (int index = 0; index < c.otherGroups; ++index)
            world.child(fleet, {}, "Fighter_Group");
        // A child of another type takes no carrier. If it counted, the first case would stand at 2
        // against 2 and lose its room.
        world.child(fleet, {}, "Division_usa");
        // The group asked about is a child already: it does not count itself.
        SLFormation& group = world.child(fleet, {}, "Fighter_Group");
        EXPECT_EQ(c.room, fleet.existEmptyCarrier(group));
    }
}

// The tree has three levels: the fleet holds the carrier, its children are the fighter group and
// the escort with the cruiser, and the supply formation with the tanker hangs below the escort.
TEST(SLFormation, airGroupsNonAirUnitsAndCarriersOfAMixedTree)
{
    SLFormationTestWorld world;
    SLFormation& fleet = world.formation();
    const std::int32_t carrier = world.unit("Ships.Carrier");
    fleet.addUnit(carrier, false);
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    SLFormation& group = world.child(fleet, {fighter}, "Fighter_Group");
    const std::int32_t escortShip = world.unit("Ships.Cruiser");
    SLFormation& escort = world.child(fleet, {escortShip});
    const std::int32_t tanker = world.unit("Ships.Tanker");
    SLFormation& supply = world.child(escort, {tanker});
    fleet.updateParams();
    // The kind is read after updateParams, when the units of the tree are known. The test stops
    // here on a mismatch because the checks below describe a carrier group.
    ASSERT_EQ(FK_CARRIER_GROUP, fleet.getKind());

    std::vector<SLFormation*> groups;
    fleet.collectAirGroups(groups);
    EXPECT_EQ(std::vector<SLFormation*>{&group}, groups);
    // The fighter group is a sibling of the escort and not below it, so asking the escort finds
    // nothing.
    std::vector<SLFormation*> none;
    escort.collectAirGroups(none);
    EXPECT_TRUE(none.empty());

    std::vector<std::int32_t> ships;
    // The ids follow the tree from the top down, and the fighter is the one unit left out.
    fleet.collectNonAirUnitIds(ships);
    EXPECT_EQ((std::vector<std::int32_t>{carrier, escortShip, tanker}), ships);

    // The supply formation is two levels below the fleet and has no carrier of its own, yet it
    // gets the fleet's. The same question put to the fleet itself gives an empty list, so a caller
    // must not use it to list a formation's own carriers.
    std::vector<SharedRef<SLUnit>> carried;
    supply.getCarrierUnits(carried);
    ASSERT_EQ(1u, carried.size());
    EXPECT_EQ(carrier, carried[0]->getId());
    std::vector<SharedRef<SLUnit>> fromRoot;
    fleet.getCarrierUnits(fromRoot);
    EXPECT_TRUE(fromRoot.empty());

    // The counts cover the whole tree, as the tanker sits two levels below the formation asked.
    // Carrier, cruiser and fighter add to neither number.
    std::int32_t tankers = 0;
    std::int32_t transports = 0;
    fleet.countTankersAndTransports(tankers, transports);
    EXPECT_EQ(1, tankers);
    EXPECT_EQ(0, transports);
}

TEST(SLFormation, sumCargoAndAmmoTemplatesGatherTheWholeTree)
{
    SLFormationTestWorld world;
    gaugeCruisers(world);
    SLFormation& root = world.formation();
    const std::int32_t first = gaugedCruiser(world, 100.0f, 0.3f, 1.0f);
    root.addUnit(first, false);
    world.child(root, {gaugedCruiser(world, 100.0f, 0.5f, 1.0f)});
    root.updateParams();

    CargoHold hold(CargoHold::DRY, -1.0f);
    // The holds of both levels are added up: 10 times 0.3 from the root's cruiser and 10 times 0.5
    // from the child's, 3 + 5 = 8.
    root.sumCargo(hold);
    EXPECT_FLOAT_EQ(8.0f, hold.getAmount("Ammos", "Ammo"));

    // The map is emptied before it is filled, so the stale entry must be gone. The amount is the
    // template times the factor for each cruiser, 10 * 10 * 2 = 200, and does not depend on what
    // the ships have loaded.
    std::map<std::string, float> amounts = {{"Stale", 1.0f}};
    root.collectAmmoTemplates(amounts, 10.0f);
    EXPECT_EQ((std::map<std::string, float>{{"Ammo", 200.0f}}), amounts);
}

// The fuel fraction is the sum of the fuel over the sum of the tanks, while ammunition and health
// are means over the number of units. Readiness is asked of the same state, so the two have to
// agree.
TEST(SLFormation, fuelIsSummedAmmunitionAndHealthAveraged)
{
    struct Unit
    {
        float fuel;
        float ammo;
        float health;
    };
    struct Case
    {
        const char* what;
        std::vector<Unit> units;
        bool dropOne;
        float fuel;
        float ammo;
        float health;
        float smallestFuel;
        bool ready;
    };
    // The first case gives (50 + 100) / (100 + 100) = 0.75, with 0.5 as the smallest single
    // fraction. Half is an inclusive limit: 0.5 in all three values is still ready, but 0.49 in
    // health or in ammunition alone is enough to fail.
    const Case cases[] = {
        {"fuel by sums, not by the mean of fractions", {{50, 1, 1}, {100, 1, 1}}, false, 0.75f, 1.0f, 1.0f, 0.5f, true},
        {"every value at exactly half is ready", {{50, 0.5f, 0.5f}}, false, 0.5f, 0.5f, 0.5f, 0.5f, true},
        {"health at 0.49 is not ready", {{100, 1, 0.49f}}, false, 1.0f, 1.0f, 0.49f, 1.0f, false},
        {"ammunition at 0.49 is not ready", {{100, 0.49f, 1}}, false, 1.0f, 0.49f, 1.0f, 1.0f, false},
        {"a unit gone still counts in the means", {{100, 1, 1}, {100, 1, 1}}, true, 1.0f, 0.5f, 0.5f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        gaugeCruisers(world);
        SLFormation& formation = world.formation();
        std::vector<std::int32_t> ids;
        for (const Unit& unit : c.units)
            ids.push_back(gaugedCruiser(world, unit.fuel, unit.ammo, unit.health));
        for (std::int32_t id : ids)
            formation.addUnit(id, false);
        formation.updateParams();
        // The unit goes after updateParams, so the formation still counts two. Its fuel and its
        // tank are both missing from the sums, which leaves 100 / 100 = 1, but ammunition and
        // health become (1 + 0) / 2 = 0.5.
        if (c.dropOne)
            world.units->destroyUnit(ids.back(), "test");

        // No case expects a negative value, so an output that getFAH leaves unwritten shows up as
        // -1.
        float fuel = -1.0f;
        float ammo = -1.0f;
        float health = -1.0f;
        formation.getFAH(&fuel, &ammo, &health);
        EXPECT_FLOAT_EQ(c.fuel, fuel);
        EXPECT_FLOAT_EQ(c.ammo, ammo);
        EXPECT_FLOAT_EQ(c.health, health);
        EXPECT_EQ(c.ready, formation.isCombatReady());
        // The overload with a record has to give the same fractions as the one with pointers. It
        // alone reports the smallest fuel fraction.
        SLFormationFAH record;
        formation.getFAH(record);
        EXPECT_FLOAT_EQ(c.fuel, record.fuelFraction);
        EXPECT_FLOAT_EQ(c.smallestFuel, record.smallestFuelFraction);
        EXPECT_FLOAT_EQ(c.health, record.healthFraction);
        if (c.dropOne)
        {
            // The log has to name the id of the unit that is gone.
            EXPECT_TRUE(world.env.log.contains("Invalid unit " + std::to_string(ids.back())));
            EXPECT_TRUE(world.env.log.contains("SLFormation::getFAH(), Invalid unit " + std::to_string(ids.back())));
        }
    }
}

TEST(SLFormation, averagesOfNothingAreZeroAndNeverReady)
{
    struct Case
    {
        const char* what;
        bool withUnit;
    };
    const Case cases[] = {{"no units", false}, {"units without tanks", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& formation = world.formation();
        if (c.withUnit)
            formation.addUnit(world.unit("Ships.Cruiser"), false);
        formation.updateParams();
        float fuel = -1.0f;
        // Outputs the caller does not want may be null. The fuel fraction has to be 0 here
        // although the sum of the tanks is 0 too.
        formation.getFAH(&fuel, nullptr, nullptr);
        EXPECT_EQ(0.0f, fuel);
        EXPECT_FALSE(formation.isCombatReady());
        SLFormationFAH record;
        // The 7 shows who writes the total. With no units the record keeps it, so a caller that
        // reuses a record has to clear it; with one tankless unit it is overwritten by 0.
        record.totalFuel = 7.0f;
        formation.getFAH(record);
        EXPECT_EQ(c.withUnit ? 0.0f : 7.0f, record.totalFuel);
        EXPECT_EQ(0.0f, record.fuelFraction);
        // No men aboard: no mood to weigh, and no NaN.
        EXPECT_EQ(0.0f, record.mood);
    }
}

TEST(SLFormation, theRecordWeighsTheMoodByMenAndTakesTheLongestChanges)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    const std::int32_t many = world.unit("Ships.Cruiser");
    const std::int32_t few = world.unit("Ships.Cruiser");
    // Weighted by men, the mood is (30 * 0.8 + 10 * 0.4) / 40 = 0.7. A plain mean of the two ships
    // would give 0.6, so the unequal crews are what tells the two apart.
    world.get(many)->getMen().addMen(0, 0, 30, 0.8f);
    world.get(few)->getMen().addMen(0, 0, 10, 0.4f);
    // One ship alone is changing, and the record takes the longest time and not a sum or a mean.
    // The time for ammunition stays 0 because the two are kept apart.
    world.get(few)->setModificationChangeTime(90);
    formation.addUnit(many, false);
    formation.addUnit(few, false);
    formation.updateParams();
    SLFormationFAH record;
    formation.getFAH(record);
    EXPECT_NEAR(0.7f, record.mood, 1e-5f);
    EXPECT_EQ(90, record.longestUpgrade);
    EXPECT_EQ(0, record.longestAmmoChange);
}

TEST(SLFormation, theUnitsCommonStatus)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> statuses;
        std::string status;
    };
    // Units that agree give their own status. Loading, unloading and the combined status merge
    // into the combined one, whichever two of these the table pairs. A mixture outside this group,
    // or no units, gives IDS_NotDefined.
    const Case cases[] = {
        {"all alike", {"Rest", "Rest"}, "Rest"},
        {"loading beside unloading", {"IDS_FT_Loading", "IDS_FT_Unloading"}, "IDS_Status_Loading_Unloading"},
        {"loading and unloading beside the pair", {"IDS_FT_Loading", "IDS_Status_Loading_Unloading"},
         "IDS_Status_Loading_Unloading"},
        {"no status beside rest", {"IDS_FT_None", "Rest"}, "IDS_NotDefined"},
        {"no units", {}, "IDS_NotDefined"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& formation = world.formation();
        for (const std::string& status : c.statuses)
        {
            const std::int32_t id = world.unit("Ships.Cruiser");
            world.get(id)->setStatus(status);
            formation.addUnit(id, false);
        }
        formation.updateParams();
        std::set<std::string> keys;
        EXPECT_EQ(c.status, formation.getUnitsStatus(keys));
    }
}

TEST(SLFormation, setUnitsStatusSkipsBusyUnitsAndUnitsThatCannotDoIt)
{
    SLFormationTestWorld world;
    gaugeCruisers(world);
    SLFormation& formation = world.formation();
    // The men are what separates these ships from the untrained one below: without them a cruiser
    // cannot take up the training, even though the recruits' parameter allows it.
    const auto trainable = [&world]() {
        const std::int32_t id = world.unit("Ships.Cruiser");
        world.get(id)->getMen().addMen(0, 0, 10, 0.5f);
        return id;
    };
    const std::int32_t idle = trainable();
    const std::int32_t resting = trainable();
    world.get(resting)->setStatus("Rest");
    const std::int32_t refitting = trainable();
    world.get(refitting)->setProblem(ProblemModificationChange, true);
    const std::int32_t untrained = world.unit("Ships.Cruiser");
    for (std::int32_t id : {idle, resting, refitting, untrained})
        formation.addUnit(id, false);
    formation.updateParams();

    // With true, a unit that already has a status keeps it, so the resting ship stays at rest. The
    // refitting ship and the one without men are passed over too, and the idle one alone starts
    // training.
    formation.setUnitsStatus("IDS_ShootingTraining", true);
    EXPECT_EQ("IDS_ShootingTraining", world.get(idle)->getStatusKey());
    EXPECT_EQ("Rest", world.get(resting)->getStatusKey());
    EXPECT_NE("IDS_ShootingTraining", world.get(refitting)->getStatusKey());
    EXPECT_NE("IDS_ShootingTraining", world.get(untrained)->getStatusKey());

    // With false, the status a unit already has no longer protects it, and the resting ship is
    // moved to training.
    formation.setUnitsStatus("IDS_ShootingTraining", false);
    EXPECT_EQ("IDS_ShootingTraining", world.get(resting)->getStatusKey());
    formation.setUnitsStatus("", false);
    // The last call reaches all four, the refitting ship and the one without men included, so what
    // bars a unit from training does not bar it from being set back.
    for (std::int32_t id : {idle, resting, refitting, untrained})
        EXPECT_EQ("IDS_FT_None", world.get(id)->getStatusKey());
}

TEST(SLFormation, missingUnitsAreTheContentsLessWhatTheTreeHolds)
{
    SLFormationTestWorld world;
    // The contents are written for the type Division_usa, and the formation made below without
    // naming a type is measured against them.
    const ObjectAttributeRef contents = getChildObject(
        getChildObject(world.host.params, "FormationsContents", true), "Division_usa", true);
    writeChildValue<IntegerAttribute>(getChildObject(contents, "Cruiser", true), "Count", 2);
    writeChildValue<IntegerAttribute>(getChildObject(contents, "Tanker", true), "Count", 1);
    SLFormation& formation = world.formation();
    formation.addUnit(world.unit("Ships.Cruiser"), false);
    world.child(formation, {world.unit("Ships.Sub")});
    formation.updateParams();

    std::map<std::string, std::int32_t> missing;
    formation.getMissingUnits(missing);
    // Each number is the contents less the units held: cruisers 2 - 1 = 1, tankers 1 - 0 = 1, and
    // the submarine in the child 0 - 1 = -1, so a surplus is negative. The key is Submarine
    // although the model is Ships.Sub.
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Cruiser", 1}, {"Submarine", -1}, {"Tanker", 1}}), missing);

    // Here the map is added to and not emptied. Three formations make 1 + 3 * 2 = 7 cruisers and 3
    // * 1 = 3 tankers.
    std::map<std::string, std::int32_t> counts = {{"Cruiser", 1}};
    addFormationTemplateContents("Division_usa", 3, counts);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Cruiser", 7}, {"Tanker", 3}}), counts);
}

TEST(SLFormation, freeAirplanePlacesAreForShipsOnly)
{
    struct Case
    {
        const char* what;
        const char* type;
        const char* model;
        bool places;
    };
    // Each formation holds a single unit, so the answer depends on that unit alone. An air group
    // has no places to offer, even though its units are airplanes themselves.
    const Case cases[] = {
        {"a carrier with room", "Division_usa", "Ships.Carrier", true},
        {"a cruiser without a deck", "Division_usa", "Ships.Cruiser", false},
        {"an air group", "Fighter_Group", "Airplanes.Fighter", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& formation = world.formation(c.type);
        formation.addUnit(world.unit(c.model), false);
        formation.updateParams();
        EXPECT_EQ(c.places, formation.hasFreeAirplanePlaces());
    }
}
