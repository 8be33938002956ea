/*
 * Exercises a strategic-level base through its public interface: option bits, stores, housing,
 * formations, persons, and above all what happens when the base changes owner. A test builds a
 * world fixture, gets a base from it, changes some state and reads the result back from the base
 * or from its commander, enemy finder, scout manager and planner. Table-driven tests mostly build
 * a new world for each case, so nothing carries over between rows. Configuration has to be written
 * before the base is created, because its default options and levels are read at that point.
 * Captures are driven by setPlayerId, and where fates are drawn at random the random table is
 * seeded just before that call.
 */
#include "SLBase.h"

#include "CargoHold.h"
#include "SLBaseTestSupport.h"
#include "SLCommander.h"
#include "SLFormationManager.h"
#include "SLEconomist.h"
#include "SLEnemyFinder.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SLReinforcementPlanner.h"
#include "SLScoutManager.h"
#include "SLUnit.h"
#include "SLZone.h"
#include "ScriptTestSupport.h"
#include "StringTable.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
// A new base already carries default options, so every bit is cleared first and the result is
// exactly the given set. Passing 0 therefore leaves a base with no options at all.
void setOnlyOptions(SLBase& base, std::int32_t options)
{
    base.setOption(~0, false);
    base.setOption(options, true);
}

// Creates the nested House and Buildings nodes when they are absent, then one child per house. The
// index in the name keeps the children distinct; with a repeated name the lookup would find the
// same child again and the count would stay at one.
void addHouses(SLBase& base, int count)
{
    const ObjectAttributeRef houses =
        getChildObject(getChildObject(base.getBuildings(), "House", true), "Buildings", true);
    for (int k = 0; k < count; ++k)
        getChildObject(houses, "House" + std::to_string(k), true);
}
}

TEST(SLBase, hasOptionsNeedsEveryBitOfTheMaskAndAnEmptyMaskOnlyMatchesNoOptions)
{
    struct Case
    {
        std::int32_t options, mask;
        bool expected;
    };
    // Sharing some bits is not enough: 5 & 6 gives 4, which differs from the mask 6, so that row
    // is false, while 5 & 4 gives the whole mask 4. The mask 0 is the special case, since a plain
    // "all bits present" check would accept it for options 1 as well.
    const Case cases[] = {
        {0, 0, true}, {1, 0, false}, {5, 4, true}, {5, 5, true}, {5, 6, false}, {0, 4, false}, {2048, 2048, true},
    };
    BaseZoneWorld world;
    SLBase& base = world.base();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.options) + " & " + std::to_string(c.mask));
        setOnlyOptions(base, c.options);
        EXPECT_EQ(c.expected, base.hasOptions(c.mask));
    }
}

TEST(SLBase, aMetropolyBaseStoresWithoutLimitAndClearingTheFlagRestoresNoLimit)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    // A limit of 0 is where a new base starts, and -1 stands for no limit. The two must not be
    // confused: one store holds nothing, the other takes everything.
    EXPECT_EQ(0.0f, base.getCargoStore(0)->getCapacityLimit());
    base.setMetropoly(true);
    EXPECT_TRUE(base.isMetropoly());
    EXPECT_EQ(-1.0f, base.getCargoStore(0)->getCapacityLimit());
    EXPECT_EQ(-1.0f, base.getCargoStore(1)->getCapacityLimit());
    base.setMetropoly(false);
    EXPECT_FALSE(base.isMetropoly());
    // Clearing the flag does not bring back the 0 seen at the start. Both stores keep -1, so code
    // that clears the flag and wants a limit has to set one itself.
    EXPECT_EQ(-1.0f, base.getCargoStore(0)->getCapacityLimit());
    EXPECT_EQ(-1.0f, base.getCargoStore(1)->getCapacityLimit());
}

TEST(SLBase, aBaseBecomingAHomeCountryBaseTakesTheNextGoodsAtOnce)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    // Both stores get a real limit of 100 with 30 already inside, so a limit left over from before
    // the change would show up as a cut delivery.
    for (std::int32_t kind : {0, 1})
    {
        base.getCargoStore(kind)->setCapacity(100.0f);
        base.getCargoStore(kind)->add("Resources", "Iron", 30.0);
    }
    base.setMetropoly(true);
    for (std::int32_t kind : {0, 1})
    {
        // The remaining capacity turns negative for an unlimited store, so callers must not read a
        // negative value as "full". The add returns the amount taken, here the whole 500 although
        // the old limit left room for only 70.
        EXPECT_LT(base.getCargoStore(kind)->getCapacity(), 0.0) << kind;
        EXPECT_DOUBLE_EQ(500.0, base.getCargoStore(kind)->add("Resources", "Iron", 500.0)) << kind;
    }
}

