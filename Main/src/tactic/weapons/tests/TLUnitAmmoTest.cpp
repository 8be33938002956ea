/*
 * Covers a unit's ammunition from choosing a type, through counting, loading and saving, to
 * releasing a projectile, and checks the projectile's flags, motion and thrower. Most tests fill
 * availableBombs directly and then call one operation, so that its effect on the current type and
 * the counts stands alone. Releases draw from a global random table: a test builds the table from
 * a seed, repeats the expected draws in the release's exact order, and builds it again from that
 * seed before the real call. Adding, dropping or swapping a draw in the release therefore breaks
 * these tests even where the motion still looks right.
 */
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
class TLUnitAmmoTest : public WeaponsFixture
{
protected:
    TLUnitAmmo& ammoOf(TLUnit& unit) { return *unit.getAmmo(); }

    // The two draws every new projectile makes while it is built.
    static void skipConstruction()
    {
        // The values are thrown away; the calls only move the table on to where the release's own
        // scatter begins.
        OgreExt::Math::UnitRandom();
        OgreExt::Math::UnitRandom();
    }
};

constexpr std::uint32_t PLANE = TLUnit::UF_IS_PLANE;
}

// The search begins after the current type, goes round in name order and stops short of the start.
// From "snB" it passes the empty "snC" and wraps to "snA" with 2 rounds. With no current type, the
// first name serves as the start and is skipped as well.
TEST_F(TLUnitAmmoTest, selectNextTypeSkipsTheStartAndEmptyTypesWhenAsked)
{
    struct Case
    {
        const char* label;
        std::map<std::string, std::int32_t> counts;
        std::string current;
        bool onlyWithRounds;
        // The rounds of the type chosen. Zero does not by itself mean that nothing was chosen: in
        // the last case "snB" becomes current with no rounds, while a lone "snA" with 4 rounds
        // also answers 0 because it is the start.
        std::int32_t answer;
        std::string currentAfter;
    };
    const Case cases[] = {
        {"B has rounds", {{"snA", 0}, {"snB", 3}}, "", true, 3, "snB"},
        {"both empty", {{"snA", 0}, {"snB", 0}}, "", true, 0, ""},
        {"one type only", {{"snA", 4}}, "snA", false, 0, "snA"},
        {"wraps round", {{"snA", 2}, {"snB", 3}, {"snC", 0}}, "snB", true, 2, "snA"},
        {"any type", {{"snA", 2}, {"snB", 0}}, "snA", false, 0, "snB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnitAmmo ammo(&makeOwner("owner", "sn_owner", 0));
        ammo.availableBombs = c.counts;
        ammo.CurrentAvailableBomb = c.current;
        EXPECT_EQ(c.answer, ammo.selectNextType(c.onlyWithRounds));
        EXPECT_EQ(c.currentAfter, ammo.CurrentAvailableBomb);
    }
}

TEST_F(TLUnitAmmoTest, addAmmosPicksATypeWithRoundsAndRecountsTheFullLoad)
{
    defineProjectile("aa_bomb");
    TLUnitAmmo& ammo = ammoOf(makeOwner("owner", "aa_owner", PLANE));
    // The first type in name order is where the search starts, and the
    // start is never chosen: the empty type comes first here.
    ASSERT_TRUE(ammo.addAmmos({{"aa_a_none", 0}, {"aa_bomb", 2}}));
    EXPECT_EQ("aa_bomb", ammo.CurrentAvailableBomb);
    EXPECT_EQ(TLUnitAmmo::AK_BOMB, ammo.CurrentAmmoType);
    // Counts are added to those already held, 2 + 3 = 5, and the full load is recounted to the new
    // sum.
    ammo.addAmmos({{"aa_bomb", 3}});
    EXPECT_EQ(5, ammo.getAmmoCount("aa_bomb"));
    EXPECT_EQ(5, ammo.MaximumAvailableBombsCount);
    // The two counts treat an empty name differently: getAmmoCount answers 5 here, while
    // getAvailableCount answers 0.
    EXPECT_EQ(5, ammo.getAmmoCount(""));
    EXPECT_EQ(0, ammo.getAmmoCount("aa_unknown"));
    EXPECT_EQ(0, ammo.getAvailableCount(""));
    EXPECT_EQ(5, ammo.getAvailableCount("aa_bomb"));
}

// Using up the current type must clear its name and its kind together, or the unit would go on
// offering a weapon it cannot release. The type's entry itself stays in the map with a count of 0.
TEST_F(TLUnitAmmoTest, theLastPieceOfTheCurrentTypeLeavesNoCurrentType)
{
    defineProjectile("lp_bomb");
    TLUnit& owner = makeOwner("owner", "lp_owner", PLANE);
    TLUnitAmmo& ammo = ammoOf(owner);
    ammo.availableBombs = {{"lp_bomb", 1}};
    ASSERT_TRUE(ammo.setCurrentType("lp_bomb"));
    ASSERT_EQ(TLUnitAmmo::AK_BOMB, ammo.CurrentAmmoType);
    ASSERT_NE(nullptr, ammo.dropAmmo("lp_bomb"));
    EXPECT_EQ(0, ammo.availableBombs.at("lp_bomb"));
    EXPECT_EQ(TLUnitAmmo::AK_NONE, ammo.CurrentAmmoType);
    EXPECT_EQ("", ammo.CurrentAvailableBomb);
    EXPECT_EQ(TLUnitAmmo::AK_NONE, ammo.getAmmoNameClass(false));
    // Nothing is left to drop.
    EXPECT_EQ(nullptr, ammo.dropAmmo("lp_bomb"));
}

// The whole part after the last underscore decides, and its case matters. "SAR" and "SR" also end
// in R but give 2, not the 3 of a plain "R", and "aa" is not taken for "AA". A suffix that is not
// recognised gives 0.
TEST_F(TLUnitAmmoTest, aMissilesClassComesFromItsNameSuffixOnlyWhenAsked)
{
    struct Case
    {
        const char* name;
        std::int32_t refined;
    };
    const Case cases[] = {
        {"mc_Hawk_AA", 1}, {"mc_Hawk_GP", 1}, {"mc_Hawk_I", 1},    {"mc_Hawk_SAR", 2}, {"mc_Hawk_ST", 2},
        {"mc_Hawk_SR", 2}, {"mc_Hawk_R", 3},  {"mc_Hawk_P", 3},    {"mc_Hawk_aa", 0},  {"mc_Hawk_X", 0},
    };
    TLUnitAmmo& ammo = ammoOf(makeOwner("owner", "mc_owner", PLANE));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        storeTemplate(c.name, "missile");
        ammo.availableBombs[c.name] = 1;
        // getAmmoNameClass takes no name and works on the current type, so the type has to be
        // selected first.
        ASSERT_TRUE(ammo.setCurrentType(c.name));
        EXPECT_EQ(TLUnitAmmo::AK_MISSILE, ammo.CurrentAmmoType);
        EXPECT_EQ(c.refined, ammo.getAmmoNameClass(true));
        EXPECT_EQ(0, ammo.getAmmoNameClass(false));
    }
}

