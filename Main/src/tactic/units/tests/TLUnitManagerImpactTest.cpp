/*
 * Tests what happens when projectiles, aircraft and blasts meet other units: who may be hit, how
 * much ship and part health is lost, who is credited, and what is removed. Most tests build units
 * straight into the active list and call checkUnitIntersection or an explosion method; others run
 * a whole manager step to show that it reaches the same code. Damage draws come from one shared
 * random table, so a test can draw the expected numbers first, set the table back and then run the
 * code. RecordingUnit notes how units died, and the last tests repeat a whole bombing to check
 * that equal seeds give equal results.
 */
#include "CombatRules.h"
#include "NetClient.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLAirUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitSceneComponent.h"
#include "WeaponsTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t IMPACT_SEED = 77;
// Large next to the losses in these tests, so a touched part normally survives and a hit shows as
// any value below this.
constexpr double PART_HEALTH = 1000.0;

// Leaves the table at `position` counted from a fresh table of the seed.
void rewindTo(std::uint16_t position)
{
    // Drawing an expected value moves the table on. Tests note the position, draw, and come back
    // here, so that the code under test receives the very same numbers. This works only for
    // positions counted from IMPACT_SEED, because that table is rebuilt.
    OgreExt::Math::buildRandTable(IMPACT_SEED);
    while (OgreExt::Math::GetRandomPos() != position)
        OgreExt::Math::UnitRandom();
}

struct Death
{
    std::string reason;
    std::int32_t killer;
    // The tests below expect 2 for bombs and flying bombs, 3 for a missile's burst and 0 for a
    // crash.
    std::int32_t cause;
};

// A unit that records how it died; "O11" when told to be a flying bomb.
template <class Base>
class RecordingUnit : public Base
{
public:
    using Base::Base;
    void makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause) override
    {
        // This is asked before the base class marks the unit dead. Later calls on a dead unit are
        // not recorded, so a list of one entry means one death and not one call.
        if (!this->isDead())
            deaths.push_back({reason, killer, cause});
        Base::makeMeDead(shatter, reason, killer, cause);
    }
    const std::string& getTypeName() const override { return typeName.empty() ? Base::getTypeName() : typeName; }
    // Like a unit whose controller crashed it during the step.
    bool update() override
    {
        const bool going = Base::update();
        // Set after the base update, so the manager finds the flag when update returns, and once
        // set it stays set.
        this->UnitIsCrashed = this->UnitIsCrashed || crashInUpdate;
        return going;
    }

    std::vector<Death> deaths;
    std::string typeName;
    bool crashInUpdate = false;
};
using ImpactUnit = RecordingUnit<TLUnit>;
using ImpactShip = RecordingUnit<TLShip>;

class TLUnitManagerImpactTest : public WeaponsFixture
{
protected:
    TLUnitManagerImpactTest()
    {
        // Each test starts from the same table, so its draws do not depend on which tests ran
        // before.
        OgreExt::Math::buildRandTable(IMPACT_SEED);
        // The power of 40 and the defence of 2 are the numbers behind the expected part loss for
        // units that are not ships.
        defineProjectile("imp_bomb").ExploPower = 40.0f;
        defineTemplate("imp_plain", "default").DefenceKoef = 2.0f;
        TLUnitTemplateInfo& sub = defineTemplate("imp_sub", "ship");
        sub.Icon = "Submarine";
        // The damage of a bomb is worked out from the ammunition entry with the same name as its
        // template; without one the calculation throws, as a later test shows.
        const ObjectAttributeRef entry =
            getChildObject(getChildObject(weapons.gameParams, "Ammos", true), "imp_bomb", true);
        getChildAttribute<FloatAttribute>(entry, "Weight", true)->setValue(0.5);
        getChildAttribute<FloatAttribute>(entry, "WeightExplosive", true)->setValue(0.2);
        getChildAttribute<FloatAttribute>(entry, "Caliber", true)->setValue(500.0);
        getChildAttribute<StringAttribute>(entry, "WarHeadTyp", true)->setValue("AP");
        getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue("Bomb");
    }

    // A unit in the active list with one mesh part of radius 1 at its centre.
    template <class Unit = ImpactUnit>
    Unit& active(const std::string& templateName, std::uint32_t flags, std::int32_t player,
                 const Ogre::Vector3& at = Ogre::Vector3(0, 5, 0), int parts = 1)
    {
        // The new unit becomes the last entry of owners, which is why tests can register it with
        // owners.back(), as long as they do so before making another.
        Unit& made = makeOwner<Unit>("imp", templateName, flags, at);
        made.PlayerID = player;
        made.setMaxHealth(100.0f);
        made.setHealth(100.0f);
        made.BoundingRadius = 5.0f;
        for (int i = 0; i < parts; ++i)
        {
            auto* part = new TLUnitSceneComponent(makeObjectAttribute("Hull" + std::to_string(i)));
            part->mPortKind = TLUnitComponent::PORT_MESH;
            // Units made at the same place have bubbles around the same point, so they touch
            // unless a rule keeps them apart.
            part->mHitBubbles = {{1.0f, Ogre::Vector3::ZERO}};
            made.addComponent(part);
            part->mHealth = PART_HEALTH;
        }
        // This enters the active list alone. A test that runs a whole step with the unit updating
        // also has to register it with add.
        manager->addActiveUnit(&made);
        return made;
    }
    ImpactShip& ship(std::int32_t player, float health, int parts = 1)
    {
        defineTemplate("imp_ship", "ship");
        ImpactShip& made = active<ImpactShip>("imp_ship", TLUnit::UF_SHIP, player, Ogre::Vector3(0, 5, 0), parts);
        made.SideArmor = 10.0f;
        made.TopArmor = 10.0f;
        // Health is written to the field directly, so it may exceed the maximum of 300, as the 400
        // used in the bombing test does.
        made.Health = health;
        made.MaxHealth = 300.0f;
        return made;
    }
    ImpactUnit& bomb(std::int32_t player)
    {
        ImpactUnit& made = active("imp_bomb", TLUnit::UF_DROPPED_ROUND, player);
        made.Speed = Ogre::Vector3(0, -100, 0);
        // Well under the limit of 30 above the surface, beyond which a bomb is not tested against
        // other units.
        made.HeightOverLand = 5.0f;
        return made;
    }
    static double partHealth(const TLUnit& unit, std::size_t index = 0) { return unit.Components[index]->mHealth; }
};
}

