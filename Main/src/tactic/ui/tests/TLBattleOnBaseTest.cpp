/*
 * Checks what bursts and wrecked buildings cost a base in people and men, and how its ammunition
 * store and building records may be changed. A test fills an SLMen, hands its address to a battle
 * and then reads the losses back from the same object. The fixture installs a level host with the
 * zone's data and points uiHost at the battle. Where losses are drawn at random, a test notes the
 * table's position, acts, rewinds and repeats the draws in the same order to get the expected
 * count.
 */
#include "BaseBattleTestSupport.h"

#include "SLLevelHost.h"
#include "SLZone.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// These index the kinds of men in addMen and getKindCount.
constexpr int SEAMEN = 0;
constexpr int SOLDIERS = 2;
constexpr int ENGINEERS = 3;

// The campaign's zone of the base: 10,000 people on 100 square kilometres.
class ZoneHost : public SLLevelHost
{
public:
    ObjectAttributeRef getGameParams() const override { return params; }
    ObjectAttributeRef params = ObjectAttributeRef(QMCC::parseText(treeText(
        "GameParams", "<object name=\"Bases\"><object name=\"TestBase\"><integer name=\"Peoples\" value=\"10000\"/>"
                      "<float name=\"Area\" value=\"100\"/></object></object>")));
};

class TLBattleOnBaseTest : public BaseBattleFixture
{
protected:
    // The host is a member, so it is already built when this body runs. The destructor takes it
    // out again before the member dies, which leaves no dangling pointer behind.
    TLBattleOnBaseTest() { SLLevelHost::install(&zoneHost); }
    ~TLBattleOnBaseTest() override { SLLevelHost::install(nullptr); }

    std::shared_ptr<SLZone> makeZone() const
    {
        // The "Base" string must match the object name under "Bases" in ZoneHost, since the
        // population of 10,000 comes from there.
        return std::make_shared<SLZone>(0, parse("Zone", "<string name=\"Base\" value=\"TestBase\"/>"));
    }
    // Four bunkers of 30 men each: 120 men under a roof.
    static ObjectAttributeRef bunkers()
    {
        std::string records;
        for (int i = 0; i < 4; ++i)
            records += "<object name=\"B" + std::to_string(i) + "\"><float name=\"Health\" value=\"100\"/></object>";
        return parse("Buildings", "<object name=\"Bunker\"><object name=\"Buildings\">" + records +
                                      "</object></object>");
    }
    TLBattleOnBase& zoneBattle(SLMen& men, const std::shared_ptr<SLZone>& zone)
    {
        TLBattleOnBase::Campaign parts;
        parts.men = &men;
        parts.zone = zone;
        parts.buildings = bunkers();
        parts.owner = 0;
        battle = std::make_unique<TLBattleOnBase>(parts);
        // uiHost gets a bare pointer while the fixture keeps ownership. The crash test relies on
        // this link, as it hands the battle to nobody itself.
        uiHost.battle = battle.get();
        return *battle;
    }
    static std::uint16_t drawsSince(std::uint16_t position)
    {
        // The subtraction is done in int, and the cast brings it back to 16 bits so that a wrap of
        // the position still counts right: from 65535 to 1 gives -65534, which becomes 2.
        return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - position);
    }

    ZoneHost zoneHost;
};
} // namespace

TEST_F(TLBattleOnBaseTest, theTwoKindsOfBattleTakeTheirOwnerAndAttackerAndThePlannersLevel)
{
    const TLBattleOnBase planner(1, 3);
    EXPECT_TRUE(planner.isPlannerMode());
    // The level is the second argument plus one, so 3 gives 4.
    EXPECT_EQ(4, planner.getBaseLevel());
    EXPECT_EQ(1, planner.getBaseOwner());
    EXPECT_EQ(0, planner.getAttacker());
    ASSERT_NE(nullptr, planner.getDefenders());
    EXPECT_EQ(0, planner.getDefenders()->getTotal());
    EXPECT_EQ(0, planner.getLandingParty().getTotal());
    EXPECT_FALSE(planner.getBuildings());

    RecordingLogSink log;
    // The log sink is created first so that it catches the line this constructor writes. An
    // unknown base number still yields a battle, with owner 0 and attacker 1 but no base, zone or
    // defenders.
    const TLBattleOnBase unknown(42, getChildObject(sampleBase(), "Buildings", false), ObjectAttributeRef(), 0);
    EXPECT_FALSE(unknown.isPlannerMode());
    EXPECT_EQ(nullptr, unknown.getBase());
    EXPECT_EQ(nullptr, unknown.getZone());
    EXPECT_EQ(nullptr, unknown.getDefenders());
    EXPECT_EQ(0, unknown.getBaseOwner());
    EXPECT_EQ(1, unknown.getAttacker());
    EXPECT_EQ(1, log.countContaining("no base 42"));
}