// The order of the cases matters, since they share one ammunition object: "ct_ship" comes straight
// after the torpedo and must still show 4, the torpedo's kind, although its name has become
// current.
TEST_F(TLUnitAmmoTest, setCurrentTypeTakesTheKindOfTheTypesTemplate)
{
    storeTemplate("ct_torpedo", "torpedo");
    storeTemplate("ct_bomb", "bomb");
    storeTemplate("ct_ship", "ship");
    TLUnitAmmo& ammo = ammoOf(makeOwner("owner", "ct_owner", PLANE));
    // "Ohka_11" is given no template here and yet gets a kind of its own, 6, which shows that it
    // is recognised by name.
    ammo.availableBombs = {{"ct_torpedo", 1}, {"ct_bomb", 1}, {"ct_ship", 1}, {"Ohka_11", 1}};
    struct Case
    {
        const char* name;
        std::int32_t kind;
    };
    // A template of another kind keeps the code before.
    const Case cases[] = {{"ct_torpedo", 4}, {"ct_ship", 4}, {"ct_bomb", 5}, {"Ohka_11", 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ammo.setCurrentType(c.name));
        EXPECT_EQ(c.name, ammo.CurrentAvailableBomb);
        EXPECT_EQ(c.kind, ammo.CurrentAmmoType);
    }
    // A type that the unit does not carry is refused, and neither the current name nor the kind
    // may change.
    EXPECT_FALSE(ammo.setCurrentType("ct_unknown"));
    EXPECT_EQ("Ohka_11", ammo.CurrentAvailableBomb);
    EXPECT_EQ(6, ammo.CurrentAmmoType);
}

