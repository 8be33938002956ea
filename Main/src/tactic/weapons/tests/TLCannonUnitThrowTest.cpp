/*
 * Tests how a cannon throws its rounds and how a launcher keeps a visible round loaded at its
 * launch point. Most tests build guns, rounds and targets through the fixture's helpers, call
 * createDropUnit, update or letsCannonThrowThisBomb, and then read the result from the units, the
 * world's log or the records kept in `weapons`. Aim errors come from a shared random table, so
 * tests that predict them seed it, make the same draws in the same order, seed it again and then
 * throw. Two things outlive a throw and must be reset between cases: the gun's count of repeated
 * fire, and the speed multiplier, which is cached for the whole run.
 */
#include "CannonTestSupport.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t SHELL = TLUnit::UF_DROPPED_ROUND;
// The height of 20 matters: a target at y = 20 is level with the gun, while one at y = 0 lies on
// the sea below it.
const Ogre::Vector3 GUN_PLACE(0, 20, 0);

// Adds ready-made throwers, launchers, rounds and targets to the common cannon fixture. A test
// then changes just the values it is about, so changing a default here shifts the expected numbers
// of many tests.
class TLCannonUnitThrowTest : public CannonFixture
{
protected:
    // The multiplier option is cached in static state, which outlives the fixture. Without this, a
    // value configured by one test would still apply in the next.
    ~TLCannonUnitThrowTest() override { TLCannonUnit::forgetSpeedMultiplierOption(); }

    // A barrel at GUN_PLACE looking along +X with a crew of quality `quality`
    // and a rifle of 800 falling to 600 over 1500.
    TLCannonUnit& makeThrower(const std::string& name, float quality = 1.0f)
    {
        TLCannonUnit& gun = makeGun(name, true, nullptr, GUN_PLACE);
        gun.mStartSpeed = 800.0f;
        gun.mFinalSpeed = 600.0f;
        gun.mFireRange = 1500.0f;
        gun.mCaliber = 127.0f;
        // Quality decides how far a throw strays. At 1 the aim scatters; at 2 the scatter is zero,
        // which is why tests of exact bearings and speeds ask for 2.
        gun.ProfessionalismPercent = quality;
        gun.Mood = 1.0f;
        return gun;
    }
    // A launcher of `prefix` + "launcher" firing `prefix` + "round" through a
    // port 4 ahead and 1 up, at (10, 5, 0) under `ship`: mounted on it when
    // `carried`, standing alone under the units' root when not.
    TLCannonUnit& launcherBeside(TLUnit& ship, const std::string& prefix, bool carried)
    {
        // With the port at (4, 1, 0), the launch point lies at (14, 6, 0) as long as neither the
        // ship nor the gun has moved or turned.
        TLCannonUnit& gun = makeGun(prefix + "launcher", false, carried ? ship.getSceneNode() : nullptr,
                                    Ogre::Vector3(10, 5, 0));
        // The scene node alone makes the gun move with the ship; being a sub-unit is what makes
        // the ship its carrier. A carried gun needs both.
        if (carried)
            ship.addSubUnit(&gun);
        gun.mNeedInitParams = false;
        gun.mAmmos = {prefix + "round"};
        gun.mEPortPositions = {Ogre::Vector3(4, 1, 0)};
        gun.mEPortRotations = {Ogre::Vector3::ZERO};
        return gun;
    }
    // A round of its own template at the gun's muzzle, falling under "Gravity".
    TLUnit& makeRound(const std::string& name, std::uint32_t flags, const Ogre::Vector3& at = GUN_PLACE)
    {
        // Rounds of one name are made many times in some tests, so the template is defined on the
        // first call and reused afterwards.
        if (TLUnitManager::getTemplateInfo(name) == nullptr)
            defineProjectile(name);
        // The name serves both as the unit's name and as its template's, so rounds made by
        // repeated calls share one name.
        TLUnit& round = makeOwner(name, name, flags, at);
        round.setController(controllers->getController("Gravity").get());
        round.setUpdateInterval(0.03f);
        return round;
    }
    // A target on the sea whose nearest enemy is `enemyDistance` away.
    TLUnit& makeTarget(const Ogre::Vector3& at, float enemyDistance)
    {
        // As with rounds, several targets in one test share a single template.
        if (TLUnitManager::getTemplateInfo("tt_target") == nullptr)
            defineTemplate("tt_target", "");
        TLUnit& target = makeOwner("target", "tt_target", TLUnit::UF_SHIP, at);
        target.DistanceToFirstEnemy = enemyDistance;
        return target;
    }
    // Flies the round until it enters the sea; where it did.
    static Ogre::Vector3 flyToTheSea(TLUnit& round)
    {
        // The step limit ends the loop for a round that never comes down. The returned point then
        // still has y >= 0, so a caller can tell it from a landing. After a landing the point is
        // the first one below the surface, up to one step past the true crossing.
        for (int step = 0; step < 2000 && round.getPosition().y >= 0.0f; ++step)
            round.update();
        return round.getPosition();
    }
    // The angle in the horizontal plane: 0 along +X, positive towards +Z. Height plays no part, so
    // a climbing round keeps its bearing.
    static float bearingOf(const Ogre::Vector3& v) { return std::atan2(v.z, v.x); }
};

float horizontalDistance(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    // Height is dropped because a landed round is already slightly under the surface, and that
    // depth is not part of the miss.
    return Ogre::Vector2(a.x - b.x, a.z - b.z).length();
}
}

// The template does not ask for a visible drop unit, so repeated calls must create nothing and
// leave the name empty. The throw afterwards shows that aiming does not depend on a loaded round.
TEST_F(TLCannonUnitThrowTest, aGunWithoutAVisibleDropUnitNeverHasOneAndStillAims)
{
    TLCannonUnit& gun = makeThrower("tn_gun", 2.0f);
    gun.mAmmos = {"tn_round"};
    defineProjectile("tn_round");
    for (int step = 0; step < 3; ++step)
        gun.createDropUnit();
    EXPECT_EQ(nullptr, gun.getDropUnit());
    EXPECT_TRUE(weapons.createdNames.empty());
    EXPECT_TRUE(gun.mDropUnitName.empty());

    TLUnit& round = makeRound("tn_round", SHELL);
    gun.letsCannonThrowThisBomb(&round, Ogre::Vector3(2000, 20, 0));
    EXPECT_NEAR(0.0f, bearingOf(round.Speed), 1e-5f);
    EXPECT_GT(round.Speed.x, 700.0f);
    // Target and gun are both at height 20. A round sent off flat would fall short, so it has to
    // start with some climb.
    EXPECT_GT(round.Speed.y, 0.0f);
    EXPECT_EQ(10000, round.LifetimeFramesCount);
}