TEST_F(TLUnitManagerImpactTest, onlyPairsTheRulesAllowMeet)
{
    struct Case
    {
        const char* label;
        std::uint32_t pFlags;
        std::int32_t pPlayer;
        float pHeight;
        std::uint32_t uFlags;
        std::int32_t uPlayer;
        bool selfDamaging;
        int launcher; // 1: U launched P, 2: P launched U
        bool hits;
    };
    constexpr std::uint32_t B = TLUnit::UF_DROPPED_ROUND;
    constexpr std::uint32_t A = TLUnit::UF_IS_PLANE;
    constexpr std::uint32_t OWN = TLUnit::UF_PLAYER_FLOWN;
    // The height limit of 30 includes 30.0. Units of one side meet if self damage is on or if
    // 0x100 is set on the projectile, but two aircraft of one player need that flag even with self
    // damage. Being launched by the other unit rules out a hit in both directions, and so does a
    // target with player -1.
    const Case cases[] = {
        {"bomb on a foreign unit", B, 0, 5.0f, 0, 1, false, 0, true},
        {"bomb at 30.0 above the surface", B, 0, 30.0f, 0, 1, false, 0, true},
        {"bomb at 30.01 above the surface", B, 0, 30.01f, 0, 1, false, 0, false},
        {"own side", B, 0, 5.0f, 0, 0, false, 0, false},
        {"own side with self damage", B, 0, 5.0f, 0, 0, true, 0, true},
        {"own side, projectile carries 0x100", B | OWN, 0, 5.0f, 0, 0, false, 0, true},
        {"two aircraft of one player", A, 0, 5.0f, A, 0, true, 0, false},
        {"two aircraft of one player, one carries 0x100", A, 0, 5.0f, A | OWN, 0, true, 0, true},
        {"two projectiles", B, 0, 5.0f, TLUnit::UF_TORPEDO, 1, false, 0, false},
        {"a missile is hit only by a missile", A, 0, 5.0f, TLUnit::UF_MISSILE, 1, false, 0, false},
        {"U launched P", B, 0, 5.0f, 0, 1, false, 1, false},
        {"P launched U", A, 0, 5.0f, 0, 1, false, 2, false},
        {"target without player", B, 0, 5.0f, 0, -1, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Units of the last case would still be hit here. They leave the active list before owners
        // lets go of them, so the list does not name released units.
        while (!manager->getActiveUnits().empty())
            manager->removeActiveUnit(manager->getActiveUnits().front());
        owners.clear();
        manager->SelfDamaging = c.selfDamaging;
        ImpactUnit& p = active("imp_bomb", c.pFlags, c.pPlayer);
        p.HeightOverLand = c.pHeight;
        ImpactUnit& u = active("imp_plain", c.uFlags, c.uPlayer);
        if (c.launcher == 1)
            p.UnitWhoThrowBombUnit = &u;
        if (c.launcher == 2)
            u.UnitWhoThrowBombUnit = &p;
        manager->checkUnitIntersection(p);
        // The two units share one position, so the rule under test alone decides whether the part
        // loses health.
        EXPECT_EQ(c.hits, partHealth(u) < PART_HEALTH);
    }
}

TEST_F(TLUnitManagerImpactTest, aShipIsNeverATestedProjectile)
{
    ImpactShip& p = ship(0, 300.0f);
    ImpactUnit& u = active("imp_plain", 0, 1);
    // The table position shows that the call ended before drawing anything, on top of leaving
    // health and waiting time alone.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    manager->checkUnitIntersection(p);
    EXPECT_EQ(PART_HEALTH, partHealth(u));
    EXPECT_EQ(0, p.NotIntersectionTime);
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
}

TEST_F(TLUnitManagerImpactTest, aTestedNonMissileSitsOutTwoGraphicsUpdates)
{
    ImpactUnit& alone = bomb(0);
    manager->checkUnitIntersection(alone);
    // The bomb has nobody to meet and still has to wait: the pause follows from being tested, not
    // from hitting.
    EXPECT_EQ(2, alone.NotIntersectionTime);
    ImpactUnit& missile = active("imp_bomb", TLUnit::UF_MISSILE, 0, Ogre::Vector3(500, 500, 0));
    missile.HeightOverLand = 400.0f;
    manager->checkUnitIntersection(missile);
    EXPECT_EQ(0, missile.NotIntersectionTime);
}

TEST_F(TLUnitManagerImpactTest, aBombOnAShipDamagesItsHealthOnceAndEveryTouchedPartByAShare)
{
    ImpactShip& target = ship(1, 300.0f, 2);
    ImpactUnit& p = bomb(0);
    p.mUnitWhoThrowBombPlayerId = 3;
    const float damage = TLMissileUnit::getDamageFromBombs(&target, &p);
    ASSERT_GT(damage, 0.0f);
    // The ship is left with exactly 100 after one application of the damage, whereas a second one
    // for the second part would take it lower. The parts get ten times the damage, so none can
    // reach 0.
    target.Health = damage + 100.0f;
    for (TLUnitComponent* part : target.Components)
        part->mHealth = 10.0 * damage;
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    // Each touched part loses its own draw between 0.4 and 0.8 of the damage. The draws follow the
    // order of the parts, so first belongs to index 0 and second to index 1.
    const float first = OgreExt::Math::RangeRandom(0.4f * damage, 0.8f * damage);
    const float second = OgreExt::Math::RangeRandom(0.4f * damage, 0.8f * damage);
    rewindTo(start);
    manager->checkUnitIntersection(p);
    EXPECT_FLOAT_EQ(100.0f, target.getHealth());
    // The prediction is in floats while part health is a double, hence the wider tolerance.
    EXPECT_NEAR(10.0 * damage - first, partHealth(target, 0), 1e-2);
    EXPECT_NEAR(10.0 * damage - second, partHealth(target, 1), 1e-2);
    EXPECT_NE(0u, p.Flags & TLUnit::UF_REMOVE);
    EXPECT_TRUE(target.deaths.empty());
}

TEST_F(TLUnitManagerImpactTest, aBombThatEmptiesAShipKillsItForTheFiringPlayer)
{
    struct Case
    {
        std::int32_t firing;
        std::int32_t credited;
    };
    // The kill goes to the player who fired, 3, and not to the bomb's own player 0. An unknown
    // firing player of -1 is credited as 0.
    for (const Case& c : {Case{3, 3}, Case{-1, 0}})
    {
        SCOPED_TRACE(c.firing);
        ImpactShip& target = ship(1, 1.0f);
        ImpactUnit& p = bomb(0);
        p.mUnitWhoThrowBombPlayerId = c.firing;
        manager->checkUnitIntersection(p);
        ASSERT_EQ(1u, target.deaths.size());
        EXPECT_EQ(c.credited, target.deaths[0].killer);
        EXPECT_EQ(2, target.deaths[0].cause);
        EXPECT_EQ("TLUnitManager::checkUnitIntersection - 5", target.deaths[0].reason);
        manager->removeActiveUnit(&target);
        manager->removeActiveUnit(&p);
    }
}

// A missile that meets a ship makes it its target and bursts on it: the hit
// rule's damage, then its burst's direct hit, for the missile's side.
TEST_F(TLUnitManagerImpactTest, aMissileTakesTheShipItMeetsAsItsTargetAndBurstsOnIt)
{
    const struct
    {
        float health;
        bool dies;
    } cases[] = {{300.0f, false}, {60.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.health);
        TLUnitTemplateInfo& info = defineTemplate("imp_missile_R", "missile");
        ImpactShip& target = ship(1, c.health);
        // Without side armour and fire risk the loss comes down to the two plain hits computed
        // below.
        target.SideArmor = 0.0f;
        target.FireRisk = 0.0f;
        auto& missile = active<TLMissileUnit>("imp_missile_R", TLUnit::UF_MISSILE | TLUnit::UF_DROPPED_ROUND, 0);
        missile.mUnitWhoThrowBombPlayerId = 3;
        const float hit =
            combatDamage(1, info.ExploWeight, info.Weight, static_cast<std::int32_t>(info.MissileMaxSpeed));
        manager->checkUnitIntersection(missile);
        EXPECT_EQ(missile.Target, &target);
        EXPECT_TRUE(missile.isDead());
        EXPECT_NE(0u, missile.Flags & TLUnit::UF_REMOVE);
        // The loss is twice the same hit, once from the contact and once from the burst. The
        // formula also holds for the ship that dies, so its health is not cut off at 0.
        EXPECT_FLOAT_EQ(target.getHealth(), c.health - 2.0f * hit);
        ASSERT_EQ(target.deaths.size(), c.dies ? 1u : 0u);
        if (c.dies)
        {
            EXPECT_EQ(3, target.deaths[0].cause);
            EXPECT_EQ("TLMissileUnit::makeDamage", target.deaths[0].reason);
        }
        manager->removeActiveUnit(&target);
        manager->removeActiveUnit(&missile);
    }
}

TEST_F(TLUnitManagerImpactTest, aUnitMovedSinceItsNodeWasLastUpdatedIsTestedAtItsNewPlace)
{
    ImpactUnit& target = active("imp_plain", 0, 1, Ogre::Vector3(0, 5, 0));
    // Brings the cached transform up to date at the old place. Both units move afterwards, so a
    // test using the cached place would find them 200 apart.
    target.getSceneNode()->_update(true, false);
    ImpactUnit& p = bomb(0);
    p.setPosition(Ogre::Vector3(200, 5, 0));
    target.setPosition(Ogre::Vector3(200, 5, 0));
    manager->checkUnitIntersection(p);
    EXPECT_LT(partHealth(target), PART_HEALTH);
}

// A unit hanging under another node (a bomb under its aircraft, a plane on
// a deck, a gun on its ship) keeps the place it had when its carrier moves,
// until its node is refreshed; a game that refreshed it only when a frame
// is drawn would hit by what the screen did, alone or with peers.
TEST_F(TLUnitManagerImpactTest, theStepTestsAUnitWhoseCarrierMovedAtItsNewPlaceWithOrWithoutANetwork)
{
    for (const bool network : {true, false})
    {
        SCOPED_TRACE(network ? "network game" : "single play");
        // Each case's carrier moves to a place of its own.
        const Ogre::Vector3 moved(network ? 200.0f : -200.0f, 5.0f, 0.0f);
        ImpactUnit& target = active("imp_plain", 0, 1, Ogre::Vector3::ZERO);
        Ogre::SceneNode* node = target.getSceneNode();
        Ogre::SceneNode* carrier = unitRoot->createChildSceneNode(Ogre::Vector3(0, 5, 0));
        // Ogre refuses to add a node that still has a parent, so it leaves unitRoot first. Its
        // local position is zero, so the unit's place is the carrier's.
        unitRoot->removeChild(node);
        carrier->addChild(node);
        ASSERT_EQ(Ogre::Vector3(0, 5, 0), target.getPosition());
        carrier->setPosition(moved);
        ImpactUnit& p = bomb(0);
        p.setPosition(moved);
        p.Flags |= TLUnit::UF_UPDATEABLE;
        // The negative interval makes the unit due in the one step this test runs.
        p.UpdateInterval = -1.0f;
        manager->add(owners.back());
        {
            // The existence of a client is what makes this a network game. The block ends its life
            // right after the step, before the next case runs in single play.
            std::optional<NetClient> client;
            if (network)
                client.emplace();
            manager->update(0.03f);
        }
        EXPECT_EQ(moved, target.getPosition());
        EXPECT_LT(partHealth(target), PART_HEALTH);
        EXPECT_NE(0u, p.Flags & TLUnit::UF_REMOVE);
        // The unit goes on using its node, so the node returns to unitRoot before the carrier is
        // destroyed.
        carrier->removeChild(node);
        unitRoot->addChild(node);
        unitRoot->removeAndDestroyChild(carrier);
    }
}

// The step leaves most of an aircraft's nodes to the frame, but not the
// place of the aircraft itself where it hangs from a node that moved.
TEST_F(TLUnitManagerImpactTest, theStepPutsAnAircraftWhoseCarrierMovedAtItsNewPlace)
{
    const Ogre::Vector3 moved(150.0f, 5.0f, 0.0f);
    ImpactUnit& aircraft = active("imp_plain", 0, 1, Ogre::Vector3::ZERO);
    aircraft.Flags |= TLUnit::UF_IS_PLANE;
    Ogre::SceneNode* node = aircraft.getSceneNode();
    Ogre::SceneNode* carrier = unitRoot->createChildSceneNode(Ogre::Vector3(0, 5, 0));
    unitRoot->removeChild(node);
    carrier->addChild(node);
    ASSERT_EQ(Ogre::Vector3(0, 5, 0), aircraft.getPosition());
    carrier->setPosition(moved);
    // A step with nothing to update ends before it refreshes anything.
    ImpactUnit& other = active("imp_other", 0, 1, Ogre::Vector3(0, 0, 500));
    other.Flags |= TLUnit::UF_UPDATEABLE;
    // owners.back() is the other unit here. The aircraft is not registered and stays in the active
    // list alone, so it is not updated itself.
    manager->add(owners.back());
    manager->update(0.03f);
    EXPECT_EQ(moved, aircraft.getPosition());
    carrier->removeChild(node);
    unitRoot->addChild(node);
    unitRoot->removeAndDestroyChild(carrier);
}

namespace
{
// Whether the ship said a torpedo hurt it, at each change of its health.
class TorpedoWatchShip : public ImpactShip
{
public:
    using ImpactShip::ImpactShip;
    void setHealth(float health) override
    {
        // Noted before the base class changes anything, so the entry tells what the ship said at
        // the moment the damage arrived.
        byTorpedo.push_back(isTakingTorpedoDamage());
        ImpactShip::setHealth(health);
    }
    std::vector<bool> byTorpedo;
};
}

TEST_F(TLUnitManagerImpactTest, aShipKnowsATorpedoHurtsItOnlyWhileTheTorpedosDamageIsApplied)
{
    struct Case
    {
        const char* label;
        std::uint32_t projectile;
        bool byTorpedo;
    };
    defineTemplate("imp_ship", "ship");
    for (const Case& c : {Case{"torpedo", TLUnit::UF_TORPEDO, true}, Case{"bomb", TLUnit::UF_DROPPED_ROUND, false}})
    {
        SCOPED_TRACE(c.label);
        TorpedoWatchShip& target = active<TorpedoWatchShip>("imp_ship", TLUnit::UF_SHIP, 1);
        target.MaxHealth = 300.0f;
        target.Health = 300.0f;
        ImpactUnit& p = active("imp_bomb", c.projectile, 0);
        p.HeightOverLand = 5.0f;
        // Building the unit already called setHealth, and those entries would come first in the
        // list.
        target.byTorpedo.clear();
        manager->checkUnitIntersection(p);
        ASSERT_FALSE(target.byTorpedo.empty());
        EXPECT_EQ(c.byTorpedo, target.byTorpedo.front());
        // The mark has to be taken back once the damage is done, or later damage from another
        // source would count as a torpedo's too.
        EXPECT_FALSE(target.isTakingTorpedoDamage());
        manager->removeActiveUnit(&target);
        manager->removeActiveUnit(&p);
    }
}

TEST_F(TLUnitManagerImpactTest, aPartOfANonShipLosesADrawOfThePowerOverItsDefence)
{
    ImpactUnit& target = active("imp_plain", 0, 1, Ogre::Vector3(0, 5, 0), 2);
    // The second part's bubble lies 50 away from the bomb, which keeps that part out of the hit.
    target.Components[1]->mHitBubbles = {{1.0f, Ogre::Vector3(50, 0, 0)}};
    ImpactUnit& p = bomb(0);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    // The draw runs from 12 to 40 and is halved by the defence of 2, so the part loses between 6
    // and 20.
    const float expected = OgreExt::Math::RangeRandom(0.3f * 40.0f, 40.0f) / 2.0f;
    rewindTo(start);
    manager->checkUnitIntersection(p);
    EXPECT_NEAR(PART_HEALTH - expected, partHealth(target, 0), 1e-3);
    EXPECT_EQ(PART_HEALTH, partHealth(target, 1));
    EXPECT_FLOAT_EQ(100.0f, target.getHealth());
    // One touched part costs one draw. The casts keep the difference right if the 16-bit position
    // wraps around.
    EXPECT_EQ(1, static_cast<int>(static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - start)));
}