TEST_F(TLUnitAmmoTest, findAvailableBombByTypeTakesTheFirstTypeWithPiecesInNameOrder)
{
    TLUnitTemplateInfo& torpedo = defineProjectile("fb_a_torpedo");
    // A defined projectile counts as a bomb until told otherwise, so the flag has to be cleared
    // for the type to be found as a torpedo only.
    torpedo.IsBomb = false;
    torpedo.IsTorpedo = true;
    defineProjectile("fb_b_bomb");
    defineProjectile("fb_c_bomb");
    TLUnitTemplateInfo& deep = defineProjectile("fb_d_deep");
    deep.IsBomb = false;
    deep.IsDeepBomb = true;
    TLUnitAmmo& ammo = ammoOf(makeOwner("owner", "fb_owner", PLANE));
    ammo.availableBombs = {{"fb_a_torpedo", 1}, {"fb_b_bomb", 0}, {"fb_c_bomb", 2}, {"fb_d_deep", 1}};
    EXPECT_EQ("fb_a_torpedo", ammo.findAvailableBombByType(TLUnitAmmo::SK_TORPEDO));
    EXPECT_EQ("fb_c_bomb", ammo.findAvailableBombByType(TLUnitAmmo::SK_BOMB));
    EXPECT_EQ("fb_d_deep", ammo.findAvailableBombByType(TLUnitAmmo::SK_DEEP_BOMB));
    // An entry with no pieces counts as absent, and with no other torpedo aboard the answer is an
    // empty name, not an error.
    ammo.availableBombs["fb_a_torpedo"] = 0;
    EXPECT_EQ("", ammo.findAvailableBombByType(TLUnitAmmo::SK_TORPEDO));
    // Values outside the known kinds, just above and below them, must throw instead of quietly
    // finding nothing.
    for (const std::int32_t kind : {3, -1})
    {
        SCOPED_TRACE(kind);
        OgreExt::ScopedSilentMode silent;
        try
        {
            ammo.findAvailableBombByType(kind);
            ADD_FAILURE() << "no exception";
        }
        catch (const OgreExt::Exception& error)
        {
            EXPECT_EQ(9, error.getNumber());
            EXPECT_NE(std::string::npos, error.getDescription().find("Unknown ammo type."));
            EXPECT_EQ("TLUnitAmmo::findAvailableBombByType", error.getSource());
        }
    }
}

TEST_F(TLUnitAmmoTest, getAmmoFractionIsWhatIsLeftOfTheFullLoad)
{
    TLUnitAmmo& ammo = ammoOf(makeOwner("owner", "af_owner", PLANE));
    // A unit that never had a load counts as full, which also avoids a division by zero.
    EXPECT_FLOAT_EQ(1.0f, ammo.getAmmoFraction());
    ammo.availableBombs = {{"af_a", 2}, {"af_b", 2}};
    ammo.recountTotal();
    // Changing the map directly leaves the recorded full load at 4, so what remains is 3 / 4 =
    // 0.75.
    ammo.availableBombs["af_a"] = 1;
    EXPECT_FLOAT_EQ(0.75f, ammo.getAmmoFraction());
}