TEST(SLBase, peopleCapacityCountsHousesAndFreeCapacityMayBeNegative)
{
    struct Case
    {
        int houses;
        std::int32_t men, capacity, free;
    };
    // Without houses a base has room for 400 people. The fraction is dropped per house and not on
    // the sum: 3 * 50 + 400 = 550, whereas 3 * 50.9 = 152.7 would have given 552. With 600 men the
    // free capacity is 550 - 600 = -50 and is not clamped to zero.
    const Case cases[] = {
        {0, 0, 400, 400},
        {3, 0, 550, 550},    // a tag of 50.9 takes 50 people a house
        {3, 600, 550, -50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.houses) + " houses, " + std::to_string(c.men) + " men");
        BaseZoneWorld world;
        SLBase& base = world.base();
        addHouses(base, c.houses);
        // The men are added only when there are some, so the rows with 0 leave the men of the base
        // untouched.
        if (c.men > 0)
            base.getMen().addMen(0, 0, c.men, 0.5f);
        EXPECT_EQ(c.capacity, base.getPeopleCapacity());
        EXPECT_EQ(c.free, base.getFreePeopleCapacity());
    }
}

TEST(SLBase, theAmmunitionReserveKeepsMoreOnTheUsersMainBaseAndNoneForTheComputer)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        bool mainBase;
        float reserve;
    };
    // Owner 0 is the user, and only there does the main base flag matter, doubling the reserve
    // from 5000 to 10000. For owner 1 the flag is set and still gives 0, so the owner is what
    // decides first.
    const Case cases[] = {
        {"user's main base", 0, true, 10000.0f},
        {"user's other base", 0, false, 5000.0f},
        {"computer's main base", 1, true, 0.0f},
        {"nobody's base", 255, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseZoneWorld world;
        SLBase& base = world.base("Base1", c.owner);
        base.setMainBase(c.mainBase);
        EXPECT_EQ(c.reserve, base.getAmmoReserve());
    }
}

TEST(SLBase, moneyAboveLevelComparesTheOwnersMoneyOnlyWithTheOption)
{
    struct Case
    {
        bool option;
        float money;
        bool expected;
    };
    // The comparison is strict: 10001 passes a level of 10000, but exactly 10000 does not. With
    // the option off the answer is true even at 50, meaning that the level holds nothing back.
    const Case cases[] = {
        {true, 10001.0f, true}, {true, 10000.0f, false}, {true, 50.0f, false}, {false, 50.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.money));
        BaseZoneWorld world;
        SLBase& base = world.base("Base1", 1);
        base.setMoneyLevel(10000.0f);
        base.setOption(SLBase::MONEY_LEVEL_OPT, c.option);
        // The money belongs to the owning player's economist and not to the base, so it is written
        // for player 1, the owner given to the base above.
        world.ai->getPlayer(1)->getEconomist().getResources().getResource("Money") = c.money;
        EXPECT_EQ(c.expected, base.isMoneyAboveLevel());
    }
}

TEST(SLBase, newBasesTakeTheDefaultOptionsOfCampaignOrMission)
{
    struct Case
    {
        const char* what;
        bool mission;
        const char* moneyLevelOpt;   // null: the configuration has no BaseOptions
        std::int32_t options;
        float moneyLevel;
    };
    // These bits add up to 885. With the money level bit 2048 a campaign base has 2933, while a
    // mission base gets the smaller set 32 + 64 + 512 + 2048 = 2656.
    const std::int32_t campaign = 1 | 4 | 16 | 32 | 64 | 256 | 512;
    const Case cases[] = {
        {"campaign", false, "true", campaign | 2048, 2500.0f},
        {"campaign without the money option", false, "false", campaign, 2500.0f},
        {"campaign without the node", false, nullptr, campaign | 2048, 10000.0f},
        {"mission", true, "true", 32 | 64 | 512 | 2048, 2500.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseZoneWorld world;
        world.host.mission = c.mission;
        // Without the node the money option still comes out switched on and the level falls back
        // to 10000. Both values must be in the configuration before the base is created below, or
        // the base would start from the fallback.
        if (c.moneyLevelOpt != nullptr)
        {
            world.setConfig("StrategLevel.BaseOptions.MoneyLevelOpt", c.moneyLevelOpt, ATTR_BOOLEAN);
            world.setConfig("StrategLevel.BaseOptions.MoneyLevel", "2500", ATTR_FLOAT);
        }
        SLBase& base = world.base();
        EXPECT_EQ(c.options, base.getOptions());
        EXPECT_EQ(c.moneyLevel, base.getMoneyLevel());
        // The fuel level, scouting and air attack settings are the same in every row, so neither
        // the mission mode nor the money settings may influence them.
        EXPECT_EQ(30000.0f, base.getFuelLevel());
        EXPECT_TRUE(base.getScoutManager().isEnable());
        EXPECT_EQ(720, base.getScoutManager().getPeriod());
        EXPECT_FALSE(base.getCommander().isAirAttackEnable());
        EXPECT_FALSE(base.getCommander().isBaseAirAttackEnable());
        EXPECT_EQ(1440, base.getCommander().getBaseAirAttackPeriod());
    }
}

TEST(SLBase, defaultOptionsKeepTheBitsAboveTheWindowsOptions)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    // Bit 4096 lies above the bits that the defaults manage, while 2 and 8 are managed but not
    // among the defaults. After the reset 4096 survives, 2 and 8 are gone, and the total is 4096 +
    // 2933 = 7029.
    setOnlyOptions(base, 4096 | 2 | 8);
    // The commander keeps its own air attack switch outside the option bits. Turning it on first
    // proves that the reset reaches the commander too.
    base.getCommander().setAirAttackEnable(true);
    base.setDefaultOptions();
    EXPECT_EQ(4096 | 1 | 4 | 16 | 32 | 64 | 256 | 512 | 2048, base.getOptions());
    EXPECT_FALSE(base.getCommander().isAirAttackEnable());
}

