/*
 * Checks what buildings do for a base and how a base builds by itself. The first part plants
 * buildings, reports the change or the loss to the base and reads the result: store limits, sight,
 * landing weight, dock rate, extraction, messages, deaths and mood. The middle part puts
 * formations on the base, to see which aircraft it can take and how crews and engineers share its
 * room. The automatic part sets options, engineers and starting places, calls autoBuild and
 * compares the queue as text. The last case repeats some of the checks on the sample data, so that
 * data and code agree.
 */
#include "SLBase.h"

#include "SLBaseWorkTestSupport.h"
#include "SLDocker.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationTestSupport.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// Ids are the kind with a number, such as House0 and House1. A second call for the same kind
// starts at 0 again and so overwrites instead of adding.
void addBuildings(SLBase& base, const std::string& kind, int count)
{
    for (int k = 0; k < count; ++k)
        BuilderWorld::addBuilding(base, kind, kind + std::to_string(k));
}

// Order_D (and UpgOrder_D) places of every kind, in this order.
const char* const DEFENCE_ORDER[] = {"House",   "Store",   "Port",  "Mine",      "Tank", "Hospital",
                                     "Church",  "Airport", "Radar", "Artillery", "Free"};

// Gives each kind a fixed place on the lists for building and upgrading, so a test can say in
// advance which kind comes next. House has place 0, Store 1 and so on up to Free at 10.
struct AutoBuildWorld : WorkWorld
{
    AutoBuildWorld()
    {
        int place = 0;
        for (const char* kind : DEFENCE_ORDER)
        {
            // The same place goes into all four lists, so the result does not hang on which
            // strategy the base follows.
            for (const char* key : {"Order_D", "UpgOrder_D", "Order_A", "UpgOrder_A"})
                setParam(std::string("Buildings.") + kind + "." + key, std::to_string(place));
            ++place;
        }
    }
    // Gives a base with exactly the options and engineers asked for.
    SLBase& autoBase(std::int32_t options, std::int32_t engineerCount)
    {
        SLBase& made = storeBase();
        // Clears every option first, since a new base may have some set. The other order would
        // wipe out the ones wanted.
        made.setOption(~0, false);
        made.setOption(options, true);
        engineers(made, engineerCount);
        return made;
    }
};

// Writes the queue as kind/work in queue order, so that one comparison covers length, order and
// content.
std::vector<std::string> queued(const SLBase& base)
{
    std::vector<std::string> orders;
    for (std::int32_t k = 0; k < base.getBuilder().getQueueLength(); ++k)
        orders.push_back(base.getBuilder().getOrder(k)->mBuildingName + "/" + base.getBuilder().getOrder(k)->mWorkType);
    return orders;
}
}

// Stores and tanks count by number, 5000 each, so losing one of two leaves 5000. An airport's
// weight goes to 0 on a loss even when a second airport stands.
TEST(SLBase, buildingsSetWhatTheBaseCanDoAndLosingOneTakesItBack)
{
    struct Case
    {
        const char* kind;
        int count;
        int level;
        std::function<float(WorkWorld&, SLBase&)> measure;
        float built;
        float lost;
    };
    const auto dry = [](WorkWorld&, SLBase& b) { return b.getCargoStore(0)->getCapacityLimit(); };
    const auto liquid = [](WorkWorld&, SLBase& b) { return b.getCargoStore(1)->getCapacityLimit(); };
    const auto range = [](WorkWorld&, SLBase& b) { return b.getVisibleRange(); };
    const auto weight = [](WorkWorld&, SLBase& b) { return b.getMaxAirplaneWeight(); };
    // The airport rows take the entry at the kind's level from the weight list, counted from 0:
    // level 1 gives 12000 and level 3 gives 20000.
    const Case cases[] = {
        {"Store", 2, 0, dry, 10000.0f, 5000.0f},   {"Tank", 2, 0, liquid, 10000.0f, 5000.0f},
        {"Radar", 1, 2, range, 130.0f, 30.0f},     {"Airport", 1, 1, weight, 12000.0f, 0.0f},
        {"Airport", 2, 3, weight, 20000.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " level " + std::to_string(c.level));
        WorkWorld world;
        world.setConfig("StrategLevel.Misc.Airport.MaxLandingWeight_usa", "8000_12000_16000_20000", ATTR_STRING);
        SLBase& base = world.storeBase();
        addBuildings(base, c.kind, c.count);
        writeChildValue<IntegerAttribute>(world.kind(base, c.kind), "UpgradeLevel", c.level);
        // The planted buildings have no effect until this call. The empty work type makes it a
        // plain recalculation without a message.
        base.onBuildingChanged(c.kind, std::string(), false);
        EXPECT_FLOAT_EQ(c.built, c.measure(world, base));
        // The building must be gone before the loss is reported, because the base works from what
        // is left, for example one store for 5000.
        base.getBuilder().removeBuildings(c.kind, 1);
        base.onBuildingLost(c.kind);
        EXPECT_FLOAT_EQ(c.lost, c.measure(world, base));
        // Losing the last building of a kind puts its level back to 0. While one still stands the
        // level is kept.
        EXPECT_EQ(c.count == 1 ? 0 : c.level, base.getBuilder().getUpgradeLevel(c.kind));
    }
}