TEST_F(TLUnitAmmoTest, updateExplosiveFactorTakesTheStrongestExplosiveOnly)
{
    struct Case
    {
        std::vector<std::string> technologies;
        float factor;
    };
    const Case cases[] = {
        {{}, 1.0f}, {{"Amatol"}, 1.5f}, {{"RDX"}, 2.25f}, {{"RDX", "Amatol"}, 2.25f}, {{"ArmUP_1"}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        // The host's set outlives a case, so without this an explosive of an earlier case would
        // count in the next.
        weapons.technologies.clear();
        for (const std::string& name : c.technologies)
            weapons.technologies.insert({1, name});
        // Another player's technologies count for nothing.
        weapons.technologies.insert({0, "RDX"});
        TLUnitAmmo ammo(&makeOwner("owner", "ef_owner", 0));
        ammo.WeightExplosive = 4.0f;
        ammo.updateExplosiveFactor();
        EXPECT_FLOAT_EQ(4.0f * c.factor, ammo.WeightExplosive);
    }
}

// Weights in the node are a thousandth of those in the record, so 0.25 becomes 250. A negative or
// missing weight keeps the old value, while zero is a real value and is stored. A missing or empty
// type keeps the three flags; any other text sets them afresh, and an unknown one such as "Mine"
// clears all three.
TEST_F(TLUnitAmmoTest, loadAmmoParametersRewritesTheTemplatesRecord)
{
    struct Case
    {
        const char* label;
        double weight;        // below -1: no key
        double explosive;     // below -1: no key
        const char* type;     // null: no key
        float weightAfter;
        float explosiveAfter;
        bool bomb, torpedo, deep;
    };
    const Case cases[] = {
        {"values", 0.25, 0.1, nullptr, 250.0f, 100.0f, true, true, false},
        {"negative keeps", -0.5, -0.5, nullptr, 100.0f, 10.0f, true, true, false},
        {"missing keeps", -2.0, -2.0, "", 100.0f, 10.0f, true, true, false},
        {"zero", 0.0, 0.0, nullptr, 0.0f, 0.0f, true, true, false},
        {"depth charge", -2.0, -2.0, "DeepCharge", 100.0f, 10.0f, false, false, true},
        {"shell", -2.0, -2.0, "Projectile", 100.0f, 10.0f, true, false, false},
        {"bomb", -2.0, -2.0, "Bomb", 100.0f, 10.0f, true, false, false},
        {"torpedo", -2.0, -2.0, "Torpedo", 100.0f, 10.0f, false, true, false},
        {"other", -2.0, -2.0, "Mine", 100.0f, 10.0f, false, false, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string name = "lap_" + std::to_string(index++);
        // Each case gets a template of its own, because the load rewrites the shared record and
        // the next case would otherwise start from changed values.
        TLUnitTemplateInfo& info = defineProjectile(name);
        info.Weight = 100.0f;
        info.ExploWeight = 10.0f;
        // The record starts as both bomb and torpedo, so a type that sets its own flag but fails
        // to clear the other is caught.
        info.IsTorpedo = true;
        info.IsDeepBomb = false;
        ObjectAttributeRef node = makeObjectAttribute(name);
        // The limit is -1 and not 0, so that -0.5 is really written and tests a negative value,
        // while -2 leaves the key out.
        if (c.weight > -1.0)
            writeChildValue<FloatAttribute>(node, "Weight", c.weight);
        if (c.explosive > -1.0)
            writeChildValue<FloatAttribute>(node, "WeightExplosive", c.explosive);
        if (c.type != nullptr)
            writeChildValue<StringAttribute>(node, "AmmoType", c.type);
        // The owner is made from the very template being loaded, so its ammunition and the shared
        // record must end with the same weights.
        TLUnitAmmo& ammo = ammoOf(makeOwner("owner" + name, name, 0));
        ammo.loadAmmoParameters(node);
        EXPECT_FLOAT_EQ(c.weightAfter, info.Weight);
        EXPECT_FLOAT_EQ(c.weightAfter, ammo.OneWeight);
        EXPECT_FLOAT_EQ(c.explosiveAfter, info.ExploWeight);
        EXPECT_FLOAT_EQ(c.explosiveAfter, ammo.WeightExplosive);
        EXPECT_EQ(c.bomb, info.IsBomb);
        EXPECT_EQ(c.torpedo, info.IsTorpedo);
        EXPECT_EQ(c.deep, info.IsDeepBomb);
    }
}

TEST_F(TLUnitAmmoTest, saveThenLoadKeepsCountsCurrentTypeKindAndMaximum)
{
    TLUnitAmmo& saved = ammoOf(makeOwner("owner", "sl_owner", PLANE));
    saved.availableBombs = {{"sl_a", 3}, {"sl_b", 0}, {"sl_c.x", 7}};
    saved.recountTotal();
    // Lowered after the recount, so the counts add up to 8 while the full load stays 3 + 0 + 7 =
    // 10. Finding 10 after the load proves that the maximum was saved and not summed again.
    saved.availableBombs["sl_a"] = 1;
    saved.CurrentAvailableBomb = "sl_c.x";
    saved.CurrentAmmoType = 4;
    saved.AmmoWeight = 0.5f;
    saved.OneWeight = 250.0f;
    saved.WeightExplosive = 22.5f;
    const ObjectAttributeRef node = makeObjectAttribute("Unit");
    ASSERT_TRUE(saved.saveAvailableBombs(node));
    // The saved form's types are those the unit's save reads back.
    EXPECT_EQ(ATTR_INTEGER, node->getChild("CurrentAmmoType")->typeCode());
    EXPECT_EQ(ATTR_STRING, node->getChild("CurrentAvailableBomb")->typeCode());
    EXPECT_EQ(ATTR_FLOAT, node->getChild("OneWeight")->typeCode());

    TLUnitAmmo& loaded = ammoOf(makeOwner("other", "sl_owner", PLANE));
    // A load must replace the counts and not merge into them, so this entry has to vanish, while
    // the saved "sl_b" returns even with a count of 0.
    loaded.availableBombs = {{"sl_stale", 9}};
    ASSERT_TRUE(loaded.loadAvailableBombs(node));
    EXPECT_EQ(saved.availableBombs, loaded.availableBombs);
    EXPECT_EQ("sl_c.x", loaded.CurrentAvailableBomb);
    EXPECT_EQ(4, loaded.CurrentAmmoType);
    EXPECT_EQ(10, loaded.MaximumAvailableBombsCount);
    EXPECT_FLOAT_EQ(0.5f, loaded.AmmoWeight);
    EXPECT_FLOAT_EQ(250.0f, loaded.OneWeight);
    EXPECT_FLOAT_EQ(22.5f, loaded.WeightExplosive);
}

// Without a turn the nose points along +X, so the speed's length of 100 becomes an X speed of 100
// with a scatter of up to 5 either way, and the projectile starts downward at 2.
TEST_F(TLUnitAmmoTest, dropUnitMakesAProjectileOfTheOwnersPlayerAtItsPlace)
{
    defineProjectile("du_shell");
    TLUnit& ship = makeOwner("ship", "du_ship", 0, Ogre::Vector3(10, 5, 20));
    ship.Speed = Ogre::Vector3(0, 0, 100);   // only its length counts: pieces leave along the nose
    OgreExt::Math::buildRandTable(31);
    skipConstruction();
    const float expectedX = 100.0f + OgreExt::Math::RangeRandom(-100.0f * 0.05f, 100.0f * 0.05f);
    // The sideways speed is zero and so is its range, but the release still draws for it; the call
    // keeps the table in step.
    OgreExt::Math::RangeRandom(0.0f, 0.0f);
    const std::uint16_t expectedPosition = OgreExt::Math::GetRandomPos();
    // Puts the table back to its beginning, so that the release meets the same values as the draws
    // above.
    OgreExt::Math::buildRandTable(31);

    TLUnit* projectile = ammoOf(ship).dropUnit("du_shell");
    ASSERT_NE(nullptr, projectile);
    // This must be read before the second release below, which moves the table on.
    EXPECT_EQ(expectedPosition, OgreExt::Math::GetRandomPos());
    EXPECT_EQ(projectile, manager->getUnit(projectile->Name).get());
    ASSERT_EQ(1u, weapons.createdNames.size());
    EXPECT_EQ(weapons.createdNames[0], projectile->Name);
    EXPECT_EQ("du_shell", projectile->TemplateName);
    EXPECT_EQ(Ogre::Vector3(10, 5, 20), projectile->getPosition());
    EXPECT_EQ(1, projectile->PlayerID);
    EXPECT_NE(0u, projectile->Flags & TLUnit::UF_DROPPED_ROUND);
    EXPECT_EQ(0u, projectile->Flags & TLUnit::UF_DEPTH_CHARGE);
    EXPECT_FLOAT_EQ(0.02f, projectile->UpdateInterval);
    ASSERT_NE(nullptr, projectile->getController());
    EXPECT_EQ("Gravity", projectile->getController()->getName());
    EXPECT_EQ(&ship, projectile->UnitWhoThrowBombUnit);
    EXPECT_EQ(ship.Name, projectile->UnitWhoThrowBomb);
    EXPECT_FLOAT_EQ(expectedX, projectile->Speed.x);
    EXPECT_FLOAT_EQ(-2.0f, projectile->Speed.y);
    EXPECT_FLOAT_EQ(0.0f, projectile->Speed.z);
    EXPECT_EQ(Ogre::Vector3::ZERO, projectile->MissVector);
    ASSERT_EQ(1u, weapons.netLog.size());
    EXPECT_EQ("TLUnitAmmo::dropUnit " + projectile->Name, weapons.netLog[0]);
    // Counts are the counted release's business.
    EXPECT_TRUE(ammoOf(ship).availableBombs.empty());
    // A second piece gets a name of its own.
    TLUnit* second = ammoOf(ship).dropUnit("du_shell");
    ASSERT_NE(nullptr, second);
    EXPECT_NE(projectile->Name, second->Name);
}

// The weather adds to the usual scatter: with a fire factor of 0.6 the spread is 0.05 + 0.4 =
// 0.45, so a speed of 200 may vary by up to 90. The gun supplies speed and direction, but as a
// part of the ship it is not itself recorded as the thrower.
TEST_F(TLUnitAmmoTest, aShipsGunScattersByTheWeatherAndItsProjectileNamesTheShip)
{
    defineProjectile("ws_shell");
    TLUnit& ship = makeOwner("ship", "ws_ship", 0);
    ship.IsShip = true;
    TLUnit& gun = makeOwner("gun", "ws_gun", 0);
    ship.addSubUnit(&gun);
    gun.Speed = Ogre::Vector3(200, 0, 0);
    // Turned a quarter round the vertical: the nose points along -Z.
    gun.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    weapons.weatherFireFactor = 0.6f;
    OgreExt::Math::buildRandTable(5);
    skipConstruction();
    const float spread = 0.05f + (1.0f - 0.6f);
    Ogre::Vector3 expected = gun.getSceneNode()->_getDerivedOrientation() * Ogre::Vector3(200, 0, 0);
    expected.x += OgreExt::Math::RangeRandom(-expected.x * spread, expected.x * spread);
    // The turned speed is negative here, so the range runs from +90 to -90. The ends must stay in
    // this order, since swapping them would give another value for the same draw.
    expected.z += OgreExt::Math::RangeRandom(-expected.z * spread, expected.z * spread);
    OgreExt::Math::buildRandTable(5);

    TLUnit* projectile = ammoOf(gun).dropUnit("ws_shell");
    ASSERT_NE(nullptr, projectile);
    // Turning by 90 degrees leaves a tiny remainder in X instead of an exact zero, hence a
    // tolerance instead of a comparison relative to the value.
    EXPECT_NEAR(expected.x, projectile->Speed.x, 1e-3f);
    EXPECT_FLOAT_EQ(-2.0f, projectile->Speed.y);
    EXPECT_FLOAT_EQ(expected.z, projectile->Speed.z);
    EXPECT_LE(std::abs(projectile->Speed.z - -200.0f), 200.0f * spread);
    EXPECT_EQ(&ship, projectile->UnitWhoThrowBombUnit);
    EXPECT_EQ(ship.Name, projectile->UnitWhoThrowBomb);
    EXPECT_EQ(projectile->getSceneNode()->getOrientation(), gun.getOrientation());
}

// The template's icon tells a fighter from a bomber. A dive of 30 degrees at speed 100 gives about
// 86.6 forward and 50 down, with no extra downward push of 2 and no scatter.
TEST_F(TLUnitAmmoTest, aPlaneReleasesAlongItsNoseAndOnlyABomberScatters)
{
    defineProjectile("pr_bomb");
    defineTemplate("pr_fighter", "").Icon = "Fighter";
    TLUnit& fighter = makeOwner("fighter", "pr_fighter", PLANE, Ogre::Vector3(0, 800, 0));
    fighter.Speed = Ogre::Vector3(100, 0, 0);
    // Diving at 30 degrees below the horizon.
    fighter.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(-30), Ogre::Vector3::UNIT_Z));
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    TLUnit* dived = ammoOf(fighter).dropUnit("pr_bomb");
    ASSERT_NE(nullptr, dived);
    // Both draws belong to the projectile's construction, so a fighter's release adds none of its
    // own.
    EXPECT_EQ(2, drawsSince(before));
    EXPECT_NEAR(100.0f * std::cos(Ogre::Math::PI / 6), dived->Speed.x, 1e-3f);
    EXPECT_NEAR(-50.0f, dived->Speed.y, 1e-3f);
    EXPECT_EQ(Ogre::Vector3::ZERO, dived->MissVector);
}