TEST(SLBase, aStoreOfAnUnknownKindIsLoggedAndNull)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    ASSERT_NE(nullptr, base.getCargoStore(0));
    EXPECT_EQ(CargoHold::DRY, base.getCargoStore(0)->getType());
    EXPECT_EQ(CargoHold::LIQUID, base.getCargoStore(1)->getType());
    // Kinds 0 and 1 are the only stores. Any caller that passes a computed kind has to expect
    // null, for values above the range as well as for negative ones.
    EXPECT_EQ(nullptr, base.getCargoStore(2));
    EXPECT_TRUE(world.env.log.contains("kind 2"));
    EXPECT_EQ(nullptr, base.getCargoStore(-1));
}

TEST(SLBase, theDisplayNameShowsTheIdOnlyInDebugMode)
{
    BaseZoneWorld world;
    // The first base takes id 0, so the second one has id 1, which is the number expected after
    // its name in debug mode.
    world.base("Base1");
    SLBase& second = world.base("Base2");
    EXPECT_EQ(u"Base2", second.getDisplayName());
    // The mode is switched after the base exists, so the name has to be put together on each call;
    // one stored at creation would still lack the id.
    world.host.debug = true;
    EXPECT_EQ(u"Base2 1", second.getDisplayName());
}

TEST(SLBase, theVisibleRangeFollowsTheConfigurationAndTheLargerDetectionRange)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    EXPECT_EQ(30.0f, base.getVisibleRange());
    // The two ranges are passed on separately to the enemy finder as visual and radar distance,
    // while the base itself reports the larger: max(12, 40) = 40. Before they are set, the value
    // is the 30 from the configuration.
    base.setDetectionRanges(12.0f, 40.0f);
    EXPECT_EQ(40.0f, base.getVisibleRange());
    EXPECT_EQ(12.0f, base.getEnemyFinder().getVisualDistance());
    EXPECT_EQ(40.0f, base.getEnemyFinder().getRadarDistance());
}

TEST(SLBase, mortalityProcessesStartAtTimeZero)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    base.addMortalityProcess(2, 500);
    ASSERT_EQ(1u, base.getMortalityProcesses().size());
    const SLMortalityProcess& process = *base.getMortalityProcesses().front();
    EXPECT_EQ(2, process.mType);
    EXPECT_EQ(500, process.mMaxTime);
    EXPECT_EQ(0, process.mTime);
}

TEST(SLBase, aFormationArrivingAwayFromItsHomeMovesItsRegistrationAndLeavesTheCommandersSets)
{
    BaseFormationWorld world;
    SLBase& home = world.base("A");
    SLBase& away = world.base("B");
    SLFormation& formation = world.formation();
    home.addFormation(formation.getId(), false);
    EXPECT_EQ(home.getId(), formation.getRegBaseId());
    // Leaving a base ends only the presence there. The registration stays, so a formation at sea
    // still has a home base.
    home.removeFormation(formation.getId());
    EXPECT_FALSE(home.getFormations().contains(&formation));
    EXPECT_TRUE(home.getRegFormations().contains(&formation));

    // The formation is linked into the commander's sets by hand before it arrives, since otherwise
    // the checks below would pass on sets that had been empty all along.
    away.getCommander().getPatrols().link(&formation);
    away.getCommander().getHunters().link(&formation);
    away.addFormation(formation.getId(), false);
    EXPECT_TRUE(away.getFormations().contains(&formation));
    EXPECT_TRUE(away.getRegFormations().contains(&formation));
    EXPECT_FALSE(home.getRegFormations().contains(&formation));
    EXPECT_EQ(away.getId(), formation.getRegBaseId());
    EXPECT_FALSE(away.getCommander().getPatrols().contains(&formation));
    EXPECT_FALSE(away.getCommander().getHunters().contains(&formation));
    // An id without a formation is ignored, so the set still holds just the one that arrived.
    away.addFormation(12345, false);
    EXPECT_EQ(1u, away.getFormations().size());
}