// For such a base a limit of -1 means none. Two stores would otherwise set 10000 and the loss
// 5000, so both calls have to leave the mark alone.
TEST(SLBase, aHomeCountryBaseKeepsItsStoresWithoutLimitWhateverItBuildsOrLoses)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    base.setMetropoly(true);
    for (const char* kind : {"Store", "Tank"})
    {
        SCOPED_TRACE(kind);
        addBuildings(base, kind, 2);
        base.onBuildingChanged(kind, "building", false);
        base.getBuilder().removeBuildings(kind, 1);
        base.onBuildingLost(kind);
    }
    EXPECT_FLOAT_EQ(-1.0f, base.getCargoStore(0)->getCapacityLimit());
    EXPECT_FLOAT_EQ(-1.0f, base.getCargoStore(1)->getCapacityLimit());
}

// One store of two is lost, so half of the goods go with it: 4000 becomes 2000. The 4000 would
// have fitted into the remaining 5000, so this is a share and not a cut down to the limit.
TEST(SLBase, losingAStoreTakesItsShareOfEveryRecord)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    addBuildings(base, "Store", 2);
    // Sets the limit to 10000 before the iron is added. The exact amount taken in is asserted,
    // since the halving below rests on it.
    base.onBuildingChanged("Store", "", false);
    ASSERT_DOUBLE_EQ(4000.0, base.getCargoStore(0)->add("Resources", "Iron", 4000.0));
    base.getBuilder().removeBuildings("Store", 1);
    base.onBuildingLost("Store");
    EXPECT_FLOAT_EQ(2000.0f, base.getCargoStore(0)->getAmount("Resources", "Iron"));
}