// Covers the life of the loaded round in createDropUnit: the first call makes it, later calls
// reuse it, and once it has been hidden further calls count down until it is shown again.
TEST_F(TLCannonUnitThrowTest, aLauncherMakesItsDropUnitOnceOnItsLaunchPointAndShowsItAfterItsCountdown)
{
    defineTemplate("dl_launcher", "cannon").WithVisibleDropUnit = true;
    defineProjectile("dl_round");
    TLCannonUnit& gun = makeGun("dl_launcher", false, nullptr, Ogre::Vector3(10, 30, 0));
    gun.getSceneNode()->yaw(Ogre::Degree(90));
    gun.mAmmos = {"dl_round"};
    gun.mEPortPositions = {Ogre::Vector3(4, 1, 0)};
    gun.mEPortRotations = {Ogre::Vector3::ZERO};

    gun.createDropUnit();
    // The second call has to find the round made by the first; a single created name proves that
    // it did.
    gun.createDropUnit();
    ASSERT_EQ(1u, weapons.createdNames.size());
    EXPECT_EQ(0u, gun.mDropUnitName.rfind("DropUnit_", 0));
    TLUnit* drop = gun.getDropUnit();
    ASSERT_NE(nullptr, drop);
    EXPECT_EQ("dl_round", drop->TemplateName);
    EXPECT_EQ("dl_round", gun.mTypeAmmo);
    // The loaded round is for show: it cannot be selected, it is marked inactive, and the manager
    // does not have it among its active units, so removing it from them returns false.
    EXPECT_EQ(0u, drop->Flags & TLUnit::UF_SELECTABLE);
    EXPECT_NE(0u, drop->Flags & TLUnit::UF_INACTIVE);
    EXPECT_FALSE(manager->removeActiveUnit(drop));
    // Yawed by 90 degrees, the port 4 ahead lies 4 towards -Z.
    EXPECT_TRUE(drop->getSceneNode()->getPosition().positionEquals(Ogre::Vector3(10, 31, -4), 1e-4f));
    EXPECT_TRUE(drop->getSceneNode()->getOrientation().equals(gun.getSceneNode()->getOrientation(),
                                                              Ogre::Radian(1e-3f)));

    drop->setVisible(false);
    // A countdown of 2 takes two calls. The first lowers it to 1 and leaves the round hidden; the
    // second uses up the last step and shows it, still without creating another.
    gun.mDropUnitUnvisible = 2;
    gun.createDropUnit();
    EXPECT_FALSE(drop->GlobalVisible);
    EXPECT_EQ(1, gun.mDropUnitUnvisible);
    gun.createDropUnit();
    EXPECT_TRUE(drop->GlobalVisible);
    EXPECT_EQ(1u, weapons.createdNames.size());
}

// Runs the same steps for a carried and a free-standing launcher. The carried one's round follows
// the ship's position and visibility; the other's stays where it was, seen by everyone.
TEST_F(TLCannonUnitThrowTest, theLoadedRoundRidesWithItsCarrierAndIsSeenByWhoeverSeesIt)
{
    defineTemplate("dv_launcher", "cannon").WithVisibleDropUnit = true;
    defineTemplate("dv_ship", "");
    defineProjectile("dv_round");
    // Who sees the carrier, player by player; the round starts seen by all.
    const bool seen[AIUnit::VISIBILITY_ENTRIES] = {true, false, true, false, false, true, false, false, true};
    for (const bool carried : {true, false})
    {
        SCOPED_TRACE(carried ? "on a ship" : "standing alone");
        TLUnit& ship = makeOwner("ship", "dv_ship", TLUnit::UF_SHIP, Ogre::Vector3::ZERO);
        TLCannonUnit& gun = launcherBeside(ship, "dv_", carried);
        // The first update makes the round. Visibility and position are changed after it, so the
        // second update must carry both over to a round that already exists.
        gun.update();
        TLUnit* drop = gun.getDropUnit();
        ASSERT_NE(nullptr, drop);
        for (std::int32_t player = 0; player < AIUnit::VISIBILITY_ENTRIES; ++player)
            ship.setVisibleForPlayer(player, seen[player]);
        // The ship moves in the step before its gun's.
        ship.setPosition(Ogre::Vector3(500, 0, -300));
        gun.update();
        for (std::int32_t player = 0; player < AIUnit::VISIBILITY_ENTRIES; ++player)
            EXPECT_EQ(carried ? seen[player] : true, drop->isVisibleForPlayer(player)) << player;
        // Carried: the ship at (500, 0, -300), plus the gun's (10, 5, 0), plus the port's (4, 1,
        // 0), gives (514, 6, -300). Alone, the gun has not moved, so the result stays (14, 6, 0).
        const Ogre::Vector3 expected = carried ? Ogre::Vector3(514, 6, -300) : Ogre::Vector3(14, 6, 0);
        EXPECT_TRUE(drop->getSceneNode()->getPosition().positionEquals(expected, 1e-3f))
            << drop->getSceneNode()->getPosition();
    }
}

// A gun taken out of the battle gets no step of its own again: its loaded
// round must leave with it, whether the gun goes alone or with its carrier,
// or a later battle in the same run meets the round still registered.
TEST_F(TLCannonUnitThrowTest, theLoadedRoundLeavesTheBattleWithItsGun)
{
    defineTemplate("dg_launcher", "cannon").WithVisibleDropUnit = true;
    defineTemplate("dg_ship", "");
    defineProjectile("dg_round");
    for (const bool carried : {true, false})
    {
        SCOPED_TRACE(carried ? "with its carrier" : "alone");
        TLUnit& ship = makeOwner("dg_ship", "dg_ship", TLUnit::UF_SHIP, Ogre::Vector3::ZERO);
        TLCannonUnit& gun = launcherBeside(ship, "dg_", carried);
        gun.Flags |= TLUnit::UF_UPDATEABLE;
        // The names are copied because the units may be gone by the time the checks below look
        // them up.
        const std::string shipName = ship.getName();
        const std::string gunName = gun.getName();
        // Ship and gun are the last two entries of `owners`, in that order, because launcherBeside
        // made the gun right after the ship. Making another unit in between would register the
        // wrong pair.
        manager->add(owners[owners.size() - 2]);
        manager->add(owners.back());
        // The battle's registry holds them from here, as it holds a battle's units.
        owners.resize(owners.size() - 2);
        gun.update();
        const std::string dropName = gun.mDropUnitName;
        ASSERT_NE(nullptr, manager->getUnit(dropName).get());

        // Removing the ship has to take the gun and the gun's round with it; removing the gun
        // alone has to take the round. The steps that follow give the manager time to carry the
        // removal out.
        manager->remove(carried ? shipName : gunName);
        for (int step = 0; step < 3; ++step)
            manager->update(0.03f);
        EXPECT_EQ(nullptr, manager->getUnit(gunName, true).get());
        EXPECT_EQ(nullptr, manager->getUnit(dropName, true).get()) << dropName;
        // In the case without a carrier the ship was not part of the removal and would otherwise
        // stay registered.
        if (!carried)
            manager->remove(shipName);
    }
}