TEST_F(TLUnitManagerImpactTest, aFlyingBombAlwaysDiesOnContact)
{
    // Both type names lead to the same damage figures, those computed below under the name
    // Ohka_22.
    for (const char* type : {"O11", "O22"})
    {
        SCOPED_TRACE(type);
        ImpactShip& target = ship(1, 300.0f);
        ImpactUnit& p = active("imp_bomb", 0, 0);
        p.typeName = type;
        const float before = target.getHealth();
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        const float damage = TLMissileUnit::getMissileHitDamageByValues(&target, 207.0f, 900.0f, 1500.0f, "Ohka_22");
        // The table goes back in case the calculation above drew from it, so the contact starts
        // from the same position.
        rewindTo(start);
        manager->checkUnitIntersection(p);
        ASSERT_EQ(1u, p.deaths.size());
        // Killer 1 is the player of the ship that was hit, not the flying bomb's own player 0.
        EXPECT_EQ(1, p.deaths[0].killer);
        EXPECT_EQ(2, p.deaths[0].cause);
        EXPECT_EQ("TLUnitManager::checkUnitIntersection", p.deaths[0].reason);
        EXPECT_FLOAT_EQ(before - damage, target.getHealth());
        manager->removeActiveUnit(&target);
        manager->removeActiveUnit(&p);
    }
}