TEST_F(TLBattleOnBaseTest, aBurstKillsTheZonesPeopleAndTheBasesMenOutsideShelter)
{
    SLMen men;
    men.addMen(SOLDIERS, 0, 200, 0.5f);
    const std::shared_ptr<SLZone> zone = makeZone();
    ASSERT_EQ(10000, zone->getPopulation());
    TLBattleOnBase& base = zoneBattle(men, zone);
    // Starts from a clean flag, so that the dirty state checked after the first real burst comes
    // from a burst.
    base.clearDirty();
    const std::uint16_t position = OgreExt::Math::GetRandomPos();

    // A burst of no sensible weight (a corrupt ammunition entry) kills nobody.
    for (const float weight : {std::nanf(""), -100.0f, std::numeric_limits<float>::infinity()})
        base.applyExplosionCasualties(weight);
    EXPECT_EQ(10000, zone->getPopulation());
    EXPECT_EQ(200, men.getTotal());

    // 100 kg reach 92 m: 10,000 × π × 92² × 0.5 / 10⁸ = 1.33 people.
    base.applyExplosionCasualties(100.0f);
    // People are rounded up, so 1.33 costs two. Men are rounded to the nearest: the same burst
    // takes 80 × π × 92² / (12 × 10⁶ × 200) = 0.09 % of 200, or 0.18 men, which is none.
    EXPECT_EQ(9998, zone->getPopulation());
    EXPECT_EQ(200, men.getTotal());
    EXPECT_TRUE(base.isDirty());

    // 10 t reach 920 m: 132.95 people, and 80 men outside of 200 lose the
    // share 80 × π × 920² / (12 × 10⁶ × 200) = 8.86 %.
    base.applyExplosionCasualties(10000.0f);
    // The second burst starts from 9998 people: 132.93 rounds up to 133 and leaves 9865. Of the
    // men, 8.86 % of 200 is 17.7, so 18 die. The share is worked out from the 80 outside but
    // applied to all 200.
    EXPECT_EQ(9865, zone->getPopulation());
    EXPECT_EQ(182, men.getTotal());
    // Bursts are pure arithmetic: none of the five calls moved the random table.
    EXPECT_EQ(0, drawsSince(position));
}