// The minimum range comes from the loaded round's template when there is one, here 150, and from
// the gun's own field otherwise, here 20.
TEST_F(TLCannonUnitThrowTest, aLoadedRoundsOwnMinimumRangeIsTheGuns)
{
    defineTemplate("dm_launcher", "cannon").WithVisibleDropUnit = true;
    TLUnitTemplateInfo& round = defineProjectile("dm_round");
    round.FireRangeMin = 150.0f;
    struct Case
    {
        const char* label;
        bool loaded;
        float minimum;
    };
    const Case cases[] = {{"nothing loaded", false, 20.0f}, {"a round loaded", true, 150.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeGun("dm_launcher", false);
        gun.mFireRangeMin = 20.0f;
        gun.mAmmos = {"dm_round"};
        if (c.loaded)
            gun.createDropUnit();
        // Guards the check below: without it, a launcher that failed to load would be tested as if
        // it were the other case.
        ASSERT_EQ(c.loaded, gun.getDropUnit() != nullptr);
        EXPECT_FLOAT_EQ(c.minimum, gun.getFireRangeMin());
    }
}

// The search starts at the current type and wraps round the list. With types A, B, C and the
// current index 1 the order is B, C, A, so a stock of A alone ends at index 0. When nothing is
// found, or there is no record, the index stays at 1.
TEST_F(TLCannonUnitThrowTest, theRootsAmmunitionTemplateIsSearchedRoundFromTheCurrentType)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> stocked;  // empty with `record`: an empty template
        bool record;
        bool mounted;
        std::int32_t chosen;
    };
    const Case cases[] = {
        {"only A: B, C, A", {"A"}, true, false, 0},
        {"only C", {"C"}, true, false, 2},
        {"B itself first", {"B", "A"}, true, false, 1},
        {"nothing stocked keeps the start", {}, true, false, 1},
        {"no record", {}, false, false, 1},
        {"the carrier's record", {"A"}, true, true, 0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case gets templates and unit names of its own, so nothing defined for an earlier
        // case can be picked up by a later one.
        const std::string prefix = "as" + std::to_string(index++) + "_";
        defineTemplate(prefix + "launcher", "cannon").WithVisibleDropUnit = true;
        for (const char* type : {"A", "B", "C"})
            defineProjectile(prefix + type);
        TLCannonUnit& gun = makeGun(prefix + "launcher", false);
        gun.mAmmos = {prefix + "A", prefix + "B", prefix + "C"};
        gun.mCurrentAmmo = 1;
        TLUnit* root = &gun;
        if (c.mounted)
        {
            // When the gun is mounted, the stock is written to the ship's record and not to the
            // gun's. The gun must look at the root of its unit tree to find it.
            root = &makeOwner(prefix + "ship", prefix + "ship", TLUnit::UF_SHIP);
            root->addSubUnit(&gun);
        }
        if (c.record)
        {
            root->StrategicRecord = makeObjectAttribute("Record");
            // The stock is a child object holding one number per template name. It is created even
            // when nothing is stocked, which keeps the empty-template case apart from the one with
            // no record.
            const ObjectAttributeRef stock = getChildObject(root->StrategicRecord, "AmmoTemplate", true);
            for (const std::string& type : c.stocked)
                writeChildValue<FloatAttribute>(stock, prefix + type, 10.0);
        }
        gun.createDropUnit();
        EXPECT_EQ(c.chosen, gun.mCurrentAmmo);
        ASSERT_NE(nullptr, gun.getDropUnit());
        // The index and the unit made must agree: the round has to be created after the search has
        // moved the index, not before.
        EXPECT_EQ(gun.mAmmos[c.chosen], gun.getDropUnit()->TemplateName);
    }
}

// No ammunition is set, so index 0 is already past the end of the list. The launcher must notice
// this before reading the list.
TEST_F(TLCannonUnitThrowTest, aLauncherWithoutItsTypeWarnsAndMakesNone)
{
    defineTemplate("dn_launcher", "cannon").WithVisibleDropUnit = true;
    TLCannonUnit& gun = makeGun("dn_launcher", false);
    gun.mCurrentAmmo = 0;
    gun.createDropUnit();
    gun.createDropUnit();
    EXPECT_EQ(nullptr, gun.getDropUnit());
    EXPECT_TRUE(weapons.createdNames.empty());
    // Two calls, one warning: createDropUnit may run again and again, and must not fill the log
    // with the same line.
    EXPECT_EQ(1, world.log.countContaining("Cannot create missile because mAmmos.size () <= mCurrentAmmo"));
}

// Walks through the fallbacks: the first barrel's first port, then the gun's first port, then a
// point 0.01 ahead when neither has one. The tiny offset keeps the point different from zero.
TEST_F(TLCannonUnitThrowTest, theLaunchPointIsTheFirstPortOfTheFirstBarrelOrOfTheGun)
{
    struct Case
    {
        const char* label;
        bool gunPort;
        bool barrel;
        bool barrelPort;
        Ogre::Vector3 point;
        float portYawDegrees;
    };
    const Case cases[] = {
        {"no port", false, false, false, Ogre::Vector3(0.01f, 0, 0), 0},
        {"the gun's port", true, false, false, Ogre::Vector3(5, 1, 0), 30},
        {"a barrel without ports", true, true, false, Ogre::Vector3(5, 1, 0), 30},
        {"the barrel's port", true, true, true, Ogre::Vector3(7, 2, 1), 45},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string prefix = "lp" + std::to_string(index++) + "_";
        TLCannonUnit& gun = makeGun(prefix + "turret", false);
        if (c.gunPort)
        {
            gun.mEPortPositions = {Ogre::Vector3(5, 1, 0)};
            gun.mEPortRotations = {Ogre::Vector3(0, 30, 0)};
        }
        Ogre::SceneNode* weaponNode = gun.getSceneNode();
        if (c.barrel)
        {
            TLCannonUnit& barrel = makeGun(prefix + "barrel", true, gun.getSceneNode(), Ogre::Vector3(1, 0, 0));
            gun.addSubUnit(&barrel);
            // The roll gives the barrel a different orientation from the turret's, so the check
            // can tell which of the two nodes was used.
            barrel.getSceneNode()->roll(Ogre::Degree(20));
            weaponNode = barrel.getSceneNode();
            if (c.barrelPort)
            {
                // The second port, at (9, 9, 9), is there to be ignored; just the first one
                // counts.
                barrel.mEPortPositions = {Ogre::Vector3(7, 2, 1), Ogre::Vector3(9, 9, 9)};
                barrel.mEPortRotations = {Ogre::Vector3(0, 45, 0), Ogre::Vector3::ZERO};
            }
        }
        gun.getSceneNode()->yaw(Ogre::Degree(10));
        // The point is expected exactly as the port was given, although the gun has been turned by
        // 10 degrees: it is an offset in local coordinates, not a place in the world.
        EXPECT_EQ(c.point, gun.getLaunchPoint());
        const Ogre::Quaternion port(Ogre::Degree(c.portYawDegrees), Ogre::Vector3::UNIT_Y);
        // The port's rotation is applied after the node's, inside its frame. In the case of a
        // barrel without ports, the barrel's orientation is combined with the gun's own port yaw
        // of 30 degrees.
        const Ogre::Quaternion expected = weaponNode->_getDerivedOrientation() * port;
        EXPECT_TRUE(gun.getLaunchOrientation().equals(expected, Ogre::Radian(1e-3f)));
    }
}