// Nobody tells the base about the destruction here. Each set has to drop the formation by itself,
// including those of the planner and the commander, or a later pass over them would meet a
// formation that no longer exists.
TEST(SLBase, aDestroyedFormationLeavesEverySetOfTheBase)
{
    BaseFormationWorld world;
    SLBase& base = world.base("A");
    SLFormation& formation = world.formation();
    base.addFormation(formation.getId(), false);
    base.getPlanner().getAwaitedFormations().link(&formation);
    base.getCommander().getPatrols().link(&formation);
    base.getCommander().getHunters().link(&formation);
    world.formations->destroyFormation(formation.getId(), false);
    EXPECT_TRUE(base.getFormations().empty());
    EXPECT_TRUE(base.getRegFormations().empty());
    EXPECT_TRUE(base.getPlanner().getAwaitedFormations().empty());
    EXPECT_TRUE(base.getCommander().getPatrols().empty());
    EXPECT_TRUE(base.getCommander().getHunters().empty());
}

TEST(SLBase, shipAndAirplaneCountsAddUnformedUnitsToTheFormationsAndSkipVanishedIds)
{
    BaseFormationWorld world;
    SLBase& base = world.base("A");
    base.addUnformedUnit(world.unit("Ships.Cruiser"));
    base.addUnformedUnit(world.unit("Ships.Tanker"));
    base.addUnformedUnit(world.unit("Airplanes.Fighter"));
    // No unit has this id. The counts must step over it, yet the id stays in the set of unformed
    // units until it is removed explicitly, which is why three ids remain at the end.
    base.addUnformedUnit(9999);
    SLFormation& fleet = world.formation();
    fleet.addUnit(world.unit("Ships.Cruiser"), false);
    // The two fighters sit in a child group of the fleet, so the airplane count has to include
    // subordinate formations: 1 unformed + 2 in the child = 3. Ships come to 2 unformed + 1 in the
    // fleet = 3.
    world.child(fleet, {world.unit("Airplanes.Fighter"), world.unit("Airplanes.Fighter")}, "Fighter_Group");
    fleet.updateParams();
    base.addFormation(fleet.getId(), false);
    EXPECT_EQ(2 + 1, base.getShipCount());
    EXPECT_EQ(1 + 2, base.getAirplaneCount());
    base.removeUnformedUnit(9999);
    EXPECT_EQ(3u, base.getUnformedUnits().size());
}