TEST(SLBase, theAirportTakesTheUsersLandingWeightAtItsLevelAndZeroWithAWarningWhenThereIsNone)
{
    struct Case
    {
        const char* name;
        const char* weights;   // null: no entry
        int level;
        std::uint8_t owner;
        float weight;
        bool warned;
    };
    // Level 2 reads the third number, which gives 16000 from the full list and nothing from a list
    // of two. A missing number and a missing list end alike, with weight 0 and a warning that
    // names the path.
    const Case cases[] = {
        {"level 0", "8000_12000_16000_20000", 0, 0, 8000.0f, false},
        {"the computer's base reads the user's weights", "8000_12000_16000_20000", 2, 1, 16000.0f, false},
        {"a short string", "8000_12000", 2, 0, 0.0f, true},
        {"no string", nullptr, 0, 0, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkWorld world;
        // A null row leaves the entry out altogether, which is not the same as an empty one.
        if (c.weights != nullptr)
            world.setConfig("StrategLevel.Misc.Airport.MaxLandingWeight_usa", c.weights, ATTR_STRING);
        // A decoy: if the computer's base read its own country's list, its weight would come out
        // as 1.
        world.setConfig("StrategLevel.Misc.Airport.MaxLandingWeight_japan", "1_1_1_1", ATTR_STRING);
        SLBase& base = world.base("Base1", c.owner);
        addBuildings(base, "Airport", 1);
        writeChildValue<IntegerAttribute>(world.kind(base, "Airport"), "UpgradeLevel", c.level);
        base.onBuildingChanged("Airport", "", false);
        EXPECT_FLOAT_EQ(c.weight, base.getMaxAirplaneWeight());
        EXPECT_EQ(c.warned, world.env.log.contains("StrategLevel.Misc.Airport.MaxLandingWeight_usa"));
    }
}

// The rate follows the level and not the number of ports: one port and two ports at level 2 both
// give 4000.
TEST(SLBase, thePortSetsTheDocksRateAndAnyLossSlowsThemBack)
{
    struct Case
    {
        int ports;
        int level;
        float built;
    };
    const Case cases[] = {{1, 0, 3000.0f}, {1, 2, 4000.0f}, {2, 2, 4000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        WorkWorld world;
        SLBase& base = world.storeBase();
        addBuildings(base, "Port", c.ports);
        writeChildValue<IntegerAttribute>(world.kind(base, "Port"), "UpgradeLevel", c.level);
        base.onBuildingChanged("Port", "building", false);
        EXPECT_FLOAT_EQ(c.built, base.getDockerRate());
        base.getBuilder().removeBuildings("Port", 1);
        base.onBuildingLost("Port");
        // Back to 1000 even in the row where one of two ports still stands.
        EXPECT_FLOAT_EQ(1000.0f, base.getDockerRate());
    }
}

TEST(SLBase, minesSetTheZonesExtraction)
{
    WorkWorld world;
    world.makeZones();
    SLBase& base = world.storeBase();
    // The zones must exist and the base must be tied to one before the change is reported, because
    // the effect of a mine lands on the zone and not on the base.
    base.setZoneId(0);
    addBuildings(base, "Mine", 2);
    base.onBuildingChanged("Mine", "building", false);
    // Two mines give a rate of 2.
    EXPECT_FLOAT_EQ(2.0f, world.zones->getZone(0)->getExtractionRate());
}

TEST(SLBase, theUserHearsOfItsFinishedBuildingsOnceItsSideHasStarted)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;
        bool started;
        const char* workType;
        bool important;
        std::vector<StringW> log;
        std::vector<StringW> importantLines;
    };
    // An important message goes to the ordinary log and to the important lines, others to the log
    // alone. The last three rows set the important flag and still expect silence, so it does not
    // override the owner, the start-up or an empty work type.
    const Case cases[] = {
        {"a new building", 0, true, "building", false, {u"built House at Base1"}, {}},
        {"an important upgrade", 0, true, "upgrade", true, {u"upgraded House at Base1"}, {u"upgraded House at Base1"}},
        {"a repair", 0, true, "repair", false, {u"repaired House at Base1"}, {}},
        {"before the start-up", 0, false, "building", true, {}, {}},
        {"the computer's base", 1, true, "building", true, {}, {}},
        {"no work type", 0, true, "", true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkWorld world;
        SLBase& base = world.base("Base1", c.owner);
        // Starting the side is what opens the way for messages; the row that skips it shows the
        // silence before.
        if (c.started)
            world.ai->init();
        base.onBuildingChanged("House", c.workType, c.important);
        EXPECT_EQ(c.log, world.messageTexts());
        std::vector<StringW> importantLines;
        for (const auto& line : world.important->lines)
            importantLines.push_back(line.text);
        EXPECT_EQ(c.importantLines, importantLines);
        // Without a message there is no handler to compare.
        if (c.log.empty())
            continue;
        const SLMessageHandler* handler = world.lastHandler();
        ASSERT_NE(nullptr, handler);
        // The handler carries the base's id, which ties the message to this base. The whole object
        // is compared, so a change to any of its fields shows here.
        EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_BASE_BUILDINGS, -1000.0f, -1000.0f, base.getId(), -1),
                  *handler);
    }
}

TEST(SLBase, aMissionHearsOfFinishedBuildingsAndItsErrorsAreLogged)
{
    WorkWorld world;
    world.missionHost.mission = true;
    SLBase& base = world.storeBase();
    // The handler adds to the text first and then fails for Mine, so the text shows that both
    // calls were made.
    world.missionHost.handlers["building_done_handler"] = world.luaFunction(
        "building_done_handler", "done = '' function building_done_handler(b, k) done = done .. b .. ' ' .. k .. ';' "
                                 "if k == 'Mine' then error('broken done handler') end end");
    base.onBuildingChanged("House", "building", false);
    base.onBuildingChanged("Mine", "building", false);
    EXPECT_EQ("Base1 House;Base1 Mine;", world.context().getGlobal("done").getString());
    EXPECT_EQ("Base1", world.missionHost.tutorialStrings["tutorial_building_base_name"]);
    // These strings hold the latest building only, so Mine has replaced House, even though its
    // handler failed.
    EXPECT_EQ("Mine", world.missionHost.tutorialStrings["tutorial_building_name"]);
    EXPECT_TRUE(world.env.log.contains("SLBase::onBuildingChanged"));
    EXPECT_TRUE(world.env.log.contains("broken done handler"));
}

