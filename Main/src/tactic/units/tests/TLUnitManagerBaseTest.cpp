/*
 * The tests cover what the unit manager does around a base battle: counting crews and units inside
 * a landing zone, reporting ground defences, and bursts where something meets the ground. Units
 * are registered through put(), and the manager's reports are read back from the lists and
 * counters of baseHost. The landing zone is made by a separate call, so a test can first check the
 * answers without one.
 */
#include "BaseBattleHost.h"

#include "SLMen.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLUnitAmmo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int SOLDIERS = 2;
// As a kind for countMen() this sums over the kinds of men. The kinds 5 and -1 lie outside the
// range and are answered with -1.
constexpr int ALL_KINDS = 4;

// Units registered straight from the test, some with crews, and a landing
// zone of radius 100 around (1000, 0, 0) when the test asks for one.
class TLUnitManagerBaseTest : public UnitManagerFixture
{
protected:
    TLUnitManagerBaseTest()
    {
        baseHost.gameParams = host.gameParams;
        TLUnitHost::install(&baseHost);
        make();
    }
    // Areas and manager go while baseHost is still installed, and the base's host is put back
    // before baseHost, a member of this class, is destroyed.
    ~TLUnitManagerBaseTest() override
    {
        areas.reset();
        manager.reset();
        TLUnitHost::install(&host);
    }

    // IsShip is set for ground units too, so where a test tells the two apart, IsGround decides.
    TLUnitRef put(const std::string& name, std::int32_t player, const Ogre::Vector3& at, bool ground = false)
    {
        TLUnitRef built = unit(name, TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE);
        built->IsShip = true;
        built->IsGround = ground;
        built->PlayerID = player;
        built->setMaxHealth(100.0f);
        built->setPosition(at);
        manager->add(built);
        return built;
    }
    // A crew of soldiers at one experience level (0 Recruit to 4 Elite).
    static void crew(TLUnit& unit, std::int32_t soldiers, int level)
    {
        unit.Men = std::make_unique<SLMen>();
        unit.Men->addMen(SOLDIERS, level, soldiers, 0.5f);
    }
    // The zone reaches from x = 900 to 1100 along the axis, so 1050 is inside and 1200 outside.
    void makeLandingZone()
    {
        areas = std::make_unique<TLAreaManager>(world.scene);
        areas->registerStandardFactories();
        TLArea* zone = areas->createArea("LandingZone", "Circular", "Invisible");
        zone->setPosition(Ogre::Vector3(1000.0f, 0.0f, 0.0f));
        zone->setDimensions(100.0f, 100.0f);
    }

    BaseBattleHost baseHost;
    std::unique_ptr<TLAreaManager> areas;
};
} // namespace

TEST_F(TLUnitManagerBaseTest, countMenAddsTheCrewsOfThePlayerAndAveragesOverCrewsWithSuchMen)
{
    crew(*put("a_elite", 0, Ogre::Vector3(1000, 0, 0)), 10, 4);
    crew(*put("b_recruits", 0, Ogre::Vector3(5000, 0, 0)), 30, 0);
    put("c_nocrew", 0, Ogre::Vector3(1000, 0, 10));
    crew(*put("d_enemy", 1, Ogre::Vector3(1000, 0, 20)), 5, 4);
    struct Case
    {
        int kind;
        std::int32_t player;
        bool inZone;
        std::int32_t men;
        float mean;
    };
    const auto check = [this](const std::vector<Case>& cases) {
        for (const Case& c : cases)
        {
            // Starts at a value no case expects, so a mean left unwritten is noticed.
            float mean = -1.0f;
            EXPECT_EQ(c.men, manager->countMen(c.kind, c.player, mean, c.inZone))
                << c.kind << " " << c.player << " " << c.inZone;
            EXPECT_FLOAT_EQ(c.mean, mean) << c.kind << " " << c.player << " " << c.inZone;
        }
    };
    // The mean is taken over crews, not men: level 4 counts as 1 and level 0 as 0, so player 0 has
    // (1 + 0) / 2 = 0.5, where weighing by men would give 10 / 40. Player -1 stands for all
    // players: (1 + 0 + 1) / 3. The unit without a crew does not enter the mean.
    check({{SOLDIERS, 0, false, 40, 0.5f},
           {SOLDIERS, -1, false, 45, 2.0f / 3.0f},
           {ALL_KINDS, 1, false, 5, 1.0f},
           {0, 0, false, 0, 0.0f},
           {5, 0, false, -1, 0.0f},
           {-1, 0, false, -1, 0.0f},
           // No area, nobody inside it.
           {SOLDIERS, 0, true, 0, 0.0f}});

    makeLandingZone();

    // The recruits at x = 5000 drop out, which leaves 10 elite men, or 15 with the enemy's.
    check({{SOLDIERS, 0, true, 10, 1.0f}, {SOLDIERS, -1, true, 15, 1.0f}, {5, 0, true, -1, 0.0f}});
}

TEST_F(TLUnitManagerBaseTest, shipsInTheLandingZoneAreThePlayersShipsInsideTheArea)
{
    put("a_in", 0, Ogre::Vector3(1050, 0, 0));
    put("b_out", 0, Ogre::Vector3(1200, 0, 0));
    put("c_enemy_in", 1, Ogre::Vector3(1000, 0, 0));
    // Two null entries to begin with, to show that the vector is emptied even when there is no
    // zone.
    TLUnitManager::UnitVector found(2, nullptr);
    EXPECT_EQ(0, manager->getShipsInLandingZone(0, &found));
    EXPECT_TRUE(found.empty());

    makeLandingZone();

    EXPECT_EQ(1, manager->getShipsInLandingZone(0, &found));
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("a_in", found.front()->getNameRef());
}