TEST(SLBase, aComputersCarrierJoiningOnItsBaseTakesTheFirstAirGroupOfItsTypeLyingThere)
{
    struct Case
    {
        const char* what;
        bool onBase;
        std::uint8_t owner;
        bool takes;
    };
    const Case cases[] = {
        {"computer's carrier joining on the base", true, 1, true},
        {"joining away from the base", false, 1, false},
        {"a formation of nobody", true, 255, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseFormationWorld world;
        SLBase& base = world.base("A");
        SLFormation& division = world.formation();
        SLFormation& first = world.formation("Fighter_Group");
        SLFormation& second = world.formation("Fighter_Group");
        // The order of arrival matters. The division comes first but is not of the air group type
        // and is passed over; of the two fighter groups the one added earlier is taken and the
        // other stays on the base.
        for (SLFormation* lying : {&division, &first, &second})
            base.addFormation(lying->getId(), false);
        SLFormation& joining = world.formation();
        joining.setOwner(c.owner);
        joining.setBaseId(base.getId());
        const std::int32_t carrier = world.unit("Ships.Carrier");
        // The second argument tells whether the unit joins on the base. Setting the base id of the
        // formation alone is not enough, as the row with false shows.
        ASSERT_TRUE(joining.addUnit(carrier, c.onBase));
        // Taking a group ties three links together: the carrier knows its air group, the group
        // knows its parent formation, and the group knows its carrier. They must change together,
        // and the group also leaves the set of the base. When nothing is taken, each link stays at
        // -1.
        EXPECT_EQ(c.takes ? first.getId() : -1, world.get(carrier)->getAirgroupId());
        EXPECT_EQ(c.takes ? joining.getId() : -1, first.getParentFormation());
        EXPECT_EQ(c.takes ? carrier : -1, first.getCarrierId());
        EXPECT_EQ(!c.takes, base.getFormations().contains(&first));
        EXPECT_TRUE(base.getFormations().contains(&second));
    }
}

TEST(SLBase, itsPersonsComeInTheManagersOrderAndLeaveWhenTheyDie)
{
    const ObjectAttributeRef data = makeObjectAttribute("Persons");
    for (const char* name : {"Cole", "Abel", "Bree"})
        getChildObject(data, name, true);
    SLPersonManager persons(data);
    SLBase base(0, makeObjectAttribute("Harbour"));
    for (const char* name : {"Cole", "Bree", "Abel"})
        base.getPersons().link(persons.getPerson(name));
    // A second link of the same person changes nothing; the count below stays at 3.
    base.getPersons().link(persons.getPerson("Abel"));

    auto names = [&base] {
        std::vector<std::string> listed;
        for (const SLPerson* person : base.getPersons().getTargetsAs<SLPerson>())
            listed.push_back(person->getName());
        return listed;
    };
    // A saved base lists them as the manager numbered them, by name.
    EXPECT_EQ((std::vector<std::string>{"Abel", "Bree", "Cole"}), names());
    EXPECT_EQ(3, base.getPersonsCount());

    // Unlinking only takes the person off the base, and the manager still knows her. Removing a
    // person from the manager, as done with Abel below, also takes him off the base.
    EXPECT_TRUE(base.getPersons().unlink(persons.getPerson("Bree")));
    EXPECT_EQ((std::vector<std::string>{"Abel", "Cole"}), names());
    EXPECT_NE(nullptr, persons.getPerson("Bree"));

    ASSERT_TRUE(persons.removePerson("Abel"));
    EXPECT_EQ((std::vector<std::string>{"Cole"}), names());
    EXPECT_EQ(1, base.getPersonsCount());
}

TEST(SLBase, aCarrierJoiningOnABaseWithoutAGroupForItGetsANewEmptyOneFromItsOwner)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        bool groupLying;
        bool takesTheLyingOne;
    };
    const Case cases[] = {
        {"the user's carrier, though a group lies there", 0, true, false},
        {"the user's carrier", 0, false, false},
        {"a computer's carrier that finds none", 1, false, false},
        {"a computer's carrier that finds one", 1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseFormationWorld world;
        // The players are needed here because a carrier that takes no lying group receives a new
        // one from its owner.
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        SLBase& base = world.base("A");
        SLFormation& lying = world.formation("Fighter_Group");
        lying.setOwner(c.owner);
        if (c.groupLying)
            base.addFormation(lying.getId(), false);
        SLFormation& joining = world.formation();
        joining.setOwner(c.owner);
        joining.setBaseId(base.getId());
        const std::int32_t carrier = world.unit("Ships.Carrier");
        ASSERT_TRUE(joining.addUnit(carrier, true));
        SLFormation* group = world.formations->getFormation(world.get(carrier)->getAirgroupId());
        ASSERT_NE(nullptr, group);
        EXPECT_EQ(c.takesTheLyingOne, group == &lying);
        EXPECT_EQ("Fighter_Group", group->getFormationTypeName());
        EXPECT_EQ(joining.getId(), group->getParentFormation());
        EXPECT_EQ(carrier, group->getCarrierId());
        EXPECT_EQ(c.owner, group->getPlayerId());
        // A group that lies on the base and is not taken must remain there. Where none was added
        // the expectation is false as well, so one expression covers the four rows.
        EXPECT_EQ(c.groupLying && !c.takesTheLyingOne, base.getFormations().contains(&lying));
        if (!c.takesTheLyingOne)
        {
            EXPECT_EQ(0, group->getUnitsCount());
        }
        // The air group hangs below the carrier's formation. If it were also listed as a root
        // formation of its owner, it would count as a formation of its own.
        EXPECT_FALSE(formationTestForces(*ai, c.owner).getRootFormations().contains(group));
    }
}

namespace
{
// A base of `owner` holding a home formation, an empty and a manned
// formation, ten men, two persons, an unformed unit and goods of each sort.
struct HeldBase
{
    HeldBase(BaseFormationWorld& world, std::uint8_t owner)
        : base(world.base("A")), home(world.formation()), empty(world.formation()), manned(world.formation())
    {
        base.setOwner(owner);
        // The home formation is only registered here and never added to the base, so it stands for
        // one that is away when the base falls. The other two are really present.
        home.setRegBaseId(base.getId());
        base.getRegFormations().link(&home);
        manned.addUnit(world.unit("Ships.Cruiser"), false);
        manned.updateParams();
        base.addFormation(empty.getId(), false);
        base.addFormation(manned.getId(), false);
        base.addUnformedUnit(world.unit("Ships.Cruiser"));
        base.getMen().addMen(0, 1, 10, 0.5f);
        const ObjectAttributeRef data = makeObjectAttribute("Persons");
        for (const char* name : {"Abel", "Bree"})
            writeChildValue<IntegerAttribute>(getChildObject(data, name, true), "Charisma", 50);
        persons = std::make_unique<SLPersonManager>(data);
        for (const char* name : {"Abel", "Bree"})
            base.getPersons().link(persons->getPerson(name));
        const ObjectAttributeRef ammos = getChildObject(world.host.params, "Ammos", true);
        for (const char* piece : {"Ammo", "Torpedo"})
            getChildObject(ammos, piece, true);
        CargoHold& store = *base.getCargoStore(CargoHold::DRY);
        // The stores of a new base start with a limit of 0, so room has to be made before goods
        // are put in.
        store.setCapacity(100000.0f);
        store.add("Resources", "Iron", 50.0);
        store.addCount("Ammos", "Ammo", 20);
        store.addCount("Ammos", "Torpedo", 4);
        store.add("Goods", "Medicine", 30.0);
        base.getCargoStore(CargoHold::LIQUID)->setCapacity(100000.0f);
        base.getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 70.0);
    }