// The share is for a month, and at latitude 20 it is 0.4. One hospital divides it by 2, or by 3 at
// level 1.
TEST(SLBase, peopleDieByLatitudeAndFewerWithHospitals)
{
    struct Case
    {
        int hospitals;
        int level;
        float share;
    };
    const Case cases[] = {{0, 0, 0.4f}, {1, 0, 0.2f}, {1, 1, 0.4f / 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hospitals) + " at level " + std::to_string(c.level));
        WorkWorld world;
        SLBase& base = world.storeBase();   // latitude 20
        addBuildings(base, "Hospital", c.hospitals);
        writeChildValue<IntegerAttribute>(world.kind(base, "Hospital"), "UpgradeLevel", c.level);
        base.getMen().addMen(0, 0, 100, 0.5f);
        base.getMen().addMen(3, 2, 50, 0.5f);
        EXPECT_NEAR(c.share, base.getMortalityRate(), 1e-6);
        // 43200 minutes are 30 days, so the whole monthly share is applied in one call.
        base.updateHealth(43200.0f);
        // The rate works on each group of men apart and rounds to the nearest: at 0.4 / 3 the 100
        // become 87 and the 50 become 43.
        EXPECT_EQ(static_cast<int>(std::lround(100 * (1 - c.share))), base.getMen().getMen(0, 0));
        EXPECT_EQ(static_cast<int>(std::lround(50 * (1 - c.share))), base.getMen().getMen(3, 2));
    }
}

// Reading the rate is a forecast and must leave the processes as they are, while updateHealth
// moves them on and drops those that have run out.
TEST(SLBase, aZoneProcessThinsThePopulationAndEndsWhileTheRateLooksAheadWithoutRunningProcesses)
{
    WorkWorld world;
    world.makeZones();
    SLBase& base = world.storeBase();
    base.setZoneId(0);
    world.zones->getZone(0)->setPopulation(1000000);
    // The first process lasts 10080 minutes, a week, and the second 100000, so that a step of one
    // week ends just the first.
    base.addMortalityProcess(SLMortalityProcess::SMALL_COSINE, 10080);
    base.addMortalityProcess(SLMortalityProcess::EXPONENTIAL, 100000);
    const float ahead = std::exp(-2.0f);   // a month on
    // Comes to (1.1353 × 50 - 10) / 100, about 0.468. Only the long process has a term here, since
    // the short one ends well before a month is over.
    EXPECT_NEAR(((ahead + 1.0f) * 50.0f - 10.0f) * 0.01f, base.getMortalityRate(), 1e-5);
    // Still at 0 after the rate was read, so the look ahead did not count as elapsed time.
    EXPECT_EQ(0, base.getMortalityProcesses()[1]->mTime);
    base.updateHealth(10080.0f);
    // The cosine after a week: 1 - cos(0.2443) is about 0.0297, a tenth of that is 0.00297, so
    // some 2970 people out of a million die.
    const double share = (1.0 - std::cos(10080.0 / 43200.0 * M_PI / 3.0)) * 0.1;
    EXPECT_NEAR(1000000.0 * (1.0 - share), world.zones->getZone(0)->getPopulation(), 1.0);
    // A step exactly as long as the process must finish it. The long one moves to the front of the
    // list.
    ASSERT_EQ(1u, base.getMortalityProcesses().size());
    EXPECT_EQ(SLMortalityProcess::EXPONENTIAL, base.getMortalityProcesses()[0]->mType);
}

TEST(SLBase, tooFewHousesSourTheMoodAndChurchesLiftIt)
{
    struct Case
    {
        int houses;
        int churches;
        float factor;
    };
    // For 1000 men ten houses are enough, and five cost 5 percent of the mood. A church adds half,
    // and the two factors multiply: 0.5 × 0.95 × 1.5 = 0.7125.
    const Case cases[] = {{5, 0, 0.95f}, {10, 0, 1.0f}, {5, 1, 0.95f * 1.5f}, {10, 1, 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.houses) + " houses " + std::to_string(c.churches) + " churches");
        WorkWorld world;
        SLBase& base = world.storeBase();
        addBuildings(base, "House", c.houses);
        addBuildings(base, "Church", c.churches);
        base.getMen().addMen(0, 0, 1000, 0.5f);
        base.getMen().setMood(0.5f);
        base.updateMood(43200.0f);
        EXPECT_NEAR(0.5f * c.factor, base.getMen().getMood(), 1e-5);
    }
}

