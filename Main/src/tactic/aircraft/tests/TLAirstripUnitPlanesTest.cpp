/*
 * Checks how an airstrip takes in, lists, supplies, loses and gives up the aircraft based on it.
 * The strip's state under test is its records in ControlledUnits, the pointers cached by name in
 * PlaneUnits, the names waiting in CatapultUnits and the TakeOffQueue; the tests check that these
 * stay in step with each other and with the units the manager knows. What surrounds the strip,
 * such as the base's oil, the network role and the ground height, is set on the fixture's parking
 * member before the call under test. Many tests walk a table of cases within one fixture, so units
 * of earlier rows are still there and counts are taken as differences.
 */
#include "AirfieldParkingTestSupport.h"
#include "CargoHold.h"
#include "TestHouses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The log is searched for this text, so it has to match the wording of the logged error, or the
// expected counts are not reached.
const char* const WATER_ON_LAND = "Cannot add water basing units on ground airstrip";

class TLAirstripUnitPlanesTest : public AirfieldParkingFixture
{
protected:
    // Set in the constructor, so it is in place before any test of this class makes its first
    // aircraft.
    TLAirstripUnitPlanesTest() { parking.unitRoot = unitRoot; }

    // The parked records' aircraft, in name order.
    std::vector<TLUnit*> parked(const TLAirstripUnit& strip) const
    {
        std::vector<TLUnit*> out;
        // The first flag asks for the aircraft waiting for a catapult as well, the second empties
        // the list before filling it.
        strip.collectParkedPlanes(out, false, true);
        return out;
    }
    std::vector<std::string> namesOf(const std::vector<TLUnit*>& units) const
    {
        std::vector<std::string> names;
        for (const TLUnit* unit : units)
            names.push_back(unit->Name);
        return names;
    }
    // A seaplane or flying boat that comes down on the sea at (x, z), slow
    // and level enough to stay afloat.
    TLAirUnit& alight(const std::string& name, const std::string& type, float x, float z)
    {
        // The ground is put 40 below zero everywhere, which makes the spot open water. The setting
        // stays for the rest of the test.
        parking.ground = [](float, float) { return -40.0f; };
        TLAirUnit& made = typed(name, type, Ogre::Vector3(x, -0.5f, z));
        made.checkOnWaterLandAndShipIntersection();
        // Status 4 is what an aircraft afloat has here; without it the catapult tests below would
        // start from a wrong footing.
        EXPECT_EQ(4, made.LandingStatus) << name;
        return made;
    }
    // Starts at a health of 80, so that a loss written as 0 can be told from a record left alone.
    static ObjectAttributeRef strategicRecord()
    {
        const ObjectAttributeRef record = makeObjectAttribute("Record");
        writeChildValue<FloatAttribute>(record, "Health", 80.0);
        return record;
    }
    static double healthIn(const ObjectAttributeRef& record)
    {
        // The default of -1 keeps a missing value apart from both 0 and the starting 80.
        return readChildValue<FloatAttribute>(record, "Health", -1.0, false, "test");
    }
};
} // namespace