    SLBase& base;
    SLFormation& home;
    SLFormation& empty;
    SLFormation& manned;
    std::unique_ptr<SLPersonManager> persons;
};
}

TEST(SLBase, aCapturedBaseLosesWhatItsOwnerHadThereAndTakesTheNewOwnersOptions)
{
    struct Case
    {
        const char* what;
        std::uint8_t before;
        std::uint8_t after;
        bool loses;
        std::int32_t options;
    };
    // The computer's 1023 means the ten lowest bits are set and 2048 is not; the user gets the
    // campaign defaults, 2933. A base that belonged to nobody keeps its formations, men and
    // persons.
    const Case cases[] = {
        {"the user's base taken by the computer", 0, 1, true, 1023},
        {"a base of nobody taken by the user", SLBase::NO_PLAYER, 0, false, 1 | 4 | 16 | 32 | 64 | 256 | 512 | 2048},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseFormationWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        HeldBase held(world, c.before);
        // The ids are copied before the capture because it can destroy the formations, after which
        // the references in the fixture must not be used.
        const std::int32_t emptyId = held.empty.getId();
        const std::int32_t mannedId = held.manned.getId();
        SLBase& base = held.base;

        base.setPlayerId(c.after);
        EXPECT_EQ(c.after, base.getPlayerId());
        EXPECT_EQ(c.after, base.getEnemyFinder().getPlayerId());
        // The absent formation survives the loss of its home and merely ends up with no
        // registration, -1.
        EXPECT_EQ(c.loses ? -1 : base.getId(), held.home.getRegBaseId());
        EXPECT_EQ(c.loses, world.formations->getFormation(emptyId) == nullptr);
        EXPECT_EQ(c.loses, world.formations->getFormation(mannedId) == nullptr);
        EXPECT_EQ(c.loses ? 0 : 10, base.getMen().getTotal());
        EXPECT_EQ(c.loses ? 0 : 2, base.getPersonsCount());
        EXPECT_EQ(c.loses, held.persons->getPerson("Abel") == nullptr);
        // Unformed units stay with the base in both rows, unlike units that belong to a formation.
        EXPECT_EQ(1u, base.getUnformedUnits().size());
        // Resources and ordinary ammunition stay; special goods go.
        const CargoHold& store = *base.getCargoStore(CargoHold::DRY);
        EXPECT_FLOAT_EQ(50.0f, store.getAmount("Resources", "Iron"));
        EXPECT_EQ(20, store.getCount("Ammos", "Ammo"));
        // Torpedoes and medicine disappear in both rows, so this clearing does not depend on
        // whether the base had an owner before.
        EXPECT_EQ(0, store.getCount("Ammos", "Torpedo"));
        EXPECT_FLOAT_EQ(0.0f, store.getAmount("Goods", "Medicine"));
        EXPECT_FLOAT_EQ(70.0f, base.getCargoStore(CargoHold::LIQUID)->getAmount("Resources", "Oil"));
        // Only the twelve lowest bits are compared; higher ones are left out of this check.
        EXPECT_EQ(c.options, base.getOptions() & 4095);
        EXPECT_EQ(c.loses, base.getCommander().isAirAttackEnable());
        EXPECT_EQ(c.loses, base.getCommander().isBaseAirAttackEnable());
    }
}