// The base's own men are served before the crews, and the crews in the order of the formation.
TEST(SLBase, churchRoomLeftOverServesTheCrewsOnTheBase)
{
    // The church serves 1500 and the base has 1000 men, which leaves the 500 places for three
    // crews of 300.
    BaseFormationWorld world("<object name=\"Church\"><float name=\"Tag\" value=\"1500\"/></object>");
    // This world has no building templates of its own, so they are merged here, before the base is
    // made and the church is planted.
    QMCC::mergeTree(world.host.config, ObjectAttributeRef(QMCC::parseText(builderTestTemplates())), true);
    SLBase& base = world.base("A");
    BuilderWorld::addBuilding(base, "Church", "1");
    base.getMen().addMen(0, 0, 1000, 0.5f);
    SLFormation& formation = world.formation();
    std::vector<std::int32_t> units;
    for (int k = 0; k < 3; ++k)
    {
        units.push_back(world.unit("Ships.Cruiser"));
        SLMen& crew = world.get(units.back())->getMen();
        // Tops the crew up to 300, whatever number the new ship came with, so that the shares
        // below are exact.
        crew.addMen(0, 0, 300 - crew.getTotal(), 0.5f);
        // Set after the men are added, so that 0.4 is the value the update starts from.
        crew.setMood(0.4f);
        formation.addUnit(units.back(), false);
    }
    formation.updateRootParams();
    base.addFormation(formation.getId(), false);
    base.updateMood(43200.0f);
    // 500 places are left: the first crew wholly, two thirds of the second.
    EXPECT_NEAR(0.6f, world.get(units[0])->getMen().getMood(), 1e-5);
    // 200 of 300 men find room, so the lift of one half counts for two thirds: 0.4 × 1.3333 =
    // 0.5333.
    EXPECT_NEAR(0.4f * (1.0f + 0.5f * 2.0f / 3.0f), world.get(units[1])->getMen().getMood(), 1e-5);
    EXPECT_NEAR(0.4f, world.get(units[2])->getMen().getMood(), 1e-5);
}

TEST(SLBase, aircraftNeedTheAirfieldsWeightUnlessTheyLandOnWater)
{
    struct Case
    {
        const char* basing;
        float baseWeight;
        bool hosted;
    };
    // The limit includes its own value: 12000 fits on 12000 and not on 11999. FlyBoat and
    // ShipWater need no airfield at all, while Land is treated like an empty basing.
    const Case cases[] = {{"FlyBoat", 0.0f, true},  {"ShipWater", 0.0f, true}, {"", 11999.0f, false},
                          {"", 12000.0f, true},     {"Land", 20000.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.basing) + " " + std::to_string(c.baseWeight));
        BaseFormationWorld world;
        // The type is changed before the unit is created, so the aircraft is made from the new
        // values.
        const ObjectAttributeRef type = world.node("Airplanes.Fighter");
        type->getOrCreateByPath(AttributePath("MaxWeight"), ATTR_FLOAT)->fromString("12000");
        type->getOrCreateByPath(AttributePath("Basing"), ATTR_STRING)->fromString(c.basing);
        SLBase& base = world.base("A");
        base.setMaxAirplaneWeight(c.baseWeight);
        const std::int32_t plane = world.unit("Airplanes.Fighter");
        EXPECT_EQ(c.hosted, base.canHostAircraft(*world.get(plane)));
        SLFormation& group = world.formation("Fighter_Group");
        group.addUnit(plane, false);
        // A formation without aircraft makes no demand on the airfield and is accepted even at
        // weight 0.
        SLFormation& ships = world.formation();
        ships.addUnit(world.unit("Ships.Cruiser"), false);
        group.updateRootParams();
        ships.updateRootParams();
        EXPECT_EQ(c.hosted, base.canHostFormation(group));
        EXPECT_TRUE(base.canHostFormation(ships));
        // A list is accepted only if each formation in it is, so the ships cannot make up for the
        // group. An empty list is accepted.
        EXPECT_EQ(c.hosted, base.canHostFormations({&ships, &group}));
        EXPECT_TRUE(base.canHostFormations({}));
    }
}

// The free room is the limit, and the highest class is taken first.
TEST(SLBase, engineersAboardComeAshoreWhileTheBaseHousesThem)
{
    BaseFormationWorld world;
    SLBase& base = world.base("A");   // houses 400
    // 390 of 400 places are used, so 10 of the 14 engineers aboard can come ashore.
    base.getMen().addMen(0, 0, 390, 0.5f);
    SLFormation& formation = world.formation();
    const std::int32_t ship = world.unit("Ships.Cruiser");
    formation.addUnit(ship, false);
    SLMen& crew = world.get(ship)->getMen();
    crew.addMen(3, 0, 8, 0.5f);
    crew.addMen(3, 4, 6, 0.5f);
    formation.updateRootParams();
    base.addFormation(formation.getId(), false);
    EXPECT_EQ(10, base.takeAllEngineersFromUnits());
    // All 6 of class 4 come first and 4 of class 0 fill the remaining places, which leaves 4 of
    // the 8 aboard.
    EXPECT_EQ(6, base.getMen().getMen(3, 4));
    EXPECT_EQ(4, base.getMen().getMen(3, 0));
    EXPECT_EQ(4, crew.getMen(3, 0));
    // The base is full at 400 now, so another call moves nobody, although engineers are still on
    // the ship.
    EXPECT_EQ(0, base.takeAllEngineersFromUnits());
}