// addDropUnitSpecialEffect returns the muzzle in world coordinates, and a port at the origin gives
// the gun's own position and a warning.
TEST_F(TLCannonUnitThrowTest, theLaunchReturnsTheMuzzlePlaysTheFireSoundAndWarnsWithoutAPort)
{
    weapons.gameParams = makeObjectAttribute("GameParams");
    writeChildValue<FloatAttribute>(paramsEntry("Rifles", "le_gun"), "Caliber", 120.0);
    writeChildValue<FloatAttribute>(paramsEntry("Rifles", "le_zero"), "Caliber", 120.0);
    const ObjectAttributeRef guns = getChildObject(
        getChildObject(getChildObject(getChildObject(weapons.config, "Loader", true), "Media", true),
                       "TacticLevelAttenuations", true),
        "Guns", true);
    // Guns of the 120 calibre set above are expected to take their volume from this entry, hence
    // the 0.6 checked below.
    writeChildValue<FloatAttribute>(guns, "Medium", 0.6);
    struct Case
    {
        const char* name;
        Ogre::Vector3 port;
        std::string sound;
        int warnings;
    };
    const Case cases[] = {{"le_gun", Ogre::Vector3(3, 0, 0), "gunfire", 0},
                          {"le_zero", Ogre::Vector3::ZERO, "", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        weapons.placedSounds.clear();
        defineTemplate(c.name, "cannon").GunSound = c.sound;
        TLCannonUnit& gun = makeGun(c.name, true, nullptr, Ogre::Vector3(10, 20, 30));
        gun.getSceneNode()->yaw(Ogre::Degree(90));
        gun.mEPortPositions = {c.port};
        gun.mEPortRotations = {Ogre::Vector3::ZERO};
        // Without a round the call returns zero and does nothing else. The counts of warnings and
        // sounds below cover this call as well, so any side effect here would show up in them.
        EXPECT_EQ(Ogre::Vector3::ZERO, gun.addDropUnitSpecialEffect(nullptr));
        TLUnit& round = makeOwner("round", c.name, SHELL);
        const Ogre::Vector3 muzzle = gun.addDropUnitSpecialEffect(&round);
        // Turned by 90 degrees, the gun's +X points to -Z, so a port 3 ahead lies at z = 30 - 3 =
        // 27.
        EXPECT_TRUE(muzzle.positionEquals(Ogre::Vector3(10, 20, 30 - c.port.x), 1e-4f));
        EXPECT_EQ(c.warnings, world.log.countContaining("Cannot find eport for cannon '" + std::string(c.name) + "'!"));
        ASSERT_EQ(c.sound.empty() ? 0u : 1u, weapons.placedSounds.size());
        if (!c.sound.empty())
        {
            EXPECT_EQ(c.sound + "SINGLE", weapons.placedSounds[0].name);
            // The sound is placed at the gun itself, not at the muzzle the function returns.
            EXPECT_EQ(Ogre::Vector3(10, 20, 30), weapons.placedSounds[0].position);
            EXPECT_FLOAT_EQ(0.6f, weapons.placedSounds[0].volume);
        }
    }
}

// Torpedoes and depth charges get one flash whatever the size. For shells the size picks it: 0 or
// less gives the plain one, 1 the medium, 2 or more the big. A port at the gun's origin gives no
// flash, just the warning.
TEST_F(TLCannonUnitThrowTest, aThrownRoundLeavesItsLauncherWithTheFlashOfItsKindOnTheGunsNode)
{
    struct Case
    {
        const char* label;
        std::uint32_t roundFlags;
        std::int32_t effectSize;
        Ogre::Vector3 port;
        const char* effect;   // null: none
    };
    const Case cases[] = {
        {"torpedo", TLUnit::UF_TORPEDO, 2, Ogre::Vector3(4, 1, 0), "TorpedoThrow"},
        {"depth charge", TLUnit::UF_DEPTH_CHARGE, 0, Ogre::Vector3(4, 1, 0), "TorpedoThrow"},
        {"shell, no size", SHELL, 0, Ogre::Vector3(4, 1, 0), "BombThrow"},
        {"shell, size below 0", SHELL, -3, Ogre::Vector3(4, 1, 0), "BombThrow"},
        {"shell, medium", SHELL, 1, Ogre::Vector3(4, 1, 0), "BombThrowMed"},
        {"shell, big", SHELL, 2, Ogre::Vector3(4, 1, 0), "BombThrowBig"},
        {"shell, bigger still", SHELL, 5, Ogre::Vector3(4, 1, 0), "BombThrowBig"},
        {"port at the gun's origin", SHELL, 1, Ogre::Vector3::ZERO, nullptr},
    };
    // The round's size of 1 would give the medium flash, so the plain and big cases fail if the
    // round's template is read instead of the gun's.
    defineTemplate("lfx_round", "").EffectSize = 1;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        weapons.explosions.clear();
        const std::string name = "lfx" + std::to_string(index++);
        defineTemplate(name, "cannon").EffectSize = c.effectSize;
        TLCannonUnit& gun = makeGun(name, true, nullptr, Ogre::Vector3(10, 20, 30));
        gun.mEPortPositions = {c.port};
        gun.mEPortRotations = {Ogre::Vector3::ZERO};
        // The gun's template sizes the flash, never the round's.
        TLUnit& round = makeOwner(name + "_round", "lfx_round", c.roundFlags);
        gun.addDropUnitSpecialEffect(&round);
        EXPECT_EQ(c.effect == nullptr ? 1 : 0, world.log.countContaining("Cannot find eport for cannon '" + name));
        if (c.effect == nullptr)
        {
            EXPECT_TRUE(weapons.explosions.empty());
            continue;
        }
        ASSERT_EQ(1u, weapons.explosions.size());
        const FakeUnitHost::Explosion& made = weapons.explosions.front();
        EXPECT_EQ(c.effect, made.templateName);
        EXPECT_FLOAT_EQ(1.0f, made.scale);
        // In the gun's frame, on its node: the flash turns with the turret.
        EXPECT_EQ(c.port, made.where);
        ASSERT_EQ(gun.getSceneNode(), made.parent);
        // `weapons` just records the request for a flash. A node made here at the recorded place
        // and parent shows where the flash would stand, before and after the gun turns.
        Ogre::SceneNode* flash = made.parent->createChildSceneNode(made.where);
        const Ogre::Vector3 before = flash->_getDerivedPosition();
        gun.getSceneNode()->yaw(Ogre::Degree(90));
        // As a frame updates the scene before it is drawn.
        gun.getSceneNode()->_update(true, false);
        EXPECT_TRUE(before.positionEquals(Ogre::Vector3(14, 21, 30), 1e-4f));
        EXPECT_TRUE(flash->_getDerivedPosition().positionEquals(Ogre::Vector3(10, 21, 26), 1e-4f));
        made.parent->removeAndDestroyChild(flash);
    }
}

