/*
 * Checks the numbers an aircraft unit takes from its constructor, its class icon, its type entry
 * and its flight data, and the answers it works out from them. The tests register a template
 * first, write any type-entry values next and only then build the aircraft, because the values are
 * read while the unit is being set up. Flight data is attached afterwards, and the speed getters,
 * the rack variant and the fuel maximum then draw on it. Tables of cases put the ordinary values
 * beside the fallbacks and the limits.
 */
#include "AircraftTestSupport.h"
#include "QMCC.h"
#include "TLAISupervisor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
class TLAirUnitTest : public AircraftFixture
{
};
} // namespace

TEST_F(TLAirUnitTest, constructionSetsTheAircraftsRangesAndDefaults)
{
    defineAircraft("ct_plane");
    TLAirUnit& plane = makeOwner<TLAirUnit>("p", "ct_plane", TLUnit::UF_UPDATEABLE);
    // Built straight from the constructor with no flags passed, so the plane flag and the numbers
    // below must come from the constructor itself and not from a type entry.
    const TLAirUnit fresh("ct_fresh", makeObjectAttribute("ct_plane"), unitRoot);
    EXPECT_NE(0u, fresh.Flags & TLUnit::UF_IS_PLANE);
    EXPECT_FALSE(plane.isShip());
    EXPECT_TRUE(plane.isMovable());
    EXPECT_FLOAT_EQ(3000.0f, fresh.EnemyVisibilityRange);
    EXPECT_FLOAT_EQ(600.0f, fresh.EnemySubmarinesVisibilityRange);
    // This range is held squared, unlike the two above it: a range of 7000 is stored as
    // 49,000,000.
    EXPECT_FLOAT_EQ(7000.0f * 7000.0f, fresh.VisibilityRangeSq);
    EXPECT_FLOAT_EQ(200.0f, fresh.CrSpeed);
    EXPECT_FLOAT_EQ(100.0f, fresh.MaxFuel);
    EXPECT_FLOAT_EQ(12.0f, fresh.EPR);
    EXPECT_FLOAT_EQ(0.2f, fresh.DFuel);
    // What the flight commands and the action panel read before any order.
    EXPECT_FALSE(fresh.IsKamikadzeEnabled);
    EXPECT_TRUE(fresh.IsAutolandingEnabled);
    EXPECT_FALSE(fresh.IsCheckingHeight);
    EXPECT_FLOAT_EQ(300.0f, fresh.FlyingHeightMin);
    EXPECT_FLOAT_EQ(800.0f, fresh.FlyingHeightMax);
}