// The number of engineers sets how many kinds one pass looks at. The stored place moves past each
// kind looked at, queued or skipped, so the next pass goes on from there.
TEST(SLBase, autoBuildWalksTheStrategysListAsFarAsTheEngineersGo)
{
    struct Case
    {
        const char* name;
        std::int32_t engineers;
        std::function<void(WorkWorld&, SLBase&)> prepare;
        std::vector<std::string> queue;
        int nextPosition;
    };
    const auto none = [](WorkWorld&, SLBase&) {};
    // 2500 engineers reach two places and 5000 reach five. A skipped kind uses up a place: with
    // House at its limit of 5 only Store is queued, and the next place is still 2.
    const Case cases[] = {
        {"2500 engineers look at two kinds", 2500, none, {"House/building", "Store/building"}, 2},
        {"5000 at five",
         5000,
         none,
         {"House/building", "Store/building", "Port/building", "Mine/building", "Tank/building"},
         5},
        {"the walk stops when the engineers run out", 5000,
         [](WorkWorld& w, SLBase&) {
             // One House order now takes all 5000 engineers, so the walk ends after place 0 and
             // the next pass starts at 1.
             w.setParam("Buildings.House.MaxEngineers", "5000");
         },
         {"House/building"}, 1},
        {"a kind at its highest count is skipped", 2500, [](WorkWorld&, SLBase& b) { addBuildings(b, "House", 5); },
         {"Store/building"}, 2},
        {"a kind with four orders is skipped", 2500,
         [](WorkWorld&, SLBase& b) {
             // Four orders for one kind are the most the walk works with, so House gets no fifth
             // and the turn passes to Store.
             for (int k = 0; k < 4; ++k)
                 b.getBuilder().addOrder("House", "building", 0.0f);
         },
         {"House/building", "House/building", "House/building", "House/building", "Store/building"}, 2},
        {"six orders block the pass, repairs included", 5000,
         [](WorkWorld& w, SLBase& b) {
             // The damaged Mine would earn a repair order in a free queue. With six orders waiting
             // nothing is added, and the stored place stays at 0.
             w.setHealth(b, "Mine", "1", 10.0f);
             for (int k = 0; k < 6; ++k)
                 b.getBuilder().addOrder("Port", "building", 0.0f);
         },
         std::vector<std::string>(6, "Port/building"), 0},
        {"the walk goes on from the stored place", 2500, [](WorkWorld&, SLBase& b) { b.setBuildPositions(0, 3); },
         {"Mine/building", "Tank/building"}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AutoBuildWorld world;
        // Both options are on in each row, so that the blocked repair comes from the long queue
        // and not from a missing option.
        SLBase& base = world.autoBase(SLBase::AUTO_BUILDING_OPT | SLBase::AUTO_BUILDING_REPAIR_OPT, c.engineers);
        c.prepare(world, base);
        base.autoBuild();
        EXPECT_EQ(c.queue, queued(base));
        // Asking with true reads the second of the two stored places, the one that the last row
        // sets to 3.
        EXPECT_EQ(c.nextPosition, base.getBuildPosition(true));
    }
}

// Only the computer's base calls engineers ashore by itself. It does so with none of its own, 0 +
// 20, and after placing orders, 300 + 20; the user's base keeps its number in both cases.
TEST(SLBase, aComputersBaseTakesTheEngineersAboardWhenItHasNoneFreeOrHasJustOrdered)
{
    struct Case
    {
        std::uint8_t owner;
        std::int32_t engineers;
        std::int32_t after;
    };
    // The base houses 400: 300 engineers leave room for all 20 aboard.
    const Case cases[] = {{1, 0, 20}, {0, 0, 0}, {1, 300, 320}, {0, 300, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.owner) + " with " + std::to_string(c.engineers));
        AutoBuildWorld world;
        // Adds the formation and ship types to the building data, as both are needed here.
        QMCC::mergeTree(world.host.params, ObjectAttributeRef(QMCC::parseText(SL_FORMATION_TEST_PARAMS)), true);
        SLUnitManager units;
        SLFormationManager formations;
        SLBase& base = world.base("Base1", c.owner);
        base.setOption(~0, false);
        // Building alone is switched on, so the orders of this pass can only be new buildings.
        base.setOption(SLBase::AUTO_BUILDING_OPT, true);
        world.engineers(base, c.engineers);
        SLFormation& formation = *formations.createEmptyFormation(
            getAttributeByPath<ObjectAttribute>(world.host.params, AttributePath("Formations.Division_usa"), false));
        const std::int32_t ship = units.createUnit(
            "Ships.Cruiser",
            getAttributeByPath<ObjectAttribute>(world.host.params, AttributePath("Ships.Cruiser.Prototype"), false));
        ASSERT_TRUE(formation.addUnit(ship, false));
        formation.updateRootParams();
        // The engineers go aboard before the formation joins the base, and autoBuild is the only
        // call after that which could move them.
        units.getUnit(ship)->getMen().addMen(3, 0, 20, 0.5f);
        base.addFormation(formation.getId(), false);
        base.autoBuild();
        EXPECT_EQ(c.after, base.getMen().getKindCount(3));
    }
}