TEST_F(TLUnitManagerImpactTest, anAircraftThatKillsAnAircraftTakesRandomDamage)
{
    ImpactUnit& victim = active("imp_plain", TLUnit::UF_IS_PLANE, 1);
    // One hit brings this part to 0, and for this aircraft losing its part means death.
    victim.Components[0]->mHealth = 1.0;
    ImpactUnit& p = active("imp_bomb", TLUnit::UF_IS_PLANE, 0);
    p.Components[0]->mDamageable = true;
    manager->checkUnitIntersection(p);
    ASSERT_EQ(1u, victim.deaths.size());
    EXPECT_EQ("TLUnitManager::checkUnitIntersection - 5", victim.deaths[0].reason);
    // The aircraft that wins loses between 0.2 and 1.0 from its part; the 1e-6 allows for rounding
    // at both ends. It stays in the battle, without the remove flag.
    EXPECT_LT(partHealth(p), PART_HEALTH - 0.2 + 1e-6);
    EXPECT_GT(partHealth(p), PART_HEALTH - 1.0 - 1e-6);
    EXPECT_EQ(0u, p.Flags & TLUnit::UF_REMOVE);
}

TEST_F(TLUnitManagerImpactTest, anAircraftFlownIntoAShipHurtsOnlyThePartsItTouchesAndDiesOnce)
{
    struct Case
    {
        const char* name;
        double partHealth;
        bool shipDies;
    };
    // Below a deck this thick the crash does 0.15 of its impact, 9.15 here.
    const float crash = 0.15f * combatDamage(1, 10.0f, 3000.0f, 100);
    // A touched part loses 0.6 to 1.0 of the crash damage, that is 5.49 to 9.15. A part with 1000
    // survives this, one with 5.0 cannot.
    const Case cases[] = {{"parts survive", 1000.0, false}, {"a part is driven to 0", 5.0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImpactShip& target = ship(1, 300.0f, 2);
        // The deck is made so thick that the reduced crash damage applies.
        target.TopArmor = 1e6f;
        for (TLUnitComponent* part : target.Components)
            part->mHealth = c.partHealth;
        auto& fighter = active<RecordingUnit<TLAirUnit>>("imp_fighter", TLUnit::UF_IS_PLANE, 0);
        fighter.MaxWeight = 3000.0f;
        fighter.MaxFuel = 0.4f;
        fighter.FuelPercent = 0.5f;
        fighter.Speed = Ogre::Vector3(100, 0, 0);
        manager->checkUnitIntersection(fighter);
        // A part at 0 caps the ship's health and ends the pass with the kill.
        if (!c.shipDies)
        {
            EXPECT_FLOAT_EQ(300.0f, target.getHealth());
        }
        // The pass ends with the kill at the first part, so the second one has no loss to check.
        // The lost amount can be more than the part had, because its health may fall below 0.
        for (std::size_t i = 0; i < (c.shipDies ? 1u : target.Components.size()); ++i)
        {
            const double lost = c.partHealth - partHealth(target, i);
            EXPECT_GE(lost, 0.6 * crash - 1e-3) << i;
            EXPECT_LE(lost, 1.0 * crash + 1e-3) << i;
        }
        ASSERT_EQ(1u, fighter.deaths.size());
        EXPECT_EQ("TLUnitManager::checkUnitIntersection - 3", fighter.deaths[0].reason);
        // The fighter's death is credited to the ship's player 1, while the ship below dies with
        // killer -1, credited to nobody.
        EXPECT_EQ(1, fighter.deaths[0].killer);
        EXPECT_EQ(0, fighter.deaths[0].cause);
        ASSERT_EQ(c.shipDies ? 1u : 0u, target.deaths.size());
        if (c.shipDies)
        {
            EXPECT_EQ(-1, target.deaths[0].killer);
            EXPECT_EQ(0, target.deaths[0].cause);
        }
        manager->removeActiveUnit(&target);
        manager->removeActiveUnit(&fighter);
    }
}

TEST_F(TLUnitManagerImpactTest, aCrashedUnitThatGoesOnUpdatingDiesOnceByItsOwnHand)
{
    ImpactUnit& crashed = active("imp_plain", TLUnit::UF_UPDATEABLE, 4);
    crashed.UpdateInterval = -1.0f;
    crashed.crashInUpdate = true;
    manager->add(owners.back());
    manager->update(0.03f);
    // The second step would show a unit that is killed again: the crash flag is still set and the
    // unit is still registered.
    manager->update(0.03f);
    ASSERT_EQ(1u, crashed.deaths.size());
    EXPECT_EQ("TLUnitManager::update, unit->isUnitCrashed () == true", crashed.deaths[0].reason);
    // The credit goes to the unit's own player.
    EXPECT_EQ(4, crashed.deaths[0].killer);
}

TEST_F(TLUnitManagerImpactTest, theStepInstallsTheTestAndTheHitRemovesTheBomb)
{
    ship(1, 300.0f);
    ImpactUnit& p = bomb(0);
    p.Flags |= TLUnit::UF_UPDATEABLE;
    p.UpdateInterval = -1.0f;
    manager->add(owners.back());
    manager->update(0.03f);
    EXPECT_NE(0u, p.Flags & TLUnit::UF_REMOVE);
    // Removal takes two steps: the hit only sets the flag, and the next step takes the unit out of
    // the manager. The test can still read p.Name because owners keeps the unit.
    manager->update(0.03f);
    EXPECT_FALSE(manager->getUnit(p.Name, true));
}

// The step asks the manager's grid what a bomb may touch: ships it files
// are found where they are, and the one beyond reach is spared.
TEST_F(TLUnitManagerImpactTest, theStepHitsTheFiledShipBesideTheBombAndSparesTheFarOne)
{
    ImpactShip& near = ship(1, 300.0f);
    ImpactShip& far = ship(1, 300.0f);
    far.setPosition(Ogre::Vector3(700, 5, 0));
    // The casts give both list entries one type, which a braced list in a range loop needs.
    for (TLUnit* filed : {static_cast<TLUnit*>(&near), static_cast<TLUnit*>(&far)})
    {
        filed->Flags |= TLUnit::UF_UPDATEABLE;
        filed->UpdateInterval = -1.0f;
    }
    // The near ship is the entry before the last and the far ship the last. Both are registered
    // before bomb() appends its own unit to owners.
    manager->add(owners[owners.size() - 2]);
    manager->add(owners.back());
    ImpactUnit& p = bomb(0);
    p.Flags |= TLUnit::UF_UPDATEABLE;
    p.UpdateInterval = -1.0f;
    manager->add(owners.back());
    manager->update(0.03f);
    // A ship's own step sets its parts' health; only the hit takes more.
    EXPECT_LT(partHealth(near), partHealth(far));
    EXPECT_NE(0u, p.Flags & TLUnit::UF_REMOVE);
}

TEST_F(TLUnitManagerImpactTest, aBombWithoutAmmunitionEntryEndsTheStepWithTheEngineException)
{
    // The projectile template exists but gets no entry under Ammos, so the damage calculation
    // fails on its first hit.
    defineProjectile("imp_unlisted");
    ship(1, 300.0f);
    ImpactUnit& p = active("imp_unlisted", TLUnit::UF_DROPPED_ROUND | TLUnit::UF_UPDATEABLE, 0);
    p.HeightOverLand = 5.0f;
    p.UpdateInterval = -1.0f;
    manager->add(owners.back());
    OgreExt::ScopedSilentMode silent;
    try
    {
        manager->update(0.03f);
        // Reached only if the step swallowed the error; FAIL also ends the test at this point.
        FAIL() << "no exception";
    }
    catch (const OgreExt::Exception& error)
    {
        EXPECT_EQ(-1, OgreExt::exceptionNumber(error));
        EXPECT_EQ("TLMissileUnit::getDamageFromBombs", error.getSource());
    }
}

namespace
{
// Units without parts lose the blast's draw off their own health.
class TLUnitManagerBlastTest : public TLUnitManagerImpactTest
{
protected:
    ImpactUnit& target(std::uint32_t flags, const Ogre::Vector3& at, bool isShip = false)
    {
        // Without parts there is one draw per unit and it comes off the unit's own health, which
        // keeps the expected loss to a single number.
        ImpactUnit& made = active("imp_plain", flags, 1, at, 0);
        made.IsShip = isShip;
        return made;
    }
    // The loss the blast's scale and floor give, drawn where the table is.
    static float expectedLoss(float scale, float floor)
    {
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        // Scale and floor count in hundredths: a scale of 50 and a floor of 0.5 give a loss
        // between 0.005 and 0.5.
        const float loss = OgreExt::Math::RangeRandom(floor * 0.01f, scale * 0.01f);
        rewindTo(start);
        return loss;
    }
};
}

TEST_F(TLUnitManagerBlastTest, theScaleFallsFromTheInnerRadiusAndTheFloorWithIt)
{
    struct Case
    {
        const char* label;
        float power;
        float radius;
        float inner;
        float distance;
        bool touched;
        float scale;
        float floor;
    };
    // From the inner radius outwards the scale falls in a straight line: at 60 it is 50 * (1 - 40
    // / 80) = 25. The floor is 0.8 inside the inner radius, 0.5 from exactly there on and 0 near
    // the edge. The outer radius itself is outside the blast.
    const Case cases[] = {
        {"power 0", 0.0f, 100.0f, 20.0f, 10.0f, false, 0.0f, 0.0f},
        {"radius below the inner radius", 10.0f, 100.0f, 200.0f, 90.0f, true, 50.0f, 0.8f},
        {"exactly at the inner radius", 10.0f, 100.0f, 20.0f, 20.0f, true, 50.0f, 0.5f},
        {"half way", 10.0f, 100.0f, 20.0f, 60.0f, true, 25.0f, 0.5f},
        {"near the edge", 10.0f, 100.0f, 20.0f, 99.5f, true, 50.0f * (1.0f - 79.5f / 80.0f), 0.0f},
        {"exactly at the radius", 10.0f, 100.0f, 20.0f, 100.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ImpactUnit& u = target(TLUnit::UF_IS_PLANE, Ogre::Vector3(c.distance, 0, 0));
        const float loss = c.touched ? expectedLoss(c.scale, c.floor) : 0.0f;
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        manager->makeGlobalBombExplosion(Ogre::Vector3::ZERO, c.radius, c.power, c.inner, false, nullptr, 2);
        EXPECT_NEAR(100.0f - loss, u.getHealth(), 1e-4);
        // A unit that is not touched must not use up a draw, or the numbers for the units after it
        // would shift.
        EXPECT_EQ(c.touched ? 1 : 0, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - start));
        manager->removeActiveUnit(&u);
    }
}

TEST_F(TLUnitManagerBlastTest, projectilesTheDeadAndOtherKindsAreSkipped)
{
    // The torpedo is flagged as a ship and the bomb as an aircraft, so they are skipped for being
    // projectiles. The third unit is skipped for being neither ship nor aircraft.
    std::vector<ImpactUnit*> skipped = {&target(TLUnit::UF_TORPEDO, Ogre::Vector3(1, 0, 0), true),
                                        &target(TLUnit::UF_DROPPED_ROUND | TLUnit::UF_IS_PLANE, Ogre::Vector3(2, 0, 0)),
                                        &target(0, Ogre::Vector3(3, 0, 0))};
    ImpactUnit& dead = target(TLUnit::UF_IS_PLANE, Ogre::Vector3(4, 0, 0));
    // Set directly on an aircraft that would otherwise be hit, so death is the one thing that
    // spares it.
    dead.IsDead = true;
    skipped.push_back(&dead);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    manager->makeGlobalBombExplosion(Ogre::Vector3::ZERO, 100.0f, 10.0f, 20.0f, false, nullptr, 2);
    EXPECT_EQ(start, OgreExt::Math::GetRandomPos());
    for (ImpactUnit* u : skipped)
        EXPECT_FLOAT_EQ(100.0f, u->getHealth());
}

TEST_F(TLUnitManagerBlastTest, aNuclearBombSparesWhatFliesAbove1500)
{
    defineProjectile("imp_nuke").ExploPower = 2000000.0f;
    ImpactUnit& nuke = active("imp_nuke", TLUnit::UF_DROPPED_ROUND, 0, Ogre::Vector3(0, 1450, 0), 0);
    // Both aircraft are 1 away from the blast's centre, deep inside its inner radius of 200, so
    // height alone tells them apart.
    ImpactUnit& high = target(TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 1501, 0));
    ImpactUnit& low = target(TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 1499, 0));
    manager->makeGlobalBombExplosion(Ogre::Vector3(0, 1500, 0), 100.0f, 10.0f, 200.0f, false, &nuke, 2);
    EXPECT_FLOAT_EQ(100.0f, high.getHealth());
    EXPECT_LT(low.getHealth(), 100.0f);
}