// The scatter is a distance on the surface, spread over the time of the fall: a miss of d becomes
// a drift speed of d / fall. At 1500 the distance is 1000 * 0.025 + 50 = 75 and the fall takes
// about 17.3, so the drift stays below about 4.4. At 500 and below, or 2500 and above, the
// distance is 50.
TEST_F(TLUnitAmmoTest, aLevelBomberScattersLessTheHigherItFliesAndNotAtTheSurface)
{
    defineProjectile("bs_bomb");
    defineTemplate("bs_bomber", "").Icon = "Bomber";
    struct Case
    {
        float height;
        float ground;
        float spread;
    };
    const Case cases[] = {{3000.0f, -10.0f, 50.0f}, {1500.0f, -10.0f, 75.0f}, {400.0f, -10.0f, 50.0f},
                          {300.0f, 300.0f, 0.0f},   {200.0f, 300.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        weapons.ground = [&c](float, float) { return c.ground; };
        TLUnit& bomber = makeOwner("bomber", "bs_bomber", PLANE, Ogre::Vector3(0, c.height, 0));
        bomber.Speed = Ogre::Vector3(120, 0, 0);
        OgreExt::Math::buildRandTable(9);
        skipConstruction();
        // Ground below zero counts as the water's surface at zero, so a ground of -10 does not
        // lengthen the fall.
        const float surface = std::max(c.ground, 0.0f);
        // Solves 2 * t + 9.81 / 2 * t * t = height for t, the fall with a starting speed of 2; the
        // last factor is 1 / 9.81.
        const float fall = (-2.0f + std::sqrt(4.0f + 19.62f * (c.height - surface))) * 0.1019367991845056f;
        const float d = c.height > 500.0f && c.height < 2500.0f ? (c.height - 500.0f) * 0.025f + 50.0f : 50.0f;
        // Z is drawn before X, as in the release; the other order would swap the two values.
        const float drawZ = OgreExt::Math::RangeRandom(-d, d);
        const float drawX = OgreExt::Math::RangeRandom(-d, d);
        OgreExt::Math::buildRandTable(9);
        const std::uint16_t start = OgreExt::Math::GetRandomPos();

        TLUnit* bomb = ammoOf(bomber).dropUnit("bs_bomb");
        ASSERT_NE(nullptr, bomb);
        // Two draws for construction and two for scatter, made even when the bomber is at or below
        // the surface, so the table's position does not depend on height.
        EXPECT_EQ(4, drawsSince(start));
        EXPECT_FLOAT_EQ(-2.0f, bomb->Speed.y);
        EXPECT_FLOAT_EQ(120.0f, bomb->Speed.x);
        EXPECT_FLOAT_EQ(0.0f, bomb->MissVector.y);
        // At the surface the fall time is 0, and below it the root is of a negative number. The
        // expected drift is therefore plain zero, and the divisions further down must not be
        // reached.
        if (c.spread == 0.0f)
        {
            EXPECT_EQ(Ogre::Vector3::ZERO, bomb->MissVector);
            continue;
        }
        EXPECT_FLOAT_EQ(drawX / fall, bomb->MissVector.x);
        EXPECT_FLOAT_EQ(drawZ / fall, bomb->MissVector.z);
        EXPECT_LE(std::abs(bomb->MissVector.x), c.spread);
        EXPECT_LE(std::abs(bomb->MissVector.z), c.spread);
    }
}

TEST_F(TLUnitAmmoTest, aDepthChargeTemplateGivesTheDepthBombFlagInsteadOfTheBombFlag)
{
    TLUnitTemplateInfo& deep = defineProjectile("dc_charge");
    // The bomb flag is left set as well, so the case shows that the depth charge takes precedence
    // when a record has both.
    deep.IsDeepBomb = true;
    TLUnitTemplateInfo& inert = defineProjectile("dc_inert");
    // With neither kind set the projectile gets neither flag, but it still falls under gravity.
    inert.IsBomb = false;
    TLUnit& ship = makeOwner("ship", "dc_ship", 0);
    TLUnit* charge = ammoOf(ship).dropUnit("dc_charge");
    ASSERT_NE(nullptr, charge);
    EXPECT_NE(0u, charge->Flags & TLUnit::UF_DEPTH_CHARGE);
    EXPECT_EQ(0u, charge->Flags & TLUnit::UF_DROPPED_ROUND);
    ASSERT_NE(nullptr, charge->getController());
    EXPECT_EQ("DeepBomb", charge->getController()->getName());
    TLUnit* other = ammoOf(ship).dropUnit("dc_inert");
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(0u, other->Flags & (TLUnit::UF_DEPTH_CHARGE | TLUnit::UF_DROPPED_ROUND));
    EXPECT_EQ("Gravity", other->getController()->getName());
}

TEST_F(TLUnitAmmoTest, aKindOfMotionTheBattleLacksFallsLikeABomb)
{
    defineProjectile("km_charge").IsDeepBomb = true;
    // The battle has no depth-charge controller.
    controllers.reset();
    controllers = std::make_unique<TLUnitControllerManager>();
    controllers->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
    TLUnit* charge = ammoOf(makeOwner("ship", "km_ship", 0)).dropUnit("km_charge");
    ASSERT_NE(nullptr, charge);
    ASSERT_NE(nullptr, charge->getController());
    EXPECT_EQ("Gravity", charge->getController()->getName());
}

// A unit shown by a distant model is switched back to its full node by the release, even though
// nothing else asked for the change.
TEST_F(TLUnitAmmoTest, theOwnersFullModelReturnsBeforeARelease)
{
    defineProjectile("fm_bomb");
    TLUnit& owner = makeOwner("owner", "fm_owner", 0);
    ASSERT_NE(nullptr, owner.mUnitNode);
    Ogre::SceneNode* far = world.scene->createSceneNode("fm_far");
    owner.setCurrentModelNode(far);
    ASSERT_EQ(far, owner.CurrentLodNode);
    ASSERT_NE(nullptr, ammoOf(owner).dropUnit("fm_bomb"));
    EXPECT_EQ(owner.mUnitNode, owner.CurrentLodNode);
}

// The projectile has to exist before anything is counted off. With no template dropUnit gives
// null, dropAmmo passes that on, and the 2 pieces and the number of units stay as they were. An
// empty type name ends the same way.
TEST_F(TLUnitAmmoTest, aReleaseThatMakesNothingConsumesNothing)
{
    TLUnit& owner = makeOwner("owner", "rn_owner", PLANE);
    TLUnitAmmo& ammo = ammoOf(owner);
    ammo.availableBombs = {{"rn_missing_template", 2}};
    const std::size_t units = manager->getUnits().size();
    EXPECT_EQ(nullptr, ammo.dropUnit("rn_missing_template"));
    EXPECT_EQ(nullptr, ammo.dropAmmo("rn_missing_template"));
    EXPECT_EQ(2, ammo.availableBombs.at("rn_missing_template"));
    EXPECT_EQ(units, manager->getUnits().size());
    EXPECT_EQ(nullptr, ammo.dropUnit(""));
}

// A projectile is made and counted off in all four cases; what differs is whether the owner's
// throw receives it. Bombs go there from any owner, depth charges only from a gun, so one released
// by another owner is made but not handed over.
TEST_F(TLUnitAmmoTest, dropAmmoHandsBombsAndAGunsChargesToTheOwnersThrow)
{
    defineProjectile("th_bomb");
    defineProjectile("th_deep").IsDeepBomb = true;
    struct Case
    {
        bool gun;
        const char* type;
        bool handed;
    };
    const Case cases[] = {{true, "th_bomb", true}, {true, "th_deep", true}, {false, "th_bomb", true},
                          {false, "th_deep", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.gun ? " gun" : " other"));
        auto& owner = makeOwner<TestThrowingUnit>("owner", "th_owner", 0);
        owner.cannon = c.gun;
        owner.getAmmo()->availableBombs = {{c.type, 2}};
        TLUnit* made = owner.getAmmo()->dropAmmo(c.type);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(1, owner.getAmmo()->availableBombs.at(c.type));
        EXPECT_EQ(c.handed ? std::vector<TLUnit*>{made} : std::vector<TLUnit*>{}, owner.thrown);
    }
}