// The mark is used up by the pass it stops, and the stored place does not move, so the next pass
// begins with House.
TEST(SLBase, skipAutoBuildSkipsExactlyOneBuildingWalk)
{
    AutoBuildWorld world;
    SLBase& base = world.autoBase(SLBase::AUTO_BUILDING_OPT, 2500);
    base.setSkipAutoBuild(true);
    base.autoBuild();
    EXPECT_TRUE(queued(base).empty());
    EXPECT_FALSE(base.isSkipAutoBuild());
    base.autoBuild();
    EXPECT_EQ((std::vector<std::string>{"House/building", "Store/building"}), queued(base));
}

TEST(SLBase, autoBuildQueuesRepairsOfDamagedKindsWithItsOption)
{
    AutoBuildWorld world;
    // No engineers at all: repairs are queued by damage and do not depend on free hands. Without
    // the building option nothing else can enter the queue.
    SLBase& base = world.autoBase(SLBase::AUTO_BUILDING_REPAIR_OPT, 0);
    world.setHealth(base, "Mine", "1", 10.0f);
    world.setHealth(base, "House", "1", 100.0f);
    base.autoBuild();
    EXPECT_EQ((std::vector<std::string>{"Mine/repair"}), queued(base));
}

// Unlike the building walk, this one does not move its stored place. It begins at the same kind
// each time and takes the first that can be upgraded and has no upgrade queued.
TEST(SLBase, theUpgradeWalkStartsAtItsStoredPlaceEveryPass)
{
    AutoBuildWorld world;
    world.setParam("Buildings.Store.MaxUpgrade", "2");
    world.setParam("Buildings.Mine.MaxUpgrade", "2");
    SLBase& base = world.autoBase(SLBase::AUTO_BUILDING_UPGRADE_OPT, 100);
    // One building of each kind, because there must be something to upgrade. House stands at place
    // 0, before the start, and so is never reached.
    for (const char* kind : {"House", "Store", "Mine"})
        addBuildings(base, kind, 1);
    // The second figure is the one getUpgradePosition(true) reads; place 1 is Store.
    base.setUpgradePositions(0, 1);
    base.autoBuild();
    EXPECT_EQ((std::vector<std::string>{"Store/upgrade"}), queued(base));
    // With the order gone Store is open again, and the next pass picks it a second time instead of
    // going on to Mine.
    ASSERT_TRUE(base.getBuilder().removeOrder(0));
    base.autoBuild();
    EXPECT_EQ((std::vector<std::string>{"Store/upgrade"}), queued(base));
    EXPECT_EQ(1, base.getUpgradePosition(true));
    // Store is still queued this time, so the walk passes it and reaches Mine. Each pass adds a
    // single order.
    base.autoBuild();
    EXPECT_EQ((std::vector<std::string>{"Store/upgrade", "Mine/upgrade"}), queued(base));
}

TEST(SLBase, aKindThatNeedsDevicesGetsBetterDevicesInsteadOfAnUpgrade)
{
    AutoBuildWorld world;
    world.setParam("Buildings.Artillery.MaxUpgrade", "3");
    // The artillery could be upgraded, as its highest level is set to 3, so an empty queue means
    // that the change of device took the upgrade's place.
    SLBase& base = world.autoBase(SLBase::AUTO_BUILDING_UPGRADE_OPT, 100);
    world.addBuilding(base, "Artillery", "1", "Turrets.GunA");
    // The better gun has to lie in the base's own store, since the exchange takes it from there.
    ASSERT_EQ(1, world.store(base).addCount("Turrets", "GunB", 1));
    // Place 9 is Artillery, so the walk starts at the kind in question.
    base.setUpgradePositions(0, 9);
    base.autoBuild();
    EXPECT_TRUE(queued(base).empty());
    EXPECT_EQ("Turrets.GunB", world.device(base, "Artillery", "1"));
}