TEST_F(TLUnitManagerBlastTest, withTheBombSwitchShipsTakeTheBombsOwnDamage)
{
    ImpactUnit& p = bomb(0);
    // The bomb itself is far away: the blast is measured from the position passed in, not from
    // where the bomb is.
    p.setPosition(Ogre::Vector3(500, 500, 500));
    ImpactUnit& strong = target(TLUnit::UF_SHIP, Ogre::Vector3(10, 0, 0), true);
    const float damage = TLMissileUnit::getDamageFromBombs(&strong, &p);
    ImpactUnit& weak = target(TLUnit::UF_SHIP, Ogre::Vector3(20, 0, 0), true);
    // Less than the bomb's damage, so this ship dies while the other keeps 100 minus that damage.
    weak.setHealth(1.0f);
    manager->makeGlobalBombExplosion(Ogre::Vector3::ZERO, 100.0f, 10.0f, 20.0f, true, &p, 6);
    EXPECT_FLOAT_EQ(100.0f - damage, strong.getHealth());
    ASSERT_EQ(1u, weak.deaths.size());
    EXPECT_EQ(6, weak.deaths[0].killer);
    EXPECT_EQ(2, weak.deaths[0].cause);
    EXPECT_EQ("TLUnitManager::makeGlobalBombExplosion", weak.deaths[0].reason);
}