// A throw at the same target as last time raises the count, by 3 for a plain crew with a 127 gun,
// by 1 for a poor crew and by 4 for a 203 gun. A throw at a new target sets it to 0 and remembers
// that target.
TEST_F(TLCannonUnitThrowTest, repeatedFireAtOneTargetCountsByCrewAndCalibre)
{
    struct Case
    {
        const char* label;
        float quality;
        float calibre;
        bool sameTarget;
        std::int32_t before;
        std::int32_t after;
    };
    const Case cases[] = {
        {"a new target starts again", 1.0f, 127.0f, false, 7, 0},
        {"plain crew", 1.0f, 127.0f, true, 7, 10},
        {"poor crew", 0.4f, 127.0f, true, 7, 8},
        {"heavy gun", 1.0f, 203.0f, true, 7, 11},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeThrower("rf_gun" + std::to_string(index++), c.quality);
        gun.mCaliber = c.calibre;
        TLUnit& target = makeTarget(Ogre::Vector3(2000, 0, 0), 0.0f);
        gun.Target = &target;
        gun.ShootTarget = c.sameTarget ? &target : nullptr;
        gun.ShootToOneTargetTimes = c.before;
        TLUnit& round = makeRound("rf_round", SHELL);
        // A zero point means that no place was given, so the gun aims at its Target. Many tests
        // below rely on this.
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
        EXPECT_EQ(c.after, gun.ShootToOneTargetTimes);
        EXPECT_EQ(&target, gun.ShootTarget);
    }
}

// The spread is 4000 × 0.125 × (1 + 4000 / 6000), about 833, for a plain crew's first shot. Twenty
// repeats cut it to a fifth, about 167, and a crew of quality 2 brings it to zero.
TEST_F(TLCannonUnitThrowTest, theAimErrorGrowsWithDistanceAndShrinksWithCrewAndRepeatedFire)
{
    struct Case
    {
        const char* label;
        float quality;
        std::int32_t repeats;  // at the throw
        float spread;          // R: the width of the scatter
    };
    const Case cases[] = {
        {"q 1, first shot", 1.0f, 0, 4000.0f * 0.125f * (1.0f + 4000.0f / 6000.0f)},
        {"q 1, 20 shots", 1.0f, 20, 0.2f * 4000.0f * 0.125f * (1.0f + 4000.0f / 6000.0f)},
        {"q 2", 2.0f, 0, 0.0f},
    };
    // Checks the table's own arithmetic, so that a slip in the formulas above is not mistaken for
    // a fault of the gun.
    EXPECT_NEAR(833.3f, cases[0].spread, 0.1f);
    EXPECT_NEAR(166.7f, cases[1].spread, 0.1f);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeThrower("ae_gun" + std::to_string(index++), c.quality);
        TLUnit& target = makeTarget(Ogre::Vector3(4000, 20, 0), 4000.0f);
        gun.Target = &target;
        // The throw adds its own 3 to the count of a q-1 crew.
        gun.ShootTarget = c.repeats > 0 ? &target : nullptr;
        // The throw counts itself before it works out the spread: 17 stored here becomes 20 at the
        // throw.
        gun.ShootToOneTargetTimes = c.repeats > 0 ? c.repeats - 3 : 0;
        TLUnit& round = makeRound("ae_round", SHELL);
        OgreExt::Math::buildRandTable(21);
        float dx = 0.0f;
        float dz = 0.0f;
        if (c.spread > 150.0f)
        {
            // These draws mirror the ones made in the throw and must keep their order, x before z,
            // each over half the spread to either side.
            dx = OgreExt::Math::RangeRandom(-c.spread * 0.5f, c.spread * 0.5f);
            dz = OgreExt::Math::RangeRandom(-c.spread * 0.5f, c.spread * 0.5f);
            // The bearing depends mostly on dz. If the seed gave a value near zero, the check
            // below would pass even without any scatter.
            ASSERT_GT(std::fabs(dz), 0.05f * c.spread);
        }
        // Seeding again rewinds the table, so the throw receives the numbers just drawn above.
        OgreExt::Math::buildRandTable(21);
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
        EXPECT_EQ(c.repeats, gun.ShootToOneTargetTimes);
        EXPECT_NEAR(std::atan2(dz, 4000.0f + dx), bearingOf(round.Speed), 2e-4f);
        // Two scatter draws for a wide spread, three for a narrow one; then
        // the lead and the flight time.
        EXPECT_EQ(c.spread > 150.0f ? 4 : 5, drawsSince(start));
    }
}

// The start speed is 800 and the final 600. At half the range a quarter of the difference is lost
// by default, giving 750; with a configured multiplier of 1 it is half, giving 700. Beyond the
// range, or with almost no range, the final speed applies.
TEST_F(TLCannonUnitThrowTest, theSpeedAtImpactFallsOverTheFireRange)
{
    struct Case
    {
        const char* label;
        float range;
        float distance;
        double multiplier;  // < 0: not configured
        float impact;
    };
    const Case cases[] = {
        {"beyond the range", 1500.0f, 3000.0f, -1.0, 600.0f},
        {"half the range", 1500.0f, 750.0f, -1.0, 800.0f - 0.25f * 200.0f},
        {"no range", 0.05f, 30.0f, -1.0, 600.0f},
        {"configured multiplier", 1500.0f, 750.0f, 1.0, 700.0f},
    };
    const ObjectAttributeRef level = getChildObject(weapons.config, "TLevel", true);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Both the cached value and the configured entry are cleared; otherwise a case would run
        // with the multiplier of the one before it.
        TLCannonUnit::forgetSpeedMultiplierOption();
        level->removeChild("CannonBombSpeedMultiplierKoef");
        if (c.multiplier >= 0.0)
            writeChildValue<FloatAttribute>(level, "CannonBombSpeedMultiplierKoef", c.multiplier);
        TLCannonUnit& gun = makeThrower("si_gun" + std::to_string(index++), 2.0f);
        gun.mFireRange = c.range;
        TLUnit& round = makeRound("si_round", SHELL);
        gun.letsCannonThrowThisBomb(&round, GUN_PLACE + Ogre::Vector3(c.distance, 0, 0));
        EXPECT_NEAR(c.impact, round.BombSpeedWhenHit, 1e-3f);
    }
}