TEST(SLBase, aBattleEndingAtABaseThatRepairsByItselfQueuesTheRepairs)
{
    struct Case
    {
        bool option;
        std::vector<std::string> queue;
    };
    // The option decides alone: the same damage is left unqueued when it is off.
    const Case cases[] = {{true, {"Mine/repair"}}, {false, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        WorkWorld world;
        SLBase& base = world.storeBase();
        base.setOption(SLBase::AUTO_BUILDING_REPAIR_OPT, c.option);
        world.setHealth(base, "Mine", "1", 10.0f);
        // Any battle id starts the battle and -1 ends it. The repair must wait for the end, so the
        // queue is checked between the two calls.
        base.setBattleId(4);
        EXPECT_TRUE(queued(base).empty());
        base.setBattleId(-1);
        EXPECT_EQ(c.queue, queued(base));
    }
}

namespace
{
// Reads the whole file as bytes, without changing line ends. A file that cannot be opened gives an
// empty text and no error of its own.
std::string readBuildingsSample(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

TEST(SLBase, theSampleDataGivesAirfieldsTheirWeightsAndTheBuildingsTheirNamesAndMessages)
{
    BaseZoneWorld world;
    // The sample trees replace the world's own instead of being merged into them, so no value from
    // the test data can hide a gap in the sample.
    world.host.params = ObjectAttributeRef(
        QMCC::parseText(readBuildingsSample(QM_DATA_DIR "/arch0000/params/GameParams.xml")));
    world.host.config = ObjectAttributeRef(QMCC::parseText(readBuildingsSample(QM_CONFIG_DIR "/gamecfg.xml")));
    ASSERT_TRUE(world.host.params);
    ASSERT_TRUE(world.host.config);
    // One base for each side, with the same weights expected, because the computer's base also
    // goes by the user's list.
    for (std::uint8_t owner : {0, 1})
    {
        SLBase& base = world.base(owner == 0 ? "PearlHarbor" : "Yokosuka", owner);
        ASSERT_TRUE(base.getBuilder().addBuilding("Airport", "building"));
        EXPECT_FLOAT_EQ(8000.0f, base.getMaxAirplaneWeight());
        // The upgrade applies the airport's effect itself: the weight goes from the first entry,
        // 8000, to the third, 16000, with no further call.
        ASSERT_TRUE(base.getBuilder().setUpgradeLevel("Airport", 2));
        EXPECT_FLOAT_EQ(16000.0f, base.getMaxAirplaneWeight());
    }
    const ObjectAttributeRef fighter =
        getAttributeByPath<ObjectAttribute>(world.host.params, AttributePath("Airplanes.SampleFighter"), false);
    // The fighter must be able to land on an airport of level 0. The huge fallback makes a missing
    // weight fail here instead of passing as light.
    EXPECT_LE(getFloatAttribute(fighter, "MaxWeight", 1e9f), 8000.0f);
    const ObjectAttributeRef buildings = getChildObject(world.host.params, "Buildings", false);
    // A fallback of 0 makes a missing Tag fail as well.
    EXPECT_GT(getFloatAttribute(getChildObject(buildings, "Church", false), "Tag", 0.0f), 0.0f);
    EXPECT_GT(getFloatAttribute(getChildObject(buildings, "Mine", false), "Tag", 0.0f), 0.0f);

    // The texts are handed to the provider before the tables are made, since each table reads its
    // resource by name.
    world.env.provider.resources["StrategLevel.st"] = readBuildingsSample(QM_DATA_DIR "/arch0000/gui/StrategLevel.st");
    world.env.provider.resources["StrategLevel_Spec.st"] =
        readBuildingsSample(QM_DATA_DIR "/arch0000/gui/StrategLevel_Spec.st");
    const StringTable names("res://StrategLevel.st", false);
    const StringTable templates("res://StrategLevel_Spec.st", false);
    // Walks the kinds found in the sample parameters, so a kind added there without a name in the
    // table fails and is named in the output.
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
        EXPECT_FALSE(names.get(it->first).empty()) << it->first;
    // Each message must keep both placeholders, or the finished line could not say which building
    // is meant and at which base.
    for (const char* key : {"IDS_MSG_OnBuildingDone", "IDS_MSG_OnUpgradeDone", "IDS_MSG_OnRepairDone"})
    {
        const StringW text = templates.get(key);
        EXPECT_NE(StringW::npos, text.find(u"%name%")) << key;
        EXPECT_NE(StringW::npos, text.find(u"%player%")) << key;
    }
}