TEST_F(TLBattleOnBaseTest, anAircraftCrashingOnTheBasesLandKillsPeopleOutsideShelter)
{
    SLMen men;
    men.addMen(SOLDIERS, 0, 200, 0.5f);
    const std::shared_ptr<SLZone> zone = makeZone();
    zoneBattle(men, zone);
    const TLUnitRef plane = unit("bomber", TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    manager->add(plane);
    plane->IsIntersectionUnit = true;
    plane->HeightOverLand = 0.05f;
    plane->getAmmo()->WeightExplosive = 10000.0f;

    // The question has an effect of its own: asking whether the plane touches the land also sets
    // off its crash, and the counts below change through this call.
    EXPECT_TRUE(manager->isUnitIntersectWithLand(*plane));

    // The same 10 t as in the burst test, but on the full 10,000 people: 132.95 rounds up to 133.
    EXPECT_EQ(9867, zone->getPopulation());
    EXPECT_EQ(182, men.getTotal());
}

TEST_F(TLBattleOnBaseTest, withoutAZoneABurstKillsNobody)
{
    SLMen men;
    men.addMen(SOLDIERS, 0, 200, 0.5f);
    TLBattleOnBase& base = zoneBattle(men, nullptr);
    base.applyExplosionCasualties(10000.0f);
    // The men are spared as well, although 80 of them would be outside the bunkers.
    EXPECT_EQ(200, men.getTotal());
}

TEST_F(TLBattleOnBaseTest, aDestroyedPortPartKillsSeamenByItsShareThenAFewOfEveryone)
{
    SLMen men;
    men.addMen(SEAMEN, 0, 200, 0.5f);
    men.addMen(ENGINEERS, 0, 100, 0.5f);
    campaign(&men);
    const std::vector<TLStaticObject*> port = {&place("Port_a", "Port"), &place("Port_b", "Port")};
    buildings->bindBaseBuildings(getChildObject(sampleBase(), "Buildings", false));
    // The expected share below is 100 men over two parts, so the test stops here if the binding
    // gave another number.
    ASSERT_EQ(2, buildings->getPortParts());
    const std::uint16_t position = OgreExt::Math::GetRandomPos();

    battle->applyBuildingCasualties("Port");

    EXPECT_EQ(2, drawsSince(position));
    // The count of draws has to be checked before this rewind. Afterwards the same two numbers
    // come out again, and they must be asked for in the battle's order: seamen first, then
    // everyone.
    OgreExt::Math::SetRandomPos(position);
    const float seamenDraw = OgreExt::Math::RangeRandom(0.8f, 0.9f);
    const float everyoneDraw = OgreExt::Math::RangeRandom(0.0f, 0.1f);
    // Personal 100 over two parts: a share of 50 men.
    const int seamenLeft = 200 - static_cast<int>(std::lround(200.0f * seamenDraw * 50.0f / 200.0f));
    // The second loss is spread over those still alive. With draws of 0.84 and 0.05, 42 seamen die
    // first and 158 stay; then 2.5 men out of 258 is 0.97 %, which costs two more seamen and one
    // engineer.
    const float everyone = everyoneDraw * 50.0f / static_cast<float>(seamenLeft + 100);
    EXPECT_EQ(seamenLeft - std::lround(seamenLeft * everyone), men.getKindCount(SEAMEN));
    EXPECT_EQ(100 - std::lround(100 * everyone), men.getKindCount(ENGINEERS));
    // The first step alone takes 0.8 to 0.9 of 50 men, that is 40 to 45 seamen. The few lost in
    // the second step come on top and are not part of this range.
    EXPECT_GE(seamenLeft, 155);
    EXPECT_LE(seamenLeft, 160);
}

TEST_F(TLBattleOnBaseTest, aKindWithoutPersonalKillsNobodyAndDrawsNothing)
{
    SLMen men;
    men.addMen(SOLDIERS, 0, 200, 0.5f);
    campaign(&men).clearDirty();
    const std::uint16_t position = OgreExt::Math::GetRandomPos();

    // A whole kind, one record of it and a kind that does not exist are all passed over before a
    // random number is drawn.
    for (const char* path : {"Defence", "Defence.Defence_0", "Nowhere"})
        battle->applyBuildingCasualties(path);

    EXPECT_EQ(200, men.getTotal());
    EXPECT_EQ(0, drawsSince(position));
    EXPECT_FALSE(battle->isDirty());
}

TEST_F(TLBattleOnBaseTest, aHouseKillsSoldiersFirstAndAKindHousingNoSoldiersEveryoneAtOnce)
{
    // "Radar" houses five men of no particular kind.
    getChildObject(getChildObject(host.gameParams, "Buildings", false), "Radar", true)
        ->createChild(ATTR_INTEGER, "Personal")
        ->fromString("5");
    struct Case
    {
        const char* path;
        bool soldiersFirst;
        float share;
    };
    for (const Case& c : {Case{"House.House_0", true, 100.0f}, Case{"Radar", false, 5.0f}})
    {
        SLMen men;
        men.addMen(SOLDIERS, 0, 1000, 0.5f);
        campaign(&men);
        const std::uint16_t position = OgreExt::Math::GetRandomPos();

        battle->applyBuildingCasualties(c.path);

        // Two draws mean soldiers first and then everyone, one draw means everyone at once.
        EXPECT_EQ(c.soldiersFirst ? 2 : 1, drawsSince(position)) << c.path;
        OgreExt::Math::SetRandomPos(position);
        long expected = 1000;
        if (c.soldiersFirst)
        {
            expected -= std::lround(OgreExt::Math::RangeRandom(0.8f, 0.9f) * c.share);
            // With soldiers as the one kind present, the share of the survivors times their number
            // gives back draw × share, so the head count drops out. For a house, draws of 0.85 and
            // 0.04 cost 85 and 4 men and leave 911.
            expected -= std::lround(OgreExt::Math::RangeRandom(0.0f, 0.1f) * c.share);
        }
        else
            expected -= std::lround(OgreExt::Math::RangeRandom(0.7f, 1.0f) * c.share);
        EXPECT_EQ(expected, men.getTotal()) << c.path;
    }
}

TEST_F(TLBattleOnBaseTest, theStoreCountsRoundsByNumberOrByWeight)
{
    SLMen men;
    TLBattleOnBase& base = campaign(&men);
    struct Case
    {
        const char* ammo;
        std::int32_t amount;
    };
    // Written by hand into a campaign's file: no count, a weight past every
    // count, a wrong type.
    const ObjectAttributeRef store = base.getAmmoStore();
    store->addChild(QMCC::parseText(treeText("Huge", "<float name=\"Weight\" value=\"1e30\"/>"
                                                     "<float name=\"OneWeight\" value=\"1e-30\"/>")));
    store->addChild(QMCC::parseText(treeText("Weightless", "<float name=\"Weight\" value=\"10\"/>"
                                                           "<float name=\"OneWeight\" value=\"0\"/>")));
    store->addChild(QMCC::parseText(treeText("Text", "<string name=\"Amount\" value=\"12\"/>"
                                                     "<boolean name=\"IsInt\" value=\"true\"/>")));
    // "Huge" would be 10⁶⁰ rounds and stops at the largest 32-bit number. "Weightless" would
    // divide by zero and counts as none, as does an "Amount" that is text.
    for (const Case& c : {Case{"SampleShell", 40}, Case{"SampleBomb", 3}, Case{"SamplePowder", 7},
                          Case{"SampleEmptyShell", 0}, Case{"Unknown", 0}, Case{"Huge", 2147483647},
                          Case{"Weightless", 0}, Case{"Text", 0}})
        EXPECT_EQ(c.amount, base.getBaseAmmoAmount(c.ammo)) << c.ammo;

    // The return value is the number left, and the weight follows the count: 40 rounds weigh 1000,
    // so one weighs 25 and 39 weigh 975. A negative number puts rounds back.
    EXPECT_EQ(39, base.takeBaseAmmo("SampleShell", 1));
    EXPECT_DOUBLE_EQ(975.0, getFloatValue(base.getAmmoStore()->findByDottedPath("SampleShell.Weight"), 0.0));
    EXPECT_EQ(40, base.takeBaseAmmo("SampleShell", -1));
    EXPECT_DOUBLE_EQ(1000.0, getFloatValue(base.getAmmoStore()->findByDottedPath("SampleShell.Weight"), 0.0));
    // A store kept by weight counts no "Amount".
    EXPECT_EQ(0, base.takeBaseAmmo("SampleBomb", 1));
    EXPECT_EQ(2, base.getBaseAmmoAmount("SampleBomb"));
    // An empty entry keeps its count.
    EXPECT_EQ(0, base.takeBaseAmmo("SampleEmptyShell", 1));
    EXPECT_EQ(0, base.getBaseAmmoAmount("SampleEmptyShell"));
    // A planner battle has no store and answers 0.
    EXPECT_EQ(0, TLBattleOnBase(0, 1).getBaseAmmoAmount("SampleShell"));
}

TEST_F(TLBattleOnBaseTest, recordsAreAddressedByKindAndNameOnly)
{
    SLMen men;
    TLBattleOnBase& base = campaign(&men);
    const ObjectAttributeRef tree = base.getBuildings();

    base.setBuildingHealth("House.House_1", 300.0f);
    // A path needs exactly two parts, kind and name. One part, three parts or an unknown name
    // change nothing and create no record.
    base.setBuildingHealth("House", 1.0f);
    base.setBuildingHealth("House.House_2.Health", 1.0f);
    base.setBuildingHealth("House.Nowhere", 1.0f);
    EXPECT_FLOAT_EQ(300.0f, recordHealth(tree, "House", "House_1"));
    EXPECT_FLOAT_EQ(800.0f, recordHealth(tree, "House", "House_2"));
    EXPECT_FALSE(hasRecord(tree, "House", "Nowhere"));

    EXPECT_FALSE(base.removeBuildingRecord("House"));
    EXPECT_TRUE(base.removeBuildingRecord("House.House_0"));
    // A second removal finds nothing and says so.
    EXPECT_FALSE(base.removeBuildingRecord("House.House_0"));
    EXPECT_FALSE(hasRecord(tree, "House", "House_0"));
    EXPECT_TRUE(hasRecord(tree, "House", "House_1"));
}

TEST_F(TLBattleOnBaseTest, aPlannerBattleHasNoRecordsToChange)
{
    TLBattleOnBase planner(0, 2);
    uiHost.battle = &planner;
    TLStaticObject& house = place("House_a", "House");
    house.setHealthPercent(30.0f);
    EXPECT_FALSE(planner.removeBuildingRecord("House.House_0"));
    planner.setBuildingHealth("House.House_0", 5.0f);
    EXPECT_EQ(0, planner.takeBaseAmmo("SampleShell", 1));
    // The planner's building tree is empty, and the house on the map must keep its 30 per cent.
    buildings->writeBaseBuildingHealth(planner.getBuildings());
    EXPECT_FLOAT_EQ(30.0f, house.getHealthPercent());
    // The planner is a local and uiHost outlives it, so the pointer is cleared before the planner
    // goes.
    uiHost.battle = nullptr;
}