// The battle must replay identically from the same seed, so the comparison is exact and includes
// names, with no tolerance for the floating-point values. The three shooters cover a scattering
// bomber, a ship and a gun in bad weather.
TEST_F(TLUnitAmmoTest, twoRunsOfDropsGiveTheSameProjectilesAndTablePosition)
{
    defineProjectile("dt_bomb");
    defineTemplate("dt_bomber", "").Icon = "Bomber";
    TLUnit& bomber = makeOwner("bomber", "dt_bomber", PLANE, Ogre::Vector3(0, 1800, 0));
    bomber.Speed = Ogre::Vector3(90, 0, 0);
    TLUnit& ship = makeOwner("ship", "dt_ship", 0, Ogre::Vector3(500, 0, 0));
    ship.IsShip = true;
    ship.Speed = Ogre::Vector3(0, 0, 12);
    ship.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(35), Ogre::Vector3::UNIT_Y));
    TLUnit& gun = makeOwner("gun", "dt_gun", 0);
    ship.addSubUnit(&gun);
    gun.Speed = Ogre::Vector3(300, 0, 0);
    weapons.weatherFireFactor = 0.8f;
    struct Drop
    {
        // Values are copied out because the projectiles of the first run are gone once the second
        // run resets the manager.
        std::string name;
        Ogre::Vector3 position, speed, miss;
        std::uint32_t flags;
        bool operator==(const Drop& o) const
        {
            return name == o.name && position == o.position && speed == o.speed && miss == o.miss && flags == o.flags;
        }
    };
    const auto run = [&]() {
        // The shooters are made once, outside this function, and go on being used after the reset;
        // only the manager and what it holds start afresh.
        manager.reset();
        make();
        // Names are part of the comparison, so the name generator has to be put to the same state
        // before each run, as the random table is.
        QMCC::makeUniqueName(0);
        OgreExt::Math::buildRandTable(1234);
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        std::vector<Drop> drops;
        TLUnit* const shooters[] = {&bomber, &ship, &gun};
        // The shooters take turns, so one that draws too much or too little shifts the values of
        // all that follow.
        for (int i = 0; i < 100; ++i)
        {
            TLUnit* made = shooters[i % 3]->getAmmo()->dropUnit("dt_bomb");
            if (made != nullptr)
                drops.push_back({made->Name, made->getPosition(), made->Speed, made->MissVector, made->Flags});
        }
        return std::make_pair(drops, drawsSince(start));
    };
    const auto first = run();
    const auto second = run();
    // Without this, two runs that both failed to release anything would compare as equal.
    ASSERT_EQ(100u, first.first.size());
    EXPECT_TRUE(first.first == second.first);
    EXPECT_EQ(first.second, second.second);
    // Each release draws its unit's two and its owner's two.
    EXPECT_EQ(400, first.second);
}