TEST(SLBase, thePersonsOfACapturedBaseDieOrAreTakenPrisonerByTheirSidesOdds)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        double deaths;
    };
    for (const Case& c : {Case{"usa", 0, 0.2}, Case{"japan", 1, 0.9}})
    {
        SCOPED_TRACE(c.what);
        BaseFormationWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        auto log = std::make_unique<RecordingMessageList>();
        // The reference is taken before the list is moved into the message manager. Moving the
        // unique_ptr leaves the list itself where it is, so the reference stays valid as long as
        // the manager lives.
        const RecordingMessageList& lines = *log;
        SLMessageManager messages(std::move(log), std::make_unique<RecordingMessageList>());
        world.host.specTexts["IDS_MSG_OnPersonDeath"] = u"dead";
        world.host.specTexts["IDS_MSG_OnPersonCaptivity"] = u"prisoner";
        // The message log keeps its last 200 lines.
        const int count = 150;
        const ObjectAttributeRef data = makeObjectAttribute("Persons");
        for (int i = 0; i < count; ++i)
            getChildObject(data, "P" + std::to_string(1000 + i), true);
        SLPersonManager persons(data);
        SLBase& base = world.base("A");
        base.setOwner(c.owner);
        for (int i = 0; i < count; ++i)
            base.getPersons().link(persons.getPerson("P" + std::to_string(1000 + i)));
        // A fixed seed makes the outcome repeatable. It is set after the preparation, so that
        // draws made while building the world cannot shift the sequence.
        OgreExt::Math::buildRandTable(11);

        base.setPlayerId(std::uint8_t(1 - c.owner));
        const std::vector<StringW> texts = lines.texts();
        const auto dead = std::count(texts.begin(), texts.end(), StringW(u"dead"));
        const auto prisoners = std::count(texts.begin(), texts.end(), StringW(u"prisoner"));
        EXPECT_EQ(count, dead + prisoners);
        // For odds of 0.2 about 30 of the 150 should die, and the tolerance of 0.08 accepts 12
        // more or fewer. Whichever fate is drawn, the person leaves the manager.
        EXPECT_NEAR(c.deaths, double(dead) / count, 0.08);
        EXPECT_EQ(0u, persons.size());
        EXPECT_EQ(0, base.getPersonsCount());
    }
}

TEST(SLBase, aCapturedBasesPersonsMeetTheFatesTheSynchronisedStreamDraws)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        float deathChance;
        bool mission;
    };
    const Case cases[] = {{"usa's, campaign", 0, 0.2f, false}, {"japan's, mission", 1, 0.9f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseFormationWorld world;
        world.host.missionMode = c.mission;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        auto log = std::make_unique<RecordingMessageList>();
        auto important = std::make_unique<RecordingMessageList>();
        const RecordingMessageList& lines = *log;
        const RecordingMessageList& shown = *important;
        SLMessageManager messages(std::move(log), std::move(important));
        world.host.specTexts["IDS_MSG_OnPersonDeath"] = u"dead %par1%";
        world.host.specTexts["IDS_MSG_OnPersonCaptivity"] = u"prisoner %par1%";
        const ObjectAttributeRef data = makeObjectAttribute("Persons");
        // Abel is of the top rank; the charisma weighs the mood hits.
        const std::pair<const char*, int> ranks[] = {{"Abel", 4}, {"Bree", 1}, {"Cole", 2}};
        for (const auto& [name, rank] : ranks)
        {
            const ObjectAttributeRef person = getChildObject(data, name, true);
            writeChildValue<StringAttribute>(person, "Rank", "IDS_Rank_" + std::to_string(rank));
            writeChildValue<IntegerAttribute>(person, "Charisma", 60);
        }
        SLPersonManager persons(data);
        SLBase& base = world.base("A");
        base.setOwner(c.owner);
        // The rank names are saved now because the persons no longer exist once the base has been
        // captured.
        std::vector<StringW> rankNames;
        for (const auto& [name, rank] : ranks)
        {
            persons.getPerson(name)->setRank(std::uint8_t(rank));
            base.getPersons().link(persons.getPerson(name));
            rankNames.push_back(persons.getPerson(name)->getRankName());
        }
        // This cruiser is not placed on the base, so a changed mood shows that losing the persons
        // affects crews elsewhere too.
        const std::int32_t crew = world.unit("Ships.Cruiser");
        world.get(crew)->getMen().addMen(0, 0, 10, 0.2f);
        world.get(crew)->getMen().setMood(0.2f);

        const std::uint32_t seed = 23;
        OgreExt::Math::buildRandTable(seed);
        std::vector<StringW> expected;
        float mood = 0.2f;
        for (std::size_t i = 0; i < 3; ++i)
        {
            const float w = 0.6f;
            // Two numbers are drawn per person, first the mood change and then the fate; swapping
            // them would give other results from the same seed. A charisma of 60 gives the weight
            // 0.6, so rank 4 adds between 0.12 and 0.24 and the other ranks between 0.018 and
            // 0.06.
            mood += ranks[i].second == 4 ? OgreExt::Math::RangeRandom(0.2f * w, 0.4f * w)
                                         : OgreExt::Math::RangeRandom(0.03f * w, 0.1f * w);
            const bool dies = OgreExt::Math::UnitRandom() < c.deathChance;
            expected.push_back((dies ? u"dead " : u"prisoner ") + rankNames[i]);
        }
        // The prediction has used up part of the sequence, so the table is built again and the
        // capture starts from the same first number.
        OgreExt::Math::buildRandTable(seed);

        base.setPlayerId(std::uint8_t(1 - c.owner));
        // Each message is a header line and a text line.
        std::vector<StringW> texts;
        for (std::size_t k = 1; k < lines.lines.size(); k += 2)
            texts.push_back(lines.lines[k].text);
        EXPECT_EQ(expected, texts);
        // In mission mode the messages reach only the ordinary log. In a campaign each of the
        // three is also put on the important list.
        EXPECT_EQ(c.mission ? 0u : 3u, shown.texts().size());
        EXPECT_NEAR(mood, world.get(crew)->getMen().getMood(), 1e-5);
        EXPECT_EQ(0u, persons.size());
        const SLMessageHandler* handler = messages.getHandlerOfLine(lines.getItemCount() - 1);
        ASSERT_NE(nullptr, handler);
        EXPECT_EQ(SLMessageHandler::KIND_POINT, handler->mType);
        EXPECT_EQ(-1, handler->mBase);
    }
}