TEST_F(TLUnitManagerBaseTest, unitsInTheLandingZoneAreThePlayersLivingUnitsOfAnyKindInsideTheArea)
{
    put("a_ship_in", 0, Ogre::Vector3(1050, 0, 0));
    // Neither a ship nor in the air, yet it counts here, unlike in the search for ships.
    put("b_ground_in", 0, Ogre::Vector3(1000, 0, 50), true)->IsShip = false;
    // It lies at the very centre, so only its death can keep it out.
    put("c_dead_in", 0, Ogre::Vector3(1000, 0, 0))->makeMeDead(false, "test", -1, 0);
    put("d_out", 0, Ogre::Vector3(1200, 0, 0));
    put("e_enemy_in", 1, Ogre::Vector3(1000, 0, 0));
    TLUnitManager::UnitVector found(2, nullptr);
    EXPECT_EQ(0, manager->getUnitsInLandingZone(0, &found)) << "no zone, nobody inside";
    EXPECT_TRUE(found.empty());

    makeLandingZone();

    EXPECT_EQ(2, manager->getUnitsInLandingZone(0, &found));
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ("a_ship_in", found[0]->getNameRef());
    EXPECT_EQ("b_ground_in", found[1]->getNameRef());
}

TEST_F(TLUnitManagerBaseTest, groundDefencesReportHealthOrLoseTheirRecordWithItsMenOnce)
{
    put("gun_a", 1, Ogre::Vector3::ZERO, true)->setHealth(60.0f);
    put("gun_b", 1, Ogre::Vector3::ZERO, true)->setDead(true);
    // Four outcomes: gun_a lives and reports its health, gun_b is registered but dead, "gone" has
    // no unit at all, and "unknown" has neither a unit nor a record in the host, so nothing is
    // lost for it.
    manager->GroundUnitsStrateg = {
        {"gun_a", "AAGun.G0"}, {"gun_b", "AAGun.G1"}, {"gone", "Artillery.A0"}, {"unknown", "AAGun.G9"}};
    baseHost.records = {"AAGun.G0", "AAGun.G1", "Artillery.A0"};

    manager->reportGroundDefences();
    // The second call must add no casualties, since the first one already took the records away.
    manager->reportGroundDefences();

    EXPECT_EQ((std::map<std::string, float>{{"AAGun.G0", 60.0f}}), baseHost.healths);
    // In unit-name order: "gone" before "gun_b".
    EXPECT_EQ((std::vector<std::string>{"Artillery.A0", "AAGun.G1"}), baseHost.casualties);
}

TEST_F(TLUnitManagerBaseTest, outsideABaseBattleNoDefenceIsReported)
{
    baseHost.baseBattle = false;
    manager->GroundUnitsStrateg = {{"gone", "AAGun.G0"}};
    baseHost.records = {"AAGun.G0"};
    manager->reportGroundDefences();
    EXPECT_TRUE(baseHost.casualties.empty());
    // The record must survive too, although its unit is missing.
    EXPECT_EQ(1u, baseHost.records.size());
}

TEST_F(TLUnitManagerBaseTest, aDeadGroundUnitReportsTheDefencesAtOnceAndAnyOtherMarksARecount)
{
    const TLUnitRef gun = put("gun", 1, Ogre::Vector3::ZERO, true);
    const TLUnitRef ship = put("ship", 1, Ogre::Vector3::ZERO);
    manager->GroundUnitsStrateg = {{"gun", "AAGun.G0"}};
    baseHost.records = {"AAGun.G0"};

    // A ship's death only raises the recount, while the gun's death below reports at once and
    // leaves the count at 1.
    ship->makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(1, baseHost.recounts);
    EXPECT_TRUE(baseHost.casualties.empty());

    gun->makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(1, baseHost.recounts);
    EXPECT_EQ(std::vector<std::string>{"AAGun.G0"}, baseHost.casualties);
}

TEST_F(TLUnitManagerBaseTest, whatMeetsTheGroundInABaseBattleBurstsWithItsExplosiveWeight)
{
    struct Case
    {
        bool baseBattle;
        bool withAmmo;
        std::vector<float> bursts;
    };
    for (const Case& c : {Case{true, true, {250.0f}}, Case{true, false, {0.0f}}, Case{false, true, {}}})
    {
        baseHost.baseBattle = c.baseBattle;
        // The host is shared by the cases, so bursts of the one before must not count.
        baseHost.bursts.clear();
        // The number of expected bursts and the letter keep the names apart: bomb1a, bomb1b and
        // bomb0a.
        const TLUnitRef bomb = put("bomb" + std::to_string(c.bursts.size()) + (c.withAmmo ? "a" : "b"), 0,
                                   Ogre::Vector3(0, 5, 0));
        bomb->IsIntersectionUnit = true;
        bomb->HeightOverLand = 0.0f;
        if (c.withAmmo)
            bomb->getAmmo()->WeightExplosive = 250.0f;

        // Outside a base battle the contact is still answered with true; what is missing there is
        // the burst. Without ammo set, a burst is still reported, with weight 0.
        EXPECT_TRUE(manager->isUnitIntersectWithLand(*bomb));

        EXPECT_EQ(c.bursts, baseHost.bursts) << c.baseBattle << c.withAmmo;
    }
}