TEST_F(TLAirUnitTest, classSetsAltitudeBandDistanceAndPriorities)
{
    struct Case
    {
        const char* icon;
        float low;
        float high;
        std::int32_t activity;
        std::int32_t distance;
        std::array<std::uint8_t, 8> priorities;
    };
    // Each row is one class icon. Fighter alone has distance type 3, and Scout alone has activity
    // type 2. The altitude band is a pair of low and high limits that must both follow the icon.
    const Case cases[] = {
        {"Fighter", 300.0f, 800.0f, 3, 3, {6, 7, 5, 1, 1, 1, 1, 1}},
        {"Pikir", 500.0f, 700.0f, 3, 1, {1, 1, 1, 7, 5, 1, 1, 6}},
        {"TorpedoBomber", 200.0f, 300.0f, 3, 1, {1, 1, 1, 7, 5, 1, 1, 6}},
        {"Bomber", 1200.0f, 1500.0f, 3, 1, {1, 1, 1, 7, 5, 1, 1, 6}},
        {"Scout", 1200.0f, 1500.0f, 2, 1, {1, 1, 1, 1, 1, 1, 5, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        defineAircraft(std::string("cb_") + c.icon, c.icon);
        const TLAirUnit& plane = addAircraft("p", std::string("cb_") + c.icon);
        EXPECT_FLOAT_EQ(c.low, plane.FlyingHeightMin);
        EXPECT_FLOAT_EQ(c.high, plane.FlyingHeightMax);
        EXPECT_EQ(c.activity, plane.ActivityType);
        EXPECT_EQ(c.distance, plane.DistanceType);
        // getPriorityTargets writes through a bare pointer, so the caller has to supply the room.
        // The array starts zeroed because no row expects a 0: a slot left unwritten would fail the
        // comparison.
        std::array<std::uint8_t, 8> priorities{};
        plane.getPriorityTargets(priorities.data());
        EXPECT_EQ(c.priorities, priorities);
    }
}

TEST_F(TLAirUnitTest, readsSpeedsWeightsAndFuelOfItsTypeEntry)
{
    defineAircraft("rp_plane");
    airParam("rp_plane", "Vitality", 60);
    airParam("rp_plane", "EPR", 7);
    airParam("rp_plane", "MaxSpeed", 360);
    airParam("rp_plane", "MinSpeed", 144);
    airParam("rp_plane", "Weight", 2);
    airParam("rp_plane", "MaxWeight", 4);
    airParam("rp_plane", "Fuel", 0.4);
    const TLAirUnit& plane = addAircraft("p", "rp_plane");
    // The entry's speeds are divided by 3.6, as from km/h to m/s: 360 becomes 100 and 144 becomes
    // 40. CrSpeed ends equal to the maximum instead of the constructor's 200.
    EXPECT_FLOAT_EQ(100.0f, plane.MaxSpeed);
    EXPECT_FLOAT_EQ(100.0f, plane.CrSpeed);
    EXPECT_FLOAT_EQ(40.0f, plane.MinSpeed);
    // Weights are multiplied by 1000, and AvWeight is the middle of the two: (2000 + 4000) / 2 =
    // 3000.
    EXPECT_FLOAT_EQ(2000.0f, plane.MinWeight);
    EXPECT_FLOAT_EQ(4000.0f, plane.MaxWeight);
    EXPECT_FLOAT_EQ(3000.0f, plane.AvWeight);
    EXPECT_FLOAT_EQ(0.4f, plane.MaxFuel);
    EXPECT_FLOAT_EQ(7.0f, plane.EPR);
    // The entry's EPR has to show in the template's shared information as well as in the unit.
    EXPECT_FLOAT_EQ(7.0f, TLUnitManager::getTemplateInfo("rp_plane")->EPR);
    EXPECT_FLOAT_EQ(60.0f, plane.getMaxHealth());
    EXPECT_FLOAT_EQ(60.0f, plane.getHealth());
    EXPECT_EQ(0, world.log.countContaining("TLAirUnit::loadClassParams"));
}

TEST_F(TLAirUnitTest, basingTextChoosesTheBasing)
{
    struct Case
    {
        const char* text;
        std::int32_t basing;
    };
    // The last two rows are the fallback. An unknown text gives 3, the same as "Land", and so does
    // "carrier", because the match is case-sensitive.
    const Case cases[] = {{"Land", 3}, {"Carrier", 2}, {"FlyBoat", 4}, {"ShipWater", 1}, {"Moon", 3}, {"carrier", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string name = std::string("bs_") + c.text;
        defineAircraft(name);
        airText(name, "Basing", c.text);
        airParam(name, "Vitality", 50);
        EXPECT_EQ(c.basing, addAircraft("p", name).Basing);
    }
}

TEST_F(TLAirUnitTest, missingVitalityGivesAHundredAndEveryPartTheMaximum)
{
    struct Case
    {
        const char* templateName;
        bool entry;
        bool vitality;
        float health;
        float epr;
        int warnings;
    };
    // The warning is due when vitality is missing, whether the key or the whole entry is absent,
    // and health is then 100. "O11" gets the same 100 but must stay silent.
    const Case cases[] = {
        // An entry without "EPR" takes the template information's.
        {"mv_listed", true, true, 60.0f, 0.0f, 0},
        {"mv_no_key", true, false, 100.0f, 0.0f, 1},
        {"mv_no_entry", false, false, 100.0f, 12.0f, 1},
        // The piloted bombs have no entry of their own by design.
        {"O11", false, false, 100.0f, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        defineAircraft(c.templateName);
        // Writing a key is what makes the type entry exist. Weight does that without supplying
        // vitality, which separates "mv_no_key" from "mv_no_entry".
        if (c.entry)
            airParam(c.templateName, "Weight", 2);
        if (c.vitality)
            airParam(c.templateName, "Vitality", 60);
        TLAirUnit& plane = makeOwner<TLAirUnit>("p", c.templateName, TLUnit::UF_IS_PLANE);
        // The parts must be in place before loadClassParams runs, since that call hands them their
        // health. Wing hangs under Body to show that nested parts are reached too.
        plane.addComponent(new AircraftPlainPart("Body"));
        plane.getComponent("Body")->addSubComponent(new AircraftPlainPart("Wing"));
        // The log may already hold the same message, so it is counted before and after the load
        // and only the difference is checked.
        const int before = world.log.countContaining("'" + std::string(c.templateName) + "' has no vitality");
        plane.loadClassParams();
        EXPECT_FLOAT_EQ(c.health, plane.getMaxHealth());
        EXPECT_FLOAT_EQ(c.health, plane.getHealth());
        EXPECT_FLOAT_EQ(c.health, static_cast<float>(plane.getComponent("Body")->mHealth));
        EXPECT_FLOAT_EQ(c.health, static_cast<float>(plane.getComponent("Wing")->mHealth));
        EXPECT_FLOAT_EQ(c.epr, plane.EPR);
        EXPECT_EQ(c.warnings,
                  world.log.countContaining("'" + std::string(c.templateName) + "' has no vitality") - before);
    }
}

TEST_F(TLAirUnitTest, fuelConsumptionComesFromTheDefaultModification)
{
    const ObjectAttributeRef tree = makeObjectAttribute("OEModifications");
    // The path is Airplanes, then the aircraft's template name, then Prototype. Passing true
    // creates each missing level, as the tree starts empty.
    const ObjectAttributeRef prototype =
        getChildObject(getChildObject(getChildObject(tree, "Airplanes", true), "fc_listed", true), "Prototype", true);
    prototype->createChild(ATTR_FLOAT, "FuelConsumption")->fromString("0.35");
    prototype->createChild(ATTR_FLOAT, "Armour")->fromString("3");
    provider.resources["OEModifications.xml"] = QMCC::saveTreeToText(tree);
    // The reset has to come after the resource is stored and before the aircraft are built, so
    // that the defaults they load are read from this tree.
    TLAISupervisor::resetDefaultModifications();
    defineAircraft("fc_listed");
    defineAircraft("fc_unlisted");
    const TLAirUnit& listed = addAircraft("p", "fc_listed");
    const TLAirUnit& unlisted = addAircraft("q", "fc_unlisted");
    // Reset again so that this test's table is not kept for later tests. Both aircraft have
    // already taken their values.
    TLAISupervisor::resetDefaultModifications();
    EXPECT_FLOAT_EQ(0.35f, listed.DFuel);
    EXPECT_FLOAT_EQ(3.0f, listed.getArmour());
    // An aircraft the table does not list keeps the constructor's 0.2 and has no armour.
    EXPECT_FLOAT_EQ(0.2f, unlisted.DFuel);
    EXPECT_FLOAT_EQ(0.0f, unlisted.getArmour());
}

TEST_F(TLAirUnitTest, fireChanceFallsWithFuelProtectionAndStopsGrowingAtTenHits)
{
    struct Case
    {
        std::int32_t hits;
        float protection;
        float chance;
    };
    // Each hit adds 0.025, so 4 hits give 0.1 and 10 give 0.25; 30 hits still give 0.25. A
    // protection of 10 halves the chance of one hit to 0.0125.
    const Case cases[] = {{1, 0.0f, 0.025f}, {4, 0.0f, 0.1f}, {10, 0.0f, 0.25f}, {30, 0.0f, 0.25f}, {1, 10.0f, 0.0125f}};
    defineAircraft("fp_plane");
    TLAirUnit& plane = addAircraft("p", "fp_plane");
    // Guns firing at it know it only as a unit.
    const TLUnit& target = plane;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hits);
        plane.setFuelProtect(c.protection);
        EXPECT_FLOAT_EQ(c.chance, target.getFireChance(c.hits));
    }
}

TEST_F(TLAirUnitTest, targetPositionIsThePlayersPointOnlyWhenThePlayerMovedIt)
{
    defineAircraft("tp_plane");
    TLAirUnit& plane = addAircraft("p", "tp_plane");
    plane.PointAttack = Ogre::Vector3(5, 6, 7);
    plane.TargetPos = Ogre::Vector3(100, 500, 100);
    // TargetPos is already set here, but without IsUserTarget it is ignored in favour of the
    // attack point.
    EXPECT_EQ(Ogre::Vector3(5, 6, 7), plane.getTargetPosition());
    plane.IsUserTarget = true;
    EXPECT_EQ(Ogre::Vector3(100, 500, 100), plane.getTargetPosition());
    // A zero TargetPos counts as not set even while IsUserTarget holds, so the answer falls back
    // to the attack point. Both conditions are needed.
    plane.TargetPos = Ogre::Vector3::ZERO;
    EXPECT_EQ(Ogre::Vector3(5, 6, 7), plane.getTargetPosition());
}

TEST_F(TLAirUnitTest, strikeWeaponByAmmunitionOrClass)
{
    struct Case
    {
        const char* icon;
        bool loaded;
        bool strike;
    };
    // Bomber and Pikir qualify by class even when empty. Fighter and Scout do not, but a single
    // bomb aboard makes a Fighter qualify.
    const Case cases[] = {{"Fighter", false, false}, {"Scout", false, false}, {"Bomber", false, true},
                          {"Pikir", false, true},    {"Fighter", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.icon) + (c.loaded ? " loaded" : ""));
        // The suffix gives the loaded Fighter a template name apart from the empty one.
        const std::string name = std::string("sw_") + c.icon + (c.loaded ? "_l" : "");
        defineAircraft(name, c.icon);
        TLAirUnit& plane = addAircraft("p", name);
        if (c.loaded)
            plane.getAmmo()->availableBombs["sw_bomb"] = 1;
        EXPECT_EQ(c.strike, plane.hasStrikeWeapon());
    }
}

TEST_F(TLAirUnitTest, stopMakesItLoiterWhereItIs)
{
    defineAircraft("st_plane");
    TLAirUnit& plane = addAircraft("p", "st_plane");
    plane.setPosition(Ogre::Vector3(40, 900, -70));
    // Cleared first, so that the true value below can only come from stop().
    plane.WaitHereFlag = false;
    plane.stop();
    EXPECT_EQ(Ogre::Vector3(40, 900, -70), plane.WaitHere);
    EXPECT_TRUE(plane.WaitHereFlag);
}

TEST_F(TLAirUnitTest, maximumFuelIsTheTypesFuelPlusTheDropTanks)
{
    defineAircraft("mf_plane");
    airParam("mf_plane", "Fuel", 0.4);
    TLAirUnit& plane = addAircraft("p", "mf_plane");
    giveFlightData(plane).extraFuel = 0.3f;
    plane.updateMaxFuel();
    // The type's 0.4 plus the 0.3 of the flight data's extraFuel.
    EXPECT_FLOAT_EQ(0.7f, plane.MaxFuel);
    defineAircraft("mf_unlisted");
    TLAirUnit& unlisted = addAircraft("q", "mf_unlisted");
    unlisted.updateMaxFuel();
    // With neither a type entry nor flight data the sum is 0, and the constructor's 100 does not
    // survive the update.
    EXPECT_FLOAT_EQ(0.0f, unlisted.MaxFuel);
}

TEST_F(TLAirUnitTest, landingResetKeepsAnAircraftOnTheWater)
{
    defineAircraft("lr_plane");
    TLAirUnit& plane = addAircraft("p", "lr_plane");
    // Status 4 is the one the reset must keep; 1, 2 and 5 go back to 0.
    for (const std::int32_t status : {1, 2, 5, 4})
    {
        plane.LandingStatus = status;
        plane.resetLandingState();
        EXPECT_EQ(status == 4 ? 4 : 0, plane.LandingStatus) << status;
    }
}

TEST_F(TLAirUnitTest, speedsAndRackComeFromTheFlightData)
{
    defineAircraft("fd_plane");
    TLAirUnit& plane = addAircraft("p", "fd_plane");
    // Asked before flight data is attached: without it there is no rack variant and the answer is
    // -1.
    EXPECT_EQ(-1, plane.getRackAirplane());
    TLPlaneUnitData& data = giveFlightData(plane);
    data.staticValues.maxSpeed = 150.0f;
    data.staticValues.minSpeed = 40.0f;
    data.rackVariant = 2;
    data.setLinSpeed(90.0f, "test");
    EXPECT_FLOAT_EQ(150.0f, plane.getMaxSpeed());
    EXPECT_FLOAT_EQ(40.0f, plane.getMinSpeed());
    EXPECT_FLOAT_EQ(90.0f, plane.getSpeed());
    EXPECT_EQ(2, plane.getRackAirplane());
}

TEST_F(TLAirUnitTest, aPointIsBehindWhenTheLevelNoseAndTheWayToItPointApart)
{
    defineAircraft("pb_plane");
    TLAirUnit& plane = addAircraft("p", "pb_plane");
    plane.setPosition(Ogre::Vector3(100, 800, 100));
    // Turned 45 degrees to the left, nose 60 degrees up: only the level
    // parts count, and a point square to the side is not behind.
    const Ogre::Quaternion heading(Ogre::Degree(45.0f), Ogre::Vector3::UNIT_Y);
    // The right-hand rotation acts first, so the nose is raised and then turned. Its level part
    // ends up pointing along (1, 0, -1).
    plane.getSceneNode()->setOrientation(heading * Ogre::Quaternion(Ogre::Degree(60.0f), Ogre::Vector3::UNIT_Z));
    struct Case
    {
        Ogre::Vector3 point;
        bool behind;
    };
    // The sign of the level dot product decides. For (0, 800, 50) the offset is (-100, -50),
    // giving -100 + 50 = -50, so it is behind. For (200, 800, 200) the offset is (100, 100),
    // giving 0, which is exactly to the side and not behind. Heights such as 5000 play no part.
    const Case cases[] = {
        {Ogre::Vector3(200, 0, 0), false},   {Ogre::Vector3(0, 5000, 200), true},
        {Ogre::Vector3(0, 800, 50), true},   {Ogre::Vector3(101, 0, 99), false},
        {Ogre::Vector3(200, 800, 200), false}, {Ogre::Vector3(99, 800, 99.5f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.behind, plane.isPointBehind(c.point)) << c.point;
}