TEST(SLBase, formationsOnACapturedBaseGoWithTheirUnitsEmptyOnesFirst)
{
    BaseFormationWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    HeldBase held(world, 0);
    // The ids are copied because the formation and its own list are destroyed by the capture.
    const std::vector<std::int32_t> crewed(held.manned.getUnitsId().begin(), held.manned.getUnitsId().end());
    ASSERT_EQ(1u, crewed.size());
    const std::int32_t unformed = *held.base.getUnformedUnits().begin();
    // Clearing the log leaves only lines written by the capture, so the positions compared below
    // cannot come from the setup.
    world.env.log.lines.clear();

    held.base.setPlayerId(1);
    EXPECT_FALSE(world.get(crewed[0]));
    EXPECT_TRUE(world.get(unformed));
    const std::vector<std::string>& lines = world.env.log.lines;
    const auto emptyLine = std::find_if(lines.begin(), lines.end(), [](const std::string& line)
                                        { return line.find("SLDestroyFormation: SLBase::setPlayerId") == 0; });
    const auto mannedLine = std::find_if(lines.begin(), lines.end(), [](const std::string& line)
                                         { return line.find("have formations with units in SLBase::setPlayerId")
                                                  != std::string::npos; });
    // Both lines must be found before their positions are compared. A missing second line would
    // yield the end of the list, which lies behind any real line and would let the comparison
    // pass.
    ASSERT_NE(lines.end(), emptyLine);
    ASSERT_NE(lines.end(), mannedLine);
    EXPECT_LT(emptyLine, mannedLine);
    EXPECT_TRUE(world.env.log.contains("!mUnits.empty()"));
    EXPECT_TRUE(world.env.log.contains("SLBase::setPlayerIdDestroy unit " + std::to_string(crewed[0])));
    // The computer's base scouts twice a day and strikes from the air daily.
    EXPECT_TRUE(held.base.getScoutManager().isEnable());
    EXPECT_EQ(720, held.base.getScoutManager().getPeriod());
    EXPECT_EQ(1440, held.base.getCommander().getBaseAirAttackPeriod());
}

TEST(SLBase, theShippedTemplatesTellThePersonsFateByName)
{
    ScriptTestEnvironment env;
    // The real template file is loaded and handed to the test environment under its resource name,
    // so the string table reads it by the usual path. The capture tests use short texts of their
    // own and would not notice a changed placeholder in the shipped ones.
    std::ifstream in(QM_DATA_DIR "/arch0000/gui/StrategLevel_Spec.st", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    env.provider.resources["StrategLevel_Spec.st"] = text.str();
    const StringTable templates("res://StrategLevel_Spec.st", false);
    for (const char* key : {"IDS_MSG_OnPersonDeath", "IDS_MSG_OnPersonCaptivity"})
        EXPECT_NE(StringW::npos, templates.get(key).find(u"%name%")) << key;
}

TEST(SLBase, aBaseChangingHandsIsAHomeCountryBaseExactlyWhenItsZoneIs)
{
    BaseZoneWorld world;
    world.makeManager();
    world.makeZones();
    world.ai->init();
    for (std::int32_t zoneId : {0, 1})
    {
        SCOPED_TRACE(zoneId);
        const std::shared_ptr<SLZone> zone = world.zones->getZone(zoneId);
        SLBase& base = *world.manager->getBase(zone->getBaseId());
        // The flag is first set to the opposite of the zone's, so the capture has to correct it in
        // both directions.
        base.setMetropoly(!zone->isMetropoly());
        // The new owner differs from the old one whatever that was: an even id gives 1 and an odd
        // one gives 0. For nobody, 255 % 2 = 1, so the base goes to player 0.
        base.setPlayerId(std::uint8_t(1 - base.getPlayerId() % 2));
        EXPECT_EQ(zone->isMetropoly(), base.isMetropoly());
    }
}