// Whichever damage rule the blast kills by, the statistics learn it was a bomb.
TEST_F(TLUnitManagerBlastTest, aKillByTheBlastIsCreditedToTheBombersPlayerAsABomb)
{
    struct Case
    {
        const char* label;
        std::uint32_t kind;
        bool byBombDamage;
    };
    const Case cases[] = {
        {"the bomb's own damage to a ship", TLUnit::UF_SHIP, true},
        {"random damage to a ship", TLUnit::UF_SHIP, false},
        {"random damage to an aircraft", TLUnit::UF_IS_PLANE, false},
    };
    ImpactUnit& p = bomb(0);
    p.setPosition(Ogre::Vector3(500, 500, 500));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ImpactUnit& victim = target(c.kind, Ogre::Vector3(10, 0, 0), c.kind == TLUnit::UF_SHIP);
        // Below the least possible loss: 10 is inside the inner radius of 20, so the floor is 0.8
        // and the draw is at least 0.008. The victim dies whatever number comes up.
        victim.setHealth(0.001f);
        manager->makeGlobalBombExplosion(Ogre::Vector3::ZERO, 100.0f, 10.0f, 20.0f, c.byBombDamage, &p, 6);
        ASSERT_EQ(1u, victim.deaths.size());
        EXPECT_EQ(6, victim.deaths[0].killer);
        EXPECT_EQ(2, victim.deaths[0].cause);
    }
}