TEST_F(TLAirstripUnitPlanesTest, typesGivenToAnAirfieldAreMadeAndParkedAsItsKindAllows)
{
    struct Case
    {
        const char* name;
        bool catapult;
        bool occupied;
        std::map<std::string, std::int32_t> types;
        std::map<std::string, std::int32_t> typesAfter;
        std::vector<std::string> parkedTypes;
        int errors;
    };
    // The map is sorted by name, so F1M comes before OS2U and is the type a catapult keeps: five
    // F1M and two OS2U shrink to one F1M. A land airfield leaves the map as it was, even for the
    // seaplanes it refuses, and logs one error for the type, not one for each of the three
    // aircraft asked for.
    const Case cases[] = {
        {"a catapult keeps one of the first type", true, false, {{"F1M", 5}, {"OS2U", 2}}, {{"F1M", 1}}, {"F1M"}, 0},
        {"an occupied catapult takes none", true, true, {{"F1M", 2}}, {{"F1M", 2}}, {}, 0},
        {"a land airfield takes no seaplane", false, false, {{"OS2U", 3}}, {{"OS2U", 3}}, {}, 1},
        {"a land airfield takes the others", false, false, {{"F1M", 2}, {"OS2U", 3}}, {{"F1M", 2}, {"OS2U", 3}},
         {"F1M", "F1M"}, 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLAirstripUnit& strip = airfield("Field" + suffix, Ogre::Vector3(500, 10, 0), c.catapult);
        strip.AirStripType = c.catapult ? TLAirstripUnit::AS_CATAPULT : TLAirstripUnit::AS_LAND;
        // A parked resident in state 3 is what makes the catapult occupied; it is counted in
        // recordsBefore and must not be counted as new.
        if (c.occupied)
            hold(strip, typed("Resident" + suffix, "F1M", Ogre::Vector3(500, 10, 0)), 3);
        const std::size_t recordsBefore = strip.ControlledUnits.size();
        // Holds what earlier rows made too, so that the loop below can skip it and look only at
        // the aircraft of this row.
        const std::vector<TLUnit*> before = madeOnAirfields();
        const int errors = world.log.countContaining(WATER_ON_LAND);
        // A copy, because the call changes the map it is given and the table is const.
        std::map<std::string, std::int32_t> types = c.types;

        strip.addAirplanesToMe(types, -1);

        EXPECT_EQ(c.typesAfter, types);
        EXPECT_EQ(c.errors, world.log.countContaining(WATER_ON_LAND) - errors);
        const std::vector<TLUnit*> after = madeOnAirfields();
        EXPECT_EQ(before.size() + c.parkedTypes.size(), after.size());
        EXPECT_EQ(recordsBefore + c.parkedTypes.size(), strip.ControlledUnits.size());
        std::vector<std::string> parkedTypes;
        for (TLUnit* plane : after)
        {
            if (std::find(before.begin(), before.end(), plane) != before.end())
                continue;
            parkedTypes.push_back(plane->TemplateName);
            // Asserted first, because the at() calls below would throw on a missing record.
            ASSERT_EQ(1u, strip.ControlledUnits.count(plane->Name));
            EXPECT_EQ(3, strip.ControlledUnits.at(plane->Name)->UnitState);
            EXPECT_EQ(plane, strip.PlaneUnits.at(plane->Name));
            EXPECT_NE(0u, plane->Flags & TLUnit::UF_INACTIVE);
            // The strip was asked for player -1, and the aircraft end up with player 0.
            EXPECT_EQ(0, plane->getPlayerId());
            EXPECT_EQ(strip.getWorldPosition(), plane->getPosition());
            // A catapult's own aircraft stands on it in sight.
            EXPECT_EQ(c.catapult, plane->IsVisible);
        }
        EXPECT_EQ(c.parkedTypes, parkedTypes);
    }
}

TEST_F(TLAirstripUnitPlanesTest, aPlayerOtherThanTheTwoSidesIsTheFirstSideUnlessANetworkGameHasHim)
{
    struct Case
    {
        bool netClient;
        std::int32_t asked;
        std::int32_t owner;
        int errors;
    };
    // The columns are network client, player asked for, player expected and errors. Player 5 falls
    // back to 0 with one error, but keeps his aircraft without an error when the game is a network
    // client's; -1 becomes 0 silently.
    const Case cases[] = {{false, 5, 0, 1}, {true, 5, 5, 0}, {false, 1, 1, 0}, {false, -1, 0, 0}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        parking.netClient = c.netClient;
        TLAirstripUnit& strip = airfield("Owned" + std::to_string(index++), Ogre::Vector3::ZERO);
        strip.AirStripType = TLAirstripUnit::AS_LAND;
        const int errors = world.log.countContaining("PlayerID not 0 or 1");
        // Two rows after the first expect player 0 or 1 again, so the nodes are counted anew for
        // each row and only the growth by one is checked.
        const std::size_t nodes = parking.records[c.owner].aiRoots.size();
        std::map<std::string, std::int32_t> types{{"F1M", 2}};

        strip.addAirplanesToMe(types, c.asked);

        EXPECT_EQ(c.errors, world.log.countContaining("PlayerID not 0 or 1") - errors);
        const std::vector<TLUnit*> planes = parked(strip);
        ASSERT_EQ(2u, planes.size());
        for (const TLUnit* plane : planes)
            EXPECT_EQ(c.owner, plane->getPlayerId());
        // Both hang under one new node of the owner's AI record.
        ASSERT_EQ(nodes + 1, parking.records[c.owner].aiRoots.size());
        EXPECT_EQ(2u, parking.records[c.owner].aiRoots.back()->getChildren().size());
    }
}

TEST_F(TLAirstripUnitPlanesTest, anOccupiedCatapultHidesAnAircraftAsWaitingAndListsItOnlyWhenAskedFor)
{
    TLAirstripUnit& catapult = airfield("Catapult", Ogre::Vector3(0, 5, 0), true);
    TLAirUnit& first = typed("First", "OS2U", Ogre::Vector3(100, 50, 0));
    TLAirUnit& second = typed("Second", "OS2U", Ogre::Vector3(200, 50, 0));
    // A player other than the airfield's, so that the check for player 0 below proves that the
    // aircraft changed hands.
    first.PlayerID = 3;

    catapult.addAirplane(&first);
    catapult.addAirplane(&second);
    // A null aircraft must be ignored: the checks below find neither a record nor a waiting name
    // for it.
    catapult.addAirplane(nullptr);

    EXPECT_EQ(1u, catapult.ControlledUnits.count(first.Name));
    EXPECT_EQ(0u, catapult.ControlledUnits.count(second.Name));
    // The second aircraft is kept by name only. It has no record until the catapult is free, so
    // code that walks ControlledUnits alone does not see it.
    EXPECT_EQ(std::vector<std::string>{second.Name}, catapult.CatapultUnits);
    EXPECT_TRUE(first.IsVisible);
    EXPECT_FALSE(second.IsVisible);
    EXPECT_NE(0u, second.Flags & TLUnit::UF_INACTIVE);
    EXPECT_EQ(0, first.getPlayerId());
    EXPECT_EQ(catapult.getWorldPosition(), second.getPosition());

    std::vector<TLUnit*> listed;
    catapult.collectParkedPlanes(listed, false, true);
    EXPECT_EQ(std::vector<std::string>{first.Name}, namesOf(listed));
    // The list is not emptied this time, so First from the call before stays in front and comes in
    // a second time, followed by the waiting Second.
    catapult.collectParkedPlanes(listed, true, false);
    EXPECT_EQ((std::vector<std::string>{first.Name, first.Name, second.Name}), namesOf(listed));
    catapult.collectParkedPlanes(listed, true, true);
    EXPECT_EQ((std::vector<std::string>{first.Name, second.Name}), namesOf(listed));

    // A record or a waiting name whose aircraft has gone lists nothing.
    manager->remove(second.Name);
    catapult.collectParkedPlanes(listed, true, true);
    EXPECT_EQ(std::vector<std::string>{first.Name}, namesOf(listed));
}

TEST_F(TLAirstripUnitPlanesTest, forgettingAnAircraftTakesItsRecordOnlyWhenAsked)
{
    TLAirstripUnit& strip = airfield("Forgetful", Ogre::Vector3::ZERO);
    TLAirUnit& kept = typed("Kept", "F1M", Ogre::Vector3::ZERO);
    TLAirUnit& dropped = typed("Dropped", "F1M", Ogre::Vector3::ZERO);
    TLAirUnit& vanished = typed("Vanished", "F1M", Ogre::Vector3::ZERO);
    hold(strip, kept, 3);
    hold(strip, dropped, 3);
    hold(strip, vanished, 0);

    // With false only the cached pointer goes and the record stays; with true, in the next call,
    // the record goes too.
    strip.removePlane(&kept, false);
    strip.removePlane(&dropped, true);
    // The unit leaves the manager before the strip is told, so the strip has to clean up from the
    // name alone, without an aircraft to look up.
    manager->remove(vanished.Name);
    strip.removePlaneByName(vanished.Name);

    EXPECT_EQ(1u, strip.ControlledUnits.count(kept.Name));
    EXPECT_EQ(0u, strip.PlaneUnits.count(kept.Name));
    EXPECT_EQ(0u, strip.ControlledUnits.count(dropped.Name));
    // Also the cached pointer of an aircraft already gone goes.
    EXPECT_EQ(0u, strip.ControlledUnits.count(vanished.Name));
    EXPECT_EQ(0u, strip.PlaneUnits.count(vanished.Name));
}

TEST_F(TLAirstripUnitPlanesTest, aParkedAircraftIsRefuelledAsFarAsTheShipOrTheBaseGivesFuel)
{
    struct Case
    {
        const char* name;
        bool onShip;
        float shipFuel;
        float shipTank;
        // No value means that there is no base battle, which is not the same as a base with no oil
        // left.
        std::optional<float> baseOil;
        float planeFuelAfter;
        float shipFuelAfter;
    };
    const float full = FULL_TANK;
    // The aircraft holds 20 % of its 1000: it needs 800.
    const Case cases[] = {
        {"a carrier low on fuel is not asked", true, 0.05f, 10000.0f, std::nullopt, 1.0f, 0.05f},
        {"a carrier short of the need gives nothing", true, 0.5f, 1000.0f, std::nullopt, 0.2f, 0.5f},
        {"a carrier with enough gives the need", true, 0.5f, 10000.0f, std::nullopt, 1.0f, 0.42f},
        {"a land airfield outside a base battle fills it", false, 0.0f, 0.0f, std::nullopt, 1.0f, 0.0f},
        {"a base gives what oil it holds", false, 0.0f, 0.0f, 300.0f, 0.5f, 0.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        parking.baseOil = c.baseOil;
        TLAirstripUnit* strip = nullptr;
        TLShip* carrier = nullptr;
        if (c.onShip)
        {
            carrier = &ship("Carrier" + suffix, "Avianosec", Ogre::Vector3(0, 0, 3000));
            carrier->MaxFuel = c.shipTank;
            carrier->FuelPercent = c.shipFuel;
            strip = &mounted(*carrier, "Deck" + suffix, false);
        }
        else
            strip = &airfield("Land" + suffix, Ogre::Vector3(0, 10, 0));
        strip->AirStripType = TLAirstripUnit::AS_LAND;
        TLAirUnit& plane = typed("Thirsty" + suffix, "F1M", Ogre::Vector3::ZERO);
        // The numbers in the table hold only for a tank of 1000, so a changed tank size stops the
        // test here.
        ASSERT_FLOAT_EQ(full, plane.MaxFuel);
        plane.FuelPercent = 0.2f;

        strip->refuelAndRearm(plane);

        EXPECT_NEAR(c.planeFuelAfter, plane.FuelPercent, 1e-5f);
        if (carrier != nullptr)
        {
            EXPECT_NEAR(c.shipFuelAfter, carrier->FuelPercent, 1e-5f);
        }
        if (c.baseOil)
        {
            // Holds because the one row with base oil has less than the 800 needed, so the base is
            // drained. A row with more oil would need its own expected remainder.
            EXPECT_FLOAT_EQ(0.0f, *parking.baseOil);
        }
    }
}

// What an aircraft parked there is re-armed from in a campaign's battle: a
// field of its own or the water takes the base's dry store, a deck or a
// catapult its ship's hold.
TEST_F(TLAirstripUnitPlanesTest, anAirfieldRearmsFromTheBasesStoreOrFromItsShipsHold)
{
    CargoHold baseStore(CargoHold::DRY, -1.0f);
    // The fixture gets a plain pointer to a local object, so the store must outlive its use; the
    // pointer is cleared again before the test ends.
    parking.baseDryStore = &baseStore;
    struct Case
    {
        const char* name;
        bool onShip;
        std::int32_t kind;
        bool fromBase;
    };
    const Case cases[] = {
        {"a land airfield of its own", false, TLAirstripUnit::AS_LAND, true},
        {"the water", false, TLAirstripUnit::AS_WATER, true},
        {"a carrier's deck", true, TLAirstripUnit::AS_LAND, false},
        {"a cruiser's catapult", true, TLAirstripUnit::AS_CATAPULT, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLShip* carrier = c.onShip ? &ship("Carrier" + suffix, "Avianosec", Ogre::Vector3(0, 0, 3000)) : nullptr;
        TLAirstripUnit& strip = carrier != nullptr ? mounted(*carrier, "Deck" + suffix, false)
                                                   : airfield("Field" + suffix, Ogre::Vector3(0, 10, 0));
        strip.AirStripType = c.kind;
        // The carrier is only followed when the base is not the source, so a row with fromBase
        // false must also have onShip true, or this would go through a null pointer.
        CargoHold* expected = c.fromBase ? &baseStore : carrier->getAmmo()->getCargoStore();
        ASSERT_NE(nullptr, expected);
        EXPECT_EQ(expected, strip.rearmingStore());
    }
    // A base battle without its base's store: nothing to draw on.
    parking.baseDryStore = nullptr;
    TLAirstripUnit& bare = airfield("Bare", Ogre::Vector3(0, 10, 0));
    bare.AirStripType = TLAirstripUnit::AS_LAND;
    EXPECT_EQ(nullptr, bare.rearmingStore());
}

TEST_F(TLAirstripUnitPlanesTest, aLostHangarTakesItsShareOfTheParkedAircraftInNameOrder)
{
    TestHouses houses(*manager);
    houses.addPrototype("test_hangar", "Hangar");
    TLAirstripUnit& strip = airfield("Island", Ogre::Vector3(0, 10, 0));
    std::vector<TLStaticObject*> hangars;
    for (int i = 0; i < 4; ++i)
    {
        hangars.push_back(&houses.place(Ogre::Vector3(100.0f * i, 10, 300), "test_hangar"));
        // The link is made by the two names, and it is what makes a hangar count for this
        // airfield.
        manager->addLink(hangars.back()->getObjectName(), strip.Name);
    }
    // A house that is no hangar counts for nothing.
    manager->addLink(houses.place(Ogre::Vector3(0, 10, -300)).getObjectName(), strip.Name);
    // Ten aircraft of which the odd ones fly and the even ones are parked,
    // and the last two parked as well: six parked.
    std::vector<TLAirUnit*> planes;
    // The names end in a single digit, so name order and number order agree. An eleventh aircraft,
    // Based10, would sort before Based2 and upset the expected losses.
    for (int i = 0; i < 10; ++i)
    {
        planes.push_back(&typed("Based" + std::to_string(i), "F1M", Ogre::Vector3(0, 10, 0)));
        hold(strip, *planes.back(), (i % 2 == 0 || i >= 8) ? 3 : 0);
    }

    // Damage far beyond what the building can take, so that one call destroys it and sets off the
    // loss of aircraft.
    hangars[1]->applyDamage(1e9f);

    // 10 ÷ 4 = 2: the first two parked by name, the destroyed hangar still
    // counted by its own links.
    std::vector<std::string> dead;
    for (const TLAirUnit* plane : planes)
        if (plane->isDead())
            dead.push_back(plane->Name);
    // The share comes from all ten records, flying ones included: the six parked ones alone would
    // give 6 ÷ 4 = 1 and only Based0 would be lost. Based1 is passed over because it is in the
    // air.
    EXPECT_EQ((std::vector<std::string>{planes[0]->Name, planes[2]->Name}), dead);
    EXPECT_EQ(3, strip.CountHangars);
}

TEST_F(TLAirstripUnitPlanesTest, withoutHangarsLinkedALostBuildingChangesNothing)
{
    TestHouses houses(*manager);
    houses.addPrototype("test_hangar", "Hangar");
    TLAirstripUnit& strip = airfield("Bare", Ogre::Vector3(0, 10, 0));
    TLAirUnit& plane = typed("Sheltered", "F1M", Ogre::Vector3(0, 10, 0));
    hold(strip, plane, 3);
    TLStaticObject& house = houses.place(Ogre::Vector3(0, 10, 300));
    manager->addLink(house.getObjectName(), strip.Name);
    // An unlinked hangar elsewhere.
    houses.place(Ogre::Vector3(200, 10, 300), "test_hangar");

    house.applyDamage(1e9f);
    // Called directly as well, since with no hangar linked there is no number to divide the
    // aircraft by, and the call must still leave them alone.
    strip.deadHangar();

    EXPECT_FALSE(plane.isDead());
    EXPECT_EQ(0, strip.CountHangars);
}

TEST_F(TLAirstripUnitPlanesTest, aSeaplaneOnTheWaterInsideTheCatapultCircleIsLiftedInAtTheFiftyFirstUpdate)
{
    TLShip& cruiser = ship("Cruiser", "Cruiser", Ogre::Vector3(0, 0, 2000), 100.0f);
    TLAirstripUnit& catapult = mounted(cruiser, "CruiserCatapult", true);

    // A flying boat only ever goes to water airfields.
    alight("Boat", "PBY", 50, 2000);
    EXPECT_TRUE(catapult.PlaneToAdd.empty());
    // Outside the circle of 100 + 200 around the cruiser.
    alight("Far", "OS2U", 0, 2350);
    EXPECT_TRUE(catapult.PlaneToAdd.empty());

    // Lies about 180 from the cruiser, the root of 150² + 100², and so inside the circle of 300.
    TLAirUnit& seaplane = alight("Floatplane", "OS2U", 150, 2100);
    EXPECT_EQ(seaplane.Name, catapult.PlaneToAdd);
    EXPECT_EQ(50, catapult.CadrsToAdd);
    // Another one while the first still floats there is turned away.
    alight("Second", "OS2U", -150, 2100);
    EXPECT_EQ(seaplane.Name, catapult.PlaneToAdd);

    // Copied now, because the lifting replaces the unit: after the last update below, the seaplane
    // reference must no longer be used.
    const std::string name = seaplane.Name;
    // The counter starts at 50 and these updates only use it up. The floating aircraft must still
    // be there and the catapult empty until one more update.
    for (int update = 1; update <= 50; ++update)
        catapult.update();
    EXPECT_NE(nullptr, manager->getUnit(name).get());
    EXPECT_TRUE(catapult.ControlledUnits.empty());

    catapult.update();

    EXPECT_EQ(nullptr, manager->getUnit(name).get());
    ASSERT_EQ(1u, catapult.ControlledUnits.size());
    // The aircraft on the catapult is a new unit of the same type under another name, so it is
    // found through the only record and not through the old name.
    const TLAirstripPlaneRecord& record = *catapult.ControlledUnits.begin()->second;
    EXPECT_EQ(3, record.UnitState);
    const TLUnitRef lifted = manager->getUnit(record.Name);
    ASSERT_NE(nullptr, lifted.get());
    EXPECT_EQ("OS2U", lifted->TemplateName);
    EXPECT_EQ(-1, catapult.CadrsToAdd);
    EXPECT_TRUE(catapult.PlaneToAdd.empty());

    // The catapult is busy now: the next one is not taken.
    TLAirUnit& late = alight("Late", "OS2U", 100, 1900);
    EXPECT_TRUE(catapult.PlaneToAdd.empty());
    EXPECT_EQ(4, late.LandingStatus);
}

TEST_F(TLAirstripUnitPlanesTest, anAirfieldThatDiesTakesWhatIsParkedOrQueuedAndLetsTheLandingOnesFlyOn)
{
    TLAirstripUnit& strip = airfield("Doomed", Ogre::Vector3(0, 10, 0));
    strip.AirStripType = TLAirstripUnit::AS_LAND;
    TLAirUnit& parkedPlane = typed("Parked", "F1M", Ogre::Vector3(0, 10, 0));
    TLAirUnit& queued = typed("Queued", "F1M", Ogre::Vector3(0, 10, 0));
    TLAirUnit& rolling = typed("Rolling", "F1M", Ogre::Vector3(-50, 10, 0));
    TLAirUnit& leaving = typed("Leaving", "F1M", Ogre::Vector3(400, 200, 0));
    parkedPlane.StrategicRecord = strategicRecord();
    // These three start out inactive and not selectable. For the rolling one this makes it visible
    // that the dying airfield sets it free again.
    for (TLAirUnit* plane : {&parkedPlane, &queued, &rolling})
    {
        plane->setFlags(TLUnit::UF_INACTIVE);
        plane->Flags &= ~TLUnit::UF_SELECTABLE;
    }
    hold(strip, parkedPlane, 3);
    hold(strip, queued, 4);
    // A queued aircraft needs both its record in state 4 and its name in the queue.
    strip.TakeOffQueue.push_back(queued.Name);
    hold(strip, rolling, 2);
    hold(strip, leaving, 0);
    // Remembered because an aircraft already in the air, in state 0, must come through with its
    // flags unchanged.
    const std::uint32_t leavingFlags = leaving.Flags;
    const std::int32_t lossesBefore = manager->PlayerLosses["Air"];

    strip.makeMeDead(false, "test", -1, 0);

    EXPECT_TRUE(strip.isDead());
    for (const TLAirUnit* plane : {&parkedPlane, &queued})
    {
        SCOPED_TRACE(plane->Name);
        EXPECT_TRUE(plane->isDead());
        EXPECT_FALSE(plane->IsVisible);
        EXPECT_NE(0u, plane->Flags & TLUnit::UF_REMOVE);
    }
    // Parked and Queued count as losses; Rolling and Leaving do not.
    EXPECT_EQ(lossesBefore + 2, manager->PlayerLosses["Air"]);
    EXPECT_EQ(0.0, healthIn(parkedPlane.StrategicRecord));
    EXPECT_FALSE(rolling.isDead());
    EXPECT_EQ(0u, rolling.Flags & TLUnit::UF_INACTIVE);
    EXPECT_NE(0u, rolling.Flags & TLUnit::UF_SELECTABLE);
    const auto& active = manager->getActiveUnits();
    EXPECT_NE(active.end(), std::find(active.begin(), active.end(), &rolling));
    EXPECT_FALSE(leaving.isDead());
    EXPECT_EQ(leavingFlags, leaving.Flags);
    EXPECT_TRUE(strip.ControlledUnits.empty());
    EXPECT_TRUE(strip.PlaneUnits.empty());
    EXPECT_TRUE(strip.TakeOffQueue.empty());
    // The rings are dropped with the records, so nothing is left for an aircraft to fly down
    // through.
    EXPECT_TRUE(strip.LandingRings.empty());
}

TEST_F(TLAirstripUnitPlanesTest, aCatapultTakenOutOfTheBattleTakesItsParkedAndWaitingAircraftAlong)
{
    {
        TLAirstripUnit& catapult = airfield("Removed", Ogre::Vector3(0, 5, 0), true);
        catapult.AirStripType = TLAirstripUnit::AS_CATAPULT;
        TLAirUnit& aboard = typed("Aboard", "OS2U", Ogre::Vector3::ZERO);
        TLAirUnit& waiting = typed("Waiting", "OS2U", Ogre::Vector3::ZERO);
        TLAirUnit& flying = typed("Flying", "OS2U", Ogre::Vector3(0, 300, 0));
        aboard.StrategicRecord = strategicRecord();
        waiting.StrategicRecord = strategicRecord();
        // The order matters: the first one added takes the catapult, the second has to wait and is
        // held by name only.
        catapult.addAirplane(&aboard);
        catapult.addAirplane(&waiting);
        hold(catapult, flying, 0);
        // The records and names are copied out first, because the units they belong to are gone
        // after the removal.
        const ObjectAttributeRef aboardRecord = aboard.StrategicRecord;
        const ObjectAttributeRef waitingRecord = waiting.StrategicRecord;
        const std::string names[] = {aboard.Name, waiting.Name, flying.Name};

        manager->remove(catapult.Name);
        // One step is run after the removal, before the manager is asked who is left.
        manager->update(0.03f);

        EXPECT_EQ(nullptr, manager->getUnit("Removed").get());
        EXPECT_EQ(nullptr, manager->getUnit(names[0]).get());
        EXPECT_EQ(nullptr, manager->getUnit(names[1]).get());
        // An aircraft in state 0 is in the air and does not share the fate of its catapult.
        EXPECT_NE(nullptr, manager->getUnit(names[2]).get());
        EXPECT_EQ(0.0, healthIn(waitingRecord));
        // Only the waiting aircraft's record is set to zero here; the one on the catapult keeps
        // its 80.
        EXPECT_EQ(80.0, healthIn(aboardRecord));
    }
}