// The option changes to 0 between two equal throws, yet both must give 700: the first throw reads
// it and later ones use the kept value.
TEST_F(TLCannonUnitThrowTest, theSpeedMultiplierIsReadOncePerRun)
{
    const ObjectAttributeRef level = getChildObject(weapons.config, "TLevel", true);
    TLCannonUnit::forgetSpeedMultiplierOption();
    writeChildValue<FloatAttribute>(level, "CannonBombSpeedMultiplierKoef", 1.0);
    TLCannonUnit& gun = makeThrower("so_gun", 2.0f);
    TLUnit& first = makeRound("so_round", SHELL);
    gun.letsCannonThrowThisBomb(&first, GUN_PLACE + Ogre::Vector3(750, 0, 0));
    writeChildValue<FloatAttribute>(level, "CannonBombSpeedMultiplierKoef", 0.0);
    TLUnit& second = makeRound("so_round", SHELL);
    gun.letsCannonThrowThisBomb(&second, GUN_PLACE + Ogre::Vector3(750, 0, 0));
    EXPECT_NEAR(700.0f, first.BombSpeedWhenHit, 1e-3f);
    EXPECT_NEAR(700.0f, second.BombSpeedWhenHit, 1e-3f);
}

// The lead is the ship's real speed times a fixed time, scaled by a random factor from -1 to 3.
// Here one unit of it is 10 × 0.5 × 33 × 1.5 = 247.5 along +Z. Standing ships, ground units and
// throws without a given point get none.
TEST_F(TLCannonUnitThrowTest, aMovingShipIsLedByItsHeadingAndSpeed)
{
    struct Case
    {
        const char* label;
        bool moving;
        bool ground;
        bool givenPoint;
        float lead;  // per unit of the lead draw
    };
    // Heading +Z at 10 × 0.5, over 33 steps and a half again.
    const float full = 10.0f * 0.5f * 33.0f * 1.5f;
    const Case cases[] = {
        {"moving, aimed at a point", true, false, true, full},
        {"standing", false, false, true, 0.0f},
        {"a ground unit", true, true, true, 0.0f},
        {"aimed at the aim point", true, false, false, 0.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string prefix = "ms" + std::to_string(index++) + "_";
        TLCannonUnit& gun = makeThrower(prefix + "gun", 2.0f);
        auto* ship = new TLShip(prefix + "ship", makeObjectAttribute("ms_ship"), unitRoot);
        // The test made this ship itself rather than through makeOwner, so the reference stored
        // here is what keeps it for the rest of the test.
        owners.push_back(TLUnitRef(ship));
        ship->setPosition(Ogre::Vector3(3000, 20, 0));
        // Turned by -90 degrees, the ship's +X points to +Z, across the gun's line of sight, so
        // any lead shows up directly in the bearing.
        ship->getSceneNode()->yaw(Ogre::Degree(-90));
        ship->IsShip = true;
        ship->IsGround = c.ground;
        ship->IsNotMoving = !c.moving;
        ship->CurTargetPoints = {Ogre::Vector3(3000, 0, 5000)};
        ship->CurSpeed = 10.0f;
        ship->SpeedMultiplierByHealthAndProf = 0.5f;
        gun.Target = ship;
        TLUnit& round = makeRound(prefix + "round", SHELL);
        OgreExt::Math::buildRandTable(5);
        // With no spread to scatter over, the throw still makes three scatter draws before the
        // lead. They are skipped here so that `factor` is the fourth number, the same one the
        // throw uses.
        for (int draw = 0; draw < 3; ++draw)
            OgreExt::Math::UnitRandom();
        const float factor = OgreExt::Math::RangeRandom(-1.0f, 3.0f);
        OgreExt::Math::buildRandTable(5);
        gun.letsCannonThrowThisBomb(&round, c.givenPoint ? ship->getPosition() : Ogre::Vector3::ZERO);
        // The ship is 3000 away along +X and the lead is sideways, so the bearing is the angle of
        // a triangle with these two sides.
        EXPECT_NEAR(std::atan2(c.lead * factor, 3000.0f), bearingOf(round.Speed), 1e-4f);
    }
}

// Both throws start from the same seed, so their first five draws match and the speeds can differ
// by the extra climb alone.
TEST_F(TLCannonUnitThrowTest, aRoundOverGroundGainsUpToTwoOfClimb)
{
    TLCannonUnit& gun = makeThrower("og_gun", 2.0f);
    TLUnit& target = makeTarget(Ogre::Vector3(2000, 20, 0), 0.0f);
    gun.Target = &target;
    Ogre::Vector3 speeds[2];
    for (bool ground : {false, true})
    {
        target.IsGround = ground;
        TLUnit& round = makeRound("og_round", SHELL);
        OgreExt::Math::buildRandTable(9);
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
        // Five draws are three for the narrow scatter, one for the lead and one for the flight
        // time. A ground target adds a sixth, the climb.
        EXPECT_EQ(ground ? 6 : 5, drawsSince(start));
        speeds[ground ? 1 : 0] = round.Speed;
    }
    OgreExt::Math::buildRandTable(9);
    // Skips the five draws common to both throws, so the next one is the climb.
    for (int draw = 0; draw < 5; ++draw)
        OgreExt::Math::UnitRandom();
    const float climb = OgreExt::Math::RangeRandom(0.0f, 2.0f);
    EXPECT_NEAR(climb, speeds[1].y - speeds[0].y, 1e-4f);
    EXPECT_EQ(speeds[0].x, speeds[1].x);
}

// A start speed of zero would make the flight time a division by zero, so the time is taken at
// 800: 1600 / 800 = 2 seconds. The round gets the climb for that time but no horizontal speed.
TEST_F(TLCannonUnitThrowTest, aRoundWithoutSpeedIsLoggedAndTimedAsIfItFlewAt800)
{
    TLCannonUnit& gun = makeThrower("sz_gun", 2.0f);
    gun.mStartSpeed = 0.0f;
    TLUnit& round = makeRound("sz_round", SHELL);
    gun.letsCannonThrowThisBomb(&round, GUN_PLACE + Ogre::Vector3(1600, 0, 0));
    EXPECT_EQ(1, world.log.countContaining("Speed for sz_round is too low !!!"));
    // Two seconds of flight at 800: the round must climb at half of g × 2.
    EXPECT_EQ(0.0f, round.Speed.x);
    EXPECT_EQ(0.0f, round.Speed.z);
    EXPECT_NEAR(4.905f * 2.0f, round.Speed.y, 1e-3f);
}

// A depth charge skips the ballistic aim, so the given point does not affect its speed. It also
// takes its weights from the gun's ammunition, which is why they are set on the gun and checked on
// the charge.
TEST_F(TLCannonUnitThrowTest, aDepthChargeIsThrownAlongTheGunWithTheGunsWeights)
{
    TLCannonUnit& gun = makeThrower("dc_gun", 2.0f);
    gun.getAmmo()->AmmoWeight = 150.0f;
    gun.getAmmo()->OneWeight = 150.0f;
    gun.getAmmo()->WeightExplosive = 100.0f;
    defineProjectile("dc_charge").IsDeepBomb = true;
    TLUnit& charge = makeRound("dc_charge", TLUnit::UF_DEPTH_CHARGE);
    OgreExt::Math::buildRandTable(4);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    gun.letsCannonThrowThisBomb(&charge, Ogre::Vector3(500, 0, 0));
    // One draw, against four or more for a shell, shows that neither scatter nor lead was worked
    // out.
    EXPECT_EQ(1, drawsSince(start));
    // Thrown along the gun at 200 without any ballistic aim.
    EXPECT_TRUE(charge.Speed.positionEquals(Ogre::Vector3(200, 0, 0), 1e-4f));
    EXPECT_FLOAT_EQ(150.0f, charge.getAmmo()->OneWeight);
    EXPECT_FLOAT_EQ(100.0f, charge.getAmmo()->WeightExplosive);
}

// An end-to-end check with real gun parameters: the speed given at the throw and the fall under
// the "Gravity" controller must agree, or the round misses.
TEST_F(TLCannonUnitThrowTest, aShellThrownWithoutErrorLandsOnItsPoint)
{
    weapons.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    ASSERT_TRUE(weapons.gameParams);
    TLCannonUnit& turret = makeGun("sample_dp", true, nullptr, GUN_PLACE);
    turret.loadClassParams();
    // Makes sure the parameters were really loaded; the landing check would mean little with other
    // values.
    ASSERT_FLOAT_EQ(790.0f, turret.mStartSpeed);
    turret.ProfessionalismPercent = 2.0f;
    // 2400 and 1800 make a distance of exactly 3000, at an angle to both axes, so an error in
    // either direction shows.
    const Ogre::Vector3 aim(2400, 0, 1800);
    TLUnit& round = makeRound("bl_round", SHELL);
    turret.letsCannonThrowThisBomb(&round, aim);
    const Ogre::Vector3 landed = flyToTheSea(round);
    EXPECT_LT(landed.y, 0.0f);
    // The landing is noticed up to one step late, and at about 790 a step of 0.03 covers some 24.
    // The limit of 40 leaves room for that.
    EXPECT_LT(horizontalDistance(landed, aim), 40.0f);
}

// Checks the scatter by its statistics: the mean miss over 60 flown shots must shrink as the count
// rises from 0 to 11 to 20.
TEST_F(TLCannonUnitThrowTest, shellsScatterRoundTheAimAndCloserWithRepeatedFire)
{
    TLCannonUnit& gun = makeThrower("sc_gun", 1.0f);
    TLUnit& target = makeTarget(Ogre::Vector3(3000, 0, 0), 3000.0f);
    gun.Target = &target;
    // Seeded once, before the loops: seeding for each shot would repeat the same miss 60 times.
    // The fixed seed keeps the means the same from run to run.
    OgreExt::Math::buildRandTable(17);
    // So large that the first group always passes; the real comparisons start with the second.
    float previousMean = 1e9f;
    for (std::int32_t repeats : {0, 11, 20})
    {
        SCOPED_TRACE(repeats);
        float missSum = 0.0f;
        Ogre::Vector3 offsetSum = Ogre::Vector3::ZERO;
        const int throws = 60;
        for (int shot = 0; shot < throws; ++shot)
        {
            // Set again before each throw, because the throw raises the count itself and the shots
            // of one group would otherwise grow more accurate as they go.
            gun.ShootTarget = repeats > 0 ? &target : nullptr;
            gun.ShootToOneTargetTimes = repeats > 0 ? repeats - 3 : 0;
            TLUnit& round = makeRound("sc_round", SHELL);
            gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
            const Ogre::Vector3 landed = flyToTheSea(round);
            missSum += horizontalDistance(landed, target.getPosition());
            offsetSum += Ogre::Vector3(landed.x - 3000.0f, 0, landed.z);
        }
        const float mean = missSum / throws;
        EXPECT_LT(mean, previousMean);
        // The first shots fall round the aim point: their mean offset is
        // small beside their mean miss.
        if (repeats == 0)
        {
            // Offsets are added as vectors, so shots to opposite sides cancel out. A scatter with
            // its centre off the aim point would leave a mean offset close to the mean miss.
            EXPECT_LT((offsetSum / throws).length(), 0.5f * mean);
        }
        previousMean = mean;
    }
}

// The same seed and the same starting state must give identical speeds, compared exactly and not
// within a tolerance.
TEST_F(TLCannonUnitThrowTest, twoRunsOfTheSameThrowsMatch)
{
    std::vector<TLCannonUnit*> guns;
    for (int index = 0; index < 4; ++index)
    {
        // Qualities of 0.5, 0.9, 1.3 and 1.7 and distances from about 1000 to 3100 lead the guns
        // through differing spreads.
        TLCannonUnit& gun = makeThrower("dt_gun" + std::to_string(index), 0.5f + 0.4f * index);
        gun.setPosition(Ogre::Vector3(index * 100.0f, 20, 0));
        gun.Target = &makeTarget(Ogre::Vector3(1000.0f + 800.0f * index, 0, 300), 2500.0f);
        guns.push_back(&gun);
    }
    std::vector<Ogre::Vector3> runs[2];
    std::uint16_t ends[2] = {0, 0};
    for (int run = 0; run < 2; ++run)
    {
        OgreExt::Math::buildRandTable(33);
        for (TLCannonUnit* gun : guns)
        {
            // The count of repeated fire is carried from throw to throw. Left as it was, it would
            // give the second run smaller spreads from its first shot.
            gun->ShootTarget = nullptr;
            gun->ShootToOneTargetTimes = 0;
        }
        for (int shot = 0; shot < 200; ++shot)
        {
            TLCannonUnit& gun = *guns[shot % 4];
            TLUnit& round = makeRound("dt_round", SHELL, gun.getPosition());
            gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
            runs[run].push_back(round.Speed);
        }
        ends[run] = OgreExt::Math::GetRandomPos();
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Equal end positions show that both runs used up the same number of draws, which equal speeds
    // alone would not prove.
    EXPECT_EQ(ends[0], ends[1]);
}

// Follows a round released through the gun's ammunition. Its position comes from the turret's port
// and its orientation from the barrel, as the barrel has no ports of its own.
TEST_F(TLCannonUnitThrowTest, aGunsReleasedRoundStartsAtTheMuzzleAlongTheBarrel)
{
    defineTemplate("mz_turret", "cannon").GunSound = "mz_fire";
    defineProjectile("mz_shell");
    TLCannonUnit& turret = makeGun("mz_turret", false, nullptr, Ogre::Vector3(0, 30, 0));
    TLCannonUnit& barrel = makeGun("mz_barrel", true, turret.getSceneNode(), Ogre::Vector3(1, 0, 0));
    turret.addSubUnit(&barrel);
    turret.mEPortPositions = {Ogre::Vector3(8, 2, 0)};
    turret.mEPortRotations = {Ogre::Vector3::ZERO};
    turret.getSceneNode()->yaw(Ogre::Degree(90));
    barrel.getSceneNode()->roll(Ogre::Degree(15));

    TLUnit* round = turret.getAmmo()->dropUnit("mz_shell");
    ASSERT_NE(nullptr, round);
    // The port (8, 2, 0), turned by 90 degrees, becomes (0, 2, -8), which added to (0, 30, 0)
    // gives (0, 32, -8). Neither the barrel's offset of 1 nor its roll changes this.
    EXPECT_TRUE(round->getPosition().positionEquals(Ogre::Vector3(0, 32, -8), 1e-4f));
    EXPECT_TRUE(round->getOrientation().equals(barrel.getSceneNode()->_getDerivedOrientation(), Ogre::Radian(1e-3f)));
    ASSERT_EQ(1u, weapons.placedSounds.size());
    EXPECT_EQ("mz_fireSINGLE", weapons.placedSounds[0].name);
}

TEST_F(TLCannonUnitThrowTest, aLoadedDropUnitNamesTheRoundTheGunDrops)
{
    TLUnitTemplateInfo& info = defineTemplate("ld_launcher", "cannon");
    info.WithVisibleDropUnit = true;
    // A different name in the template shows that the loaded round takes precedence over it.
    info.BombUnitName = "ld_other";
    defineProjectile("ld_loaded");
    TLCannonUnit& gun = makeThrower("ld_launcher", 2.0f);
    gun.mAmmos = {"ld_loaded"};
    gun.createDropUnit();
    ASSERT_NE(nullptr, gun.getDropUnit());
    // No shell list would let the gun drop anything of its own.
    weapons.gameParams = makeObjectAttribute("GameParams");
    getChildObject(weapons.gameParams, "Ammos", true);
    gun.dropBomb();
    // The first name is the round on display, the second the one thrown: dropBomb makes a new unit
    // instead of releasing the one shown.
    ASSERT_EQ(2u, weapons.createdNames.size());
    const TLUnitRef thrown = manager->getUnit(weapons.createdNames.back());
    ASSERT_TRUE(thrown);
    EXPECT_EQ("ld_loaded", thrown->TemplateName);
    // Nothing here sets a speed, so a speed other than zero shows that the gun really threw the
    // round.
    EXPECT_NE(Ogre::Vector3::ZERO, thrown->Speed);
}

// A reload of 80 steps hides the round for 80 - 50 = 30, so it is seen for the last 50. One of
// 40.5 is shorter than that and hides it for its whole 40 steps.
TEST_F(TLCannonUnitThrowTest, aScriptsReloadHidesTheLoadedRoundForAllButTheLast50Steps)
{
    struct Case
    {
        float steps;
        std::int32_t hidden;
    };
    const Case cases[] = {{80.0f, 30}, {40.5f, 40}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        const std::string prefix = "rr" + std::to_string(index++) + "_";
        defineTemplate(prefix + "launcher", "cannon").WithVisibleDropUnit = true;
        defineProjectile(prefix + "round");
        TLUnit& ship = makeOwner(prefix + "ship", prefix + "ship", TLUnit::UF_SHIP);
        TLCannonUnit& loaded = makeGun(prefix + "launcher", false);
        loaded.mAmmos = {prefix + "round"};
        loaded.createDropUnit();
        ASSERT_NE(nullptr, loaded.getDropUnit());
        TLCannonUnit& empty = makeGun(prefix + "gun", false);
        empty.mTimeToReloadBombMax = 12.0f;
        ship.addSubUnit(&loaded);
        // The empty gun hangs below the loaded one, two levels under the ship, and must keep its
        // own values even when its parent is changed.
        loaded.addSubUnit(&empty);
        ship.setRocketsReloadTime(c.steps);
        EXPECT_EQ(c.hidden, loaded.mDropUnitUnvisible);
        // The running counter holds whole steps, so 40.5 becomes 40, while the maximum keeps the
        // fraction.
        EXPECT_EQ(static_cast<std::int32_t>(c.steps), loaded.TimeToReloadBomb);
        EXPECT_FLOAT_EQ(c.steps, loaded.mTimeToReloadBombMax);
        EXPECT_EQ(0, ship.TimeToReloadBomb);
        EXPECT_EQ(0, empty.TimeToReloadBomb);
        EXPECT_FLOAT_EQ(12.0f, empty.mTimeToReloadBombMax);
    }
}

// A wide spread normally takes four draws: two for scatter, one for the lead and one for the
// flight time. A height difference of 400 up or down adds a fifth; 300 does not.
TEST_F(TLCannonUnitThrowTest, aWideSpreadAtATargetFarAboveOrBelowAlsoDrawsItsHeight)
{
    struct Case
    {
        const char* label;
        float gunHeight;
        float targetHeight;
        int draws;
    };
    const Case cases[] = {
        {"level", 20.0f, 20.0f, 4},
        {"300 above", 20.0f, 320.0f, 4},
        {"400 above", 20.0f, 420.0f, 5},
        {"400 below", 420.0f, 20.0f, 5},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeThrower("ht_gun" + std::to_string(index++), 1.0f);
        gun.setPosition(Ogre::Vector3(0, c.gunHeight, 0));
        gun.Target = &makeTarget(Ogre::Vector3(4000, c.targetHeight, 0), 4000.0f);
        TLUnit& round = makeRound("ht_round", SHELL, gun.getPosition());
        // The table is not seeded here, since the number of draws is checked and not their values.
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
        EXPECT_EQ(c.draws, drawsSince(start));
    }
}

// The gun holds plain pointers to its targets, so it must let go of them when a unit is removed.
// The removal of some other unit, even one of the same name, must leave them alone.
TEST_F(TLCannonUnitThrowTest, aRemovedTargetIsNoLongerTheLastOneShotAt)
{
    TLCannonUnit& gun = makeThrower("rt_gun");
    TLUnit& target = makeTarget(Ogre::Vector3(2000, 0, 0), 0.0f);
    TLUnit& other = makeTarget(Ogre::Vector3(2000, 0, 100), 0.0f);
    gun.Target = &target;
    gun.ShootTarget = &target;
    gun.onUnitRemoved(&other);
    EXPECT_EQ(&target, gun.ShootTarget);
    gun.onUnitRemoved(&target);
    EXPECT_EQ(nullptr, gun.ShootTarget);
    EXPECT_EQ(nullptr, gun.Target);
}

// With logging off a throw writes nothing; with it on, exactly one line, which names the function
// and the round.
TEST_F(TLCannonUnitThrowTest, aThrowIsWrittenToTheNetworkLogOnlyWhileItIsKept)
{
    TLCannonUnit& gun = makeThrower("nl_gun", 2.0f);
    for (bool logging : {false, true})
    {
        SCOPED_TRACE(logging);
        weapons.networkLogging = logging;
        // The log is emptied before each pass, so the count covers this throw alone.
        weapons.netLog.clear();
        TLUnit& round = makeRound("nl_round", SHELL);
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3(1000, 20, 0));
        ASSERT_EQ(logging ? 1u : 0u, weapons.netLog.size());
        if (logging)
        {
            EXPECT_NE(std::string::npos, weapons.netLog[0].find(" TLCannonUnit::letsCannonThrowThisBomb " + round.Name));
        }
    }
}