TEST_F(TLUnitManagerBlastTest, aNegativeRadiusTurnsIntoTheAirBlastAtTheFirstAircraft)
{
    // The order of these three calls is the order in the active list, and the test depends on it:
    // the ship ahead of the aircraft is passed before the radius changes.
    ImpactUnit& shipBefore = target(TLUnit::UF_SHIP, Ogre::Vector3(10, 0, 0), true);
    ImpactUnit& plane = target(TLUnit::UF_IS_PLANE, Ogre::Vector3(30, 0, 0));
    ImpactUnit& shipAfter = target(TLUnit::UF_SHIP, Ogre::Vector3(40, 0, 0), true);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    // The draws follow the list: the aircraft takes the first, the ship after it the second. Both
    // get the full scale of 50 and the floor of 0.8, although the inner radius passed in is 0.
    const float first = OgreExt::Math::RangeRandom(0.8f * 0.01f, 50.0f * 0.01f);
    const float second = OgreExt::Math::RangeRandom(0.8f * 0.01f, 50.0f * 0.01f);
    rewindTo(start);
    manager->makeGlobalBombExplosion(Ogre::Vector3::ZERO, -1.0f, 10.0f, 0.0f, false, nullptr, 2);
    EXPECT_FLOAT_EQ(100.0f, shipBefore.getHealth());
    EXPECT_NEAR(100.0f - first, plane.getHealth(), 1e-4);
    EXPECT_NEAR(100.0f - second, shipAfter.getHealth(), 1e-4);
}

TEST_F(TLUnitManagerImpactTest, aDepthChargeHurtsSubmarinesWithinReach)
{
    struct Case
    {
        float distance;
        bool touched;
        float lowShare;
    };
    const float weight = 10.0f;
    // An explosive weight of 10 gives 46. A submarine in reach loses all of it from its own
    // health, and its part loses a draw from lowShare of it up to the whole: at 75 that is 23 to
    // 46. At exactly 100 the charge has no effect.
    const float raw = combatDamage(1, weight, 0.0f, 0);
    EXPECT_NEAR(4.6f * weight, raw, 1e-3);
    for (const Case& c : {Case{50.0f, true, 1.0f}, Case{75.0f, true, 0.5f}, Case{100.0f, false, 0.0f}})
    {
        SCOPED_TRACE(c.distance);
        ImpactUnit& sub = active("imp_sub", TLUnit::UF_SHIP, 1, Ogre::Vector3(c.distance, -20, 0));
        sub.Components[0]->mDamageable = true;
        ImpactUnit& charge = active("imp_bomb", TLUnit::UF_DEPTH_CHARGE, 0, Ogre::Vector3(0, -20, 0), 0);
        // Replaces the weight from the ammunition entry, so the damage matches the value computed
        // above.
        charge.getAmmo()->WeightExplosive = weight;
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        const float loss = OgreExt::Math::RangeRandom(raw * c.lowShare, raw);
        rewindTo(start);
        manager->makeDeepBombExplosion(charge);
        EXPECT_NEAR(c.touched ? 100.0f - raw : 100.0f, sub.getHealth(), 1e-3);
        EXPECT_NEAR(c.touched ? PART_HEALTH - loss : PART_HEALTH, partHealth(sub), 1e-3);
        // The charge is used up even when no submarine was in reach.
        EXPECT_NE(0u, charge.Flags & TLUnit::UF_REMOVE);
        manager->removeActiveUnit(&sub);
        manager->removeActiveUnit(&charge);
    }
}

TEST_F(TLUnitManagerImpactTest, aSinkingChargeBurstsWithinOneSecondOfItsTarget)
{
    ImpactUnit& sub = active("imp_sub", TLUnit::UF_SHIP, 1, Ogre::Vector3(0, -40, 0));
    ImpactUnit& charge = active("imp_bomb", TLUnit::UF_DEPTH_CHARGE, 0, Ogre::Vector3(0, -10, 0), 0);
    // The charge has 30 left to sink. At a speed of 5 it would cover 5 in a second and goes on; at
    // 40 it would pass the target within the second and bursts.
    charge.Speed = Ogre::Vector3(0, -5, 0);
    charge.setTargetPosition(sub.getPosition());
    // The controller is called directly, so the result does not depend on the manager's step.
    TLUnitController* deep = controllers->getController("DeepBomb").get();
    deep->update(&charge, 0.03f);
    EXPECT_EQ(0u, charge.Flags & TLUnit::UF_REMOVE);
    charge.Speed = Ogre::Vector3(0, -40, 0);
    deep->update(&charge, 0.03f);
    EXPECT_NE(0u, charge.Flags & TLUnit::UF_REMOVE);
    EXPECT_LT(sub.getHealth(), 100.0f);
}

namespace
{
// What a bombing leaves behind that every machine must agree on.
struct BombingResult
{
    std::vector<double> health;
    std::vector<std::size_t> deaths;
    std::vector<bool> removed;
    std::uint16_t tablePosition = 0;
    bool operator==(const BombingResult& other) const
    {
        // The doubles are compared exactly, without a tolerance: machines that differ in the last
        // digit no longer agree.
        return health == other.health && deaths == other.deaths && removed == other.removed &&
               tablePosition == other.tablePosition;
    }
};

class TLUnitManagerBombingTest : public TLUnitManagerImpactTest
{
protected:
    // Two ships under a stick of bombs, a blast after every second bomb.
    BombingResult bombing(std::uint32_t seed)
    {
        // A second run has to start from nothing, since ships left from the first would take hits
        // and use up draws.
        while (!manager->getActiveUnits().empty())
            manager->removeActiveUnit(manager->getActiveUnits().front());
        owners.clear();
        // Sets the table to the start of the given seed. rewindTo would not do here, because it
        // rebuilds the table with IMPACT_SEED.
        OgreExt::Math::buildRandTable(seed);
        std::vector<ImpactShip*> ships = {&ship(1, 400.0f, 3), &ship(2, 150.0f, 3)};
        // The bombs fall at 0 to 5, from the first ship towards this one at 6.
        ships[1]->setPosition(Ogre::Vector3(6, 5, 0));
        std::vector<TLUnit*> all(ships.begin(), ships.end());
        for (int i = 0; i < 6; ++i)
        {
            ImpactUnit& dropped = bomb(0);
            dropped.setPosition(Ogre::Vector3(static_cast<float>(i), 5, 0));
            manager->checkUnitIntersection(dropped);
            // The blasts come after bombs 1, 3 and 5, so their draws are mixed with those of the
            // direct hits.
            if (i % 2 == 1)
                manager->makeGlobalBombExplosion(Ogre::Vector3(3, 5, 0), 40.0f, 30.0f, 10.0f, false, nullptr, 0);
            all.push_back(&dropped);
        }
        BombingResult result;
        for (TLUnit* unit : all)
        {
            // Each unit's health is followed by that of its parts, ships before bombs, so equal
            // places in two results mean the same thing.
            result.health.push_back(unit->getHealth());
            for (const TLUnitComponent* part : unit->Components)
                result.health.push_back(part->mHealth);
            result.removed.push_back((unit->Flags & TLUnit::UF_REMOVE) != 0);
        }
        for (ImpactShip* hit : ships)
            result.deaths.push_back(hit->deaths.size());
        // A run that drew one number more or less would show here, even if all health values
        // happened to agree.
        result.tablePosition = OgreExt::Math::GetRandomPos();
        return result;
    }
};
}

TEST_F(TLUnitManagerBombingTest, twoRunsOfOneBombingAgreeAndAnotherSeedDiffers)
{
    const BombingResult first = bombing(IMPACT_SEED);
    const BombingResult second = bombing(IMPACT_SEED);
    EXPECT_TRUE(first == second);
    // Two runs in which nothing happened would agree as well, so at least one ship has to die.
    EXPECT_NE(0u, first.deaths[0] + first.deaths[1]) << "the bombing should sink a ship";
    const BombingResult other = bombing(IMPACT_SEED + 1);
    EXPECT_FALSE(first.health == other.health);
}
