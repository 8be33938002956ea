/*
 * Checks how an aircraft's attack on a ship chooses a weapon, decides hits and damage, spends
 * ammunition and writes the battle log. SLAirShipDuel builds one cruiser and one aircraft in its
 * own world and exposes the battle's combat object. A typical test describes and loads ammunition,
 * then either runs the whole attack through combat() or sets the combat's fields with aimBombs()
 * and calls one phase. The random draws come from a shared table, so it is seeded or positioned
 * after the setup. Outcomes are read from the return value, the ship's health, the loadout, the
 * hold and the log.
 */
#include "SLCombatTestSupport.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "SLAirShipCombat.h"
#include "SLAmmoLoadout.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Seeds for OgreExt::Math::buildRandTable. A check repeated over them has to hold whatever the
// draws are, so expectations that depend on luck are worked out from the draws or from the logged
// outcome.
const std::uint32_t AIR_SHIP_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u, 2718u, 65537u, 8u, 31337u};
const char* const AIR_SHIP_PLANE = "Airplanes.SampleHeavyBomber";

// Creates the parameter at the dotted path when it is absent and lets the attribute parse its
// value from text, which is why numbers are passed as strings throughout.
void setAirShipParam(SLBattleWorld& world, const std::string& path, int type, const std::string& value)
{
    world.host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
}

// The caliber is the same 300 for each entry, so ammunition made here differs only in kind,
// weight, explosive and speed. Callers describe an entry before they load it.
void describeAmmo(SLBattleWorld& world, const std::string& name, const char* type, const char* weight,
                  const char* explosive, const char* speed)
{
    const std::string path = "Ammos." + name;
    setAirShipParam(world, path + ".AmmoType", ATTR_STRING, type);
    setAirShipParam(world, path + ".Weight", ATTR_FLOAT, weight);
    setAirShipParam(world, path + ".WeightExplosive", ATTR_FLOAT, explosive);
    setAirShipParam(world, path + ".MaxSpeed", ATTR_INTEGER, speed);
    setAirShipParam(world, path + ".Caliber", ATTR_FLOAT, "300");
}

// A sample cruiser of the first player attacked by an aircraft of the
// second whose unit type is named `typeName` (new types numbered past the
// shipped ones), carrying what the test loads.
struct SLAirShipDuel
{
    using UnitRef = SharedRef<SLUnit>;

    // The order of initialisation matters. The world exists first, then formed() for the cruiser
    // writes the descriptions, and only after that does renamed() touch the aircraft's node. The
    // Type that describe() sets on the sample bomber is therefore already on the node when the
    // node gets its new name.
    explicit SLAirShipDuel(const std::string& typeName = "Bomber", const std::string& model = "")
        : a(formed(SLBattleWorld::FIRST, CRUISER, typeName)), b(formed(1, renamed(model).c_str(), typeName)),
          battle(std::make_unique<SLBattle>(0, a.getId(), b.getId())), combat(*battle->airShipCombat),
          ship(world.get(a.getAllUnits().at(0))), aircraft(world.get(b.getAllUnits().at(0)))
    {
        // Fills the general ammunition amount that heldAmmo() reads, so the tests can see a spent
        // weapon's weight go out of it.
        aircraft->getCargoHold()->add("Ammos", "Ammo", 50.0);
    }
    // A destructor's body runs before the members are destroyed, so the log is closed while the
    // battle still exists.
    ~SLAirShipDuel() { closeBattleLog(*battle); }
    // A copy would keep references to the formations and the combat of another duel, so copying is
    // ruled out.
    SLAirShipDuel(const SLAirShipDuel&) = delete;
    SLAirShipDuel& operator=(const SLAirShipDuel&) = delete;

    // The sample aircraft under another model name, when one is given.
    std::string renamed(const std::string& model)
    {
        if (model.empty())
            return AIR_SHIP_PLANE;
        const ObjectAttributeRef planes = getChildObject(world.host.params, "Airplanes", false);
        planes->renameChild("SampleHeavyBomber", model);
        // FullModName holds a path that contains the model's name, so it is rewritten along with
        // the rename: for B-25-AT it becomes Airplanes.B-25-AT.Prototype.
        setAirShipParam(world, "Airplanes." + model + ".Prototype.FullModName", ATTR_STRING,
                        "Airplanes." + model + ".Prototype");
        return "Airplanes." + model;
    }
    SLFormation& formed(std::uint8_t player, const char* model, const std::string& typeName)
    {
        // The constructor calls this twice. The first call writes the descriptions before any unit
        // exists; the flag keeps the second from repeating them and replacing the unit manager
        // after the cruiser was made.
        if (!described)
            describe(typeName);
        SLFormation& formation = world.force(player, {model});
        formation.updateParams();
        return formation;
    }
    void describe(const std::string& typeName)
    {
        described = true;
        // Bomber is used as it stands. Any other name becomes type number 200 of the type Bomber,
        // and the sample bomber is pointed at that number.
        if (typeName != "Bomber")
        {
            const std::string type = "UnitsType." + typeName;
            setAirShipParam(world, type + ".Num", ATTR_INTEGER, "200");
            setAirShipParam(world, type + ".Type", ATTR_STRING, "Bomber");
            setAirShipParam(world, type + ".Basing", ATTR_INTEGER, "1");
            setAirShipParam(world, type + ".Kind", ATTR_STRING, "Airplanes");
            setAirShipParam(world, std::string(AIR_SHIP_PLANE) + ".Type", ATTR_INTEGER, "200");
            // The new manager is made after the type is written and before the first force(), so
            // it starts with the type in place and no unit is left behind in the manager it
            // replaces.
            world.units = std::make_unique<SLUnitManager>();
        }
        describeAmmo(world, "t_torpedo", "Torpedo", "0.8", "0.2", "20");
        describeAmmo(world, "t_bomb", "Bomb", "0.5", "0.2", "0");
        describeAmmo(world, "t_rocket", "Missile", "0.05", "0.01", "300");
        setAirShipParam(world, "Ammos.t_bomb.WarHeadTyp", ATTR_STRING, "HE");
    }
    // The aircraft carries exactly these, in its loadout and in its hold.
    void load(const std::vector<std::pair<std::string, std::int32_t>>& stock)
    {
        std::string text;
        for (const auto& [name, count] : stock)
        {
            // Names and counts are joined by dots with one at the end: two bombs and four rockets
            // give "t_bomb.2.t_rocket.4.".
            text += name + "." + std::to_string(count) + ".";
            // The hold has to take the full count, or it would disagree with the loadout. A failed
            // assertion here returns from load() only, and the calling test goes on.
            ASSERT_EQ(aircraft->getCargoHold()->addCount("Ammos", name, count), count);
        }
        const ObjectAttributeRef rack = makeObjectAttribute("Rack");
        writeChildValue<StringAttribute>(rack, "Ammo", text);
        aircraft->getLoadout()->load(rack);
    }
    float loaded(const std::string& name) const { return aircraft->getLoadout()->getLoaded(name); }
    float heldAmmo() const { return float(aircraft->getCargoHold()->getAmount("Ammos", "Ammo")); }
    // A bombing run by hand: a steady ship, an exact aim and a ship so large
    // that every bomb hits.
    void aimBombs(float deckArmour)
    {
        // Sets the combat's fields directly, so bombing(), ugrShooting(), aamShooting() or
        // torpedoHit() can be called without combat(). Damage is reset first so that totals start
        // afresh. A test that wants other values has to set them after this call, which would
        // overwrite them.
        combat.resetDamage();
        combat.attacker = aircraft.get();
        combat.target = ship.get();
        combat.attackerLoadout = aircraft->getLoadout();
        combat.attackerSpeed = 100.0f;
        combat.attackerExperience = 1.0f;
        combat.targetExperience = 1.0f;
        // In the chance worked out in the run test, the aim error is a draw times accuracy *
        // height * 5, so accuracy 0 removes it whatever the draw.
        combat.accuracy = 0.0f;
        combat.targetManoeuvres = false;
        combat.impactAngle = 0.0f;
        // By that same formula a level run at this size has hx of about 577 and hy of about 322,
        // and 25000000 / (2 pi * 577 * 322) is about 21, which the cap turns into a chance of 1.
        combat.targetLength = 5000.0f;
        combat.targetWidth = 5000.0f;
        combat.targetSpeed = 0.0f;
        // Deck and side get equal armour, so the result does not depend on which one is struck
        // unless a test sets them apart afterwards.
        combat.armourDeck = deckArmour;
        combat.armourSide = deckArmour;
        combat.explosiveFactor = 1.0f;
        combat.targetTypeName = "Cruiser";
    }
    // The opening mark and the closing dot make the match exact: "Hit" finds neither "Hits" nor
    // "HitProb", and "Damage" does not find "DeckAADamage".
    bool logged(const std::string& key) const
    {
        for (const std::string& line : battleLogLines(*battle))
            if (line.find("<!--" + key + ".") != std::string::npos)
                return true;
        return false;
    }
    float loggedValue(const std::string& key) const { return battleLoggedValue(*battle, key); }
    // Counts the lines of the environment's log, not of the battle log. A line that holds the text
    // twice still counts once.
    int errorsNaming(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : world.env.log.lines)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    // Has to stand before the formations: formed() reads it while `a` is being initialised, and
    // members are initialised in the order of their declaration.
    bool described = false;
    // Declared ahead of the battle and the unit references, so it is built before them and
    // destroyed after them.
    SLBattleWorld world;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
    // Refers to an object the battle owns, so it is usable only as long as `battle` is.
    SLAirShipCombat& combat;
    UnitRef ship;
    UnitRef aircraft;
};

// The horizontal run's impact speed, which no draw changes.
float levelImpactSpeed()
{
    // The square root of 19.62 * 6000 is about 343.1. The height is the 6000 that the run test
    // expects of the horizontal mode.
    return float(std::sqrt(19.62 * 6000.0));
}
}

// Runs a full attack for each pairing of aircraft type and stock, and tells from what is left in
// the loadout which phase engaged. A new duel is built for each seed and case, so no damage or
// spent ammunition carries over.
TEST(SLAirShipCombat, theAircraftsTypeDecidesWhichPhasesItTries)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<std::string, std::int32_t>> stock;
        // When false, the attack must return NO_COMBAT and leave the ship's health exactly as it
        // was.
        bool engages;
        // Left untouched because its phase is not in the list or comes
        // after the one that engaged.
        const char* untouched;
        // Ammunition the engaging phase must have used. An empty string here or in `untouched`
        // skips that check.
        const char* spent;
        // An empty name keeps the sample bomber's own; another name goes to renamed().
        const char* model = "";
    };
    // Cases that differ in one thing show the rule. A MediumBomber with only rockets attacks as
    // B-25-AT but not as the sample model. With bombs aboard too, both use the bombs and keep the
    // rockets. DiveBomber also puts bombs before rockets, Bomber puts rockets before bombs, and
    // TorpedoBomber puts torpedoes before bombs.
    const Case cases[] = {
        {"MediumBomber", {{"t_rocket", 4}}, true, "", "t_rocket", "B-25-AT"},
        {"MediumBomber", {{"t_bomb", 2}, {"t_rocket", 4}}, true, "t_rocket", "t_bomb", "B-25-AT"},
        {"TorpedoBomber", {}, false, "", ""},
        {"TorpedoBomber", {{"t_torpedo", 1}, {"t_bomb", 2}}, true, "t_bomb", "t_torpedo"},
        {"TorpedoBomber", {{"t_bomb", 2}}, true, "", "t_bomb"},
        {"AirTransport", {{"t_bomb", 2}, {"t_rocket", 4}}, true, "t_bomb", ""},
        {"MediumBomber", {{"t_rocket", 4}}, false, "t_rocket", ""},
        {"MediumBomber", {{"t_bomb", 2}, {"t_rocket", 4}}, true, "t_rocket", "t_bomb"},
        {"DiveBomber", {{"t_rocket", 4}}, true, "", "t_rocket"},
        {"DiveBomber", {{"t_bomb", 2}, {"t_rocket", 4}}, true, "t_rocket", "t_bomb"},
        {"Bomber", {{"t_bomb", 2}, {"t_rocket", 4}}, true, "t_bomb", "t_rocket"},
        {"Bomber", {{"t_bomb", 2}}, true, "", "t_bomb"},
    };
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.type) + " seed " + std::to_string(seed));
            SLAirShipDuel duel(c.type, c.model);
            duel.load(c.stock);
            const float health = duel.ship->getHealth();
            // Seeded after the duel is built and loaded, so anything drawn during setup cannot
            // shift the draws the attack gets.
            OgreExt::Math::buildRandTable(seed);
            const int result = duel.combat.combat(duel.aircraft, duel.ship);
            // An attack that engages may or may not sink the ship, depending on the seed, so the
            // expected result is taken from the health left: zero or less means destroyed.
            if (!c.engages)
            {
                EXPECT_EQ(result, SLCombat::NO_COMBAT);
                EXPECT_EQ(duel.ship->getHealth(), health);
            }
            else
                EXPECT_EQ(result, duel.ship->getHealth() <= 0.0f ? SLCombat::TARGET_DESTROYED
                                                                 : SLCombat::TARGET_NOT_DESTROYED);
            for (const auto& [name, count] : c.stock)
                if (name == c.untouched)
                    EXPECT_EQ(duel.loaded(name), float(count)) << name;
            // Bombs start at 2, so dropping one is enough to pass, while an entry of four rockets
            // has to lose more than half.
            if (*c.spent)
                EXPECT_LT(duel.loaded(c.spent), 2.0f) << c.spent;
        }
}

// The outline is measured along the run and across it for a ship 120 long and 15 wide. At angle 0
// the run follows the length; at a right angle the two extents change places.
TEST(SLAirShipCombat, theShipsOutlineFollowsTheRun)
{
    struct Case
    {
        double angle;
        double along;
        double across;
    };
    // The slanted cases expect the shorter of two cuts through the rectangle. At 0.1 the cut
    // between the ends is 120 / cos 0.1 = 120.6 and the one between the sides is 15 / sin 0.1 =
    // 150.3, so 120.6 counts. At 1.0 they are 222.1 and 17.8, so 17.8 counts.
    const Case cases[] = {
        {0.0, 120.0, 15.0},
        {double(1.5707964f), 15.0, 120.0},
        {0.1, 120.0 / std::cos(0.1), 15.0 / std::cos(0.1)},
        {1.0, 15.0 / std::sin(1.0), 15.0 / std::cos(1.0)},
        {1.5, 15.0 / std::sin(1.5), 120.0 / std::sin(1.5)},
    };
    for (const Case& c : cases)
    {
        const SLShipExtents extents = shipExtentsAlongRun(120.0, 15.0, c.angle);
        // The tolerance is relative, one millionth of the expected extent, so it fits short and
        // long extents alike.
        EXPECT_NEAR(extents.along, c.along, 1e-6 * c.along) << c.angle;
        EXPECT_NEAR(extents.across, c.across, 1e-6 * c.across) << c.angle;
    }
    // Divisors that vanish leave no extent instead of an endless one.
    const SLShipExtents edge = shipExtentsAlongRun(1.0, 1e9, 1.5707963167948966);
    // The cosine of this angle is about 6.1e-17 in double precision, not zero, and 1.0 divided by
    // it would be about 1.6e16. The extent must still come out as exactly 0.
    EXPECT_EQ(edge.along, 0.0);
    // A missile crossing at a right angle sees 120 * 120 / 3 = 4800, and one along the length sees
    // 120 * 15 / 3 = 600.
    EXPECT_FLOAT_EQ(missileTargetArea(120.0f, 15.0f, 1.5707964f), 120.0f * 120.0f * 0.33333334f);
    EXPECT_FLOAT_EQ(missileTargetArea(120.0f, 15.0f, 0.0f), 120.0f * 15.0f * 0.33333334f);
}

// Compares bombRun() with values worked out independently, so a changed constant in the run's
// height, speed or spread shows up here. The real outline and a non-zero accuracy replace those of
// aimBombs(), which would push the chance to its cap.
TEST(SLAirShipCombat, aRunsHeightAndSpeedFollowItsMode)
{
    SLAirShipDuel duel;
    duel.aimBombs(10.0f);
    duel.combat.targetLength = 120.0f;
    duel.combat.targetWidth = 15.0f;
    duel.combat.accuracy = 0.02f;
    struct Case
    {
        int mode;
        double height;
        double impact;
    };
    // The dive is expected at 85 degrees with a speed of 120, not the attackerSpeed of 100. Its
    // vertical part is about 119.5, so from a height of 1000 the impact speed is sqrt(119.5 *
    // 119.5 + 19620), about 184.
    const double dive = 85.0 * 3.141592653589793 / 180.0;
    const double vz = 120.0 * std::sin(dive);
    const Case cases[] = {
        {SLAirShipCombat::HORIZONTAL, 6000.0, std::sqrt(19.62 * 6000.0)},
        {SLAirShipCombat::DIVING, 1000.0, std::sqrt(vz * vz + 19.62 * 1000.0)},
    };
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
        for (const Case& c : cases)
        {
            // bombRun() follows without another seeding, so peekDraws() has to leave the table
            // where the run will take these same two draws.
            const std::vector<float> draws = peekDraws(seed, 2);
            const SLBombRun run = duel.combat.bombRun(c.mode, 4);
            EXPECT_DOUBLE_EQ(run.height, c.height);
            EXPECT_NEAR(run.impactSpeed, c.impact, 1e-9);
            // The chance of the level run, worked out here in full.
            if (c.mode != SLAirShipCombat::HORIZONTAL)
                continue;
            // The aim error reaches at most 600 per unit of draw. The spreads are sx = 60 + 120 =
            // 180 and sy = 60, which the ship's size widens to hx of about 199 and hy of about
            // 62.5. With both draws at zero the chance would be 1800 / (2 pi * 199 * 62.5), about
            // 0.023, where 1800 is 120 * 15.
            const double aim = 0.02 * 6000.0 * 5.0;
            const double sx = 60.0 + (0.4 + 0.5 + 0.3) * 100.0;
            const double sy = 60.0;
            const double hx = std::sqrt(120.0 / (3.0 * sx) + 1.0) * sx;
            const double hy = std::sqrt(15.0 / (3.0 * sy) + 1.0) * sy;
            const double ex = draws[0] * aim;
            const double ey = draws[1] * aim;
            const double chance = std::min(1.0, 1800.0 / (2.0 * 3.141592653589793 * hx * hy))
                                  * std::exp(-ex * ex / (2.0 * hx * hx) - ey * ey / (2.0 * hy * hy));
            EXPECT_NEAR(run.hitChance, chance, 1e-9) << seed;
        }
}

// Drops one bomb that is sure to hit and checks which kind of damage is logged. The armour is set
// as a share of the bomb's own penetration, so the cases stay on their side of each limit even if
// the penetration formula changes.
TEST(SLAirShipCombat, aBombsWarheadAndPenetrationClassifyItsHit)
{
    struct Case
    {
        const char* warhead;
        // The deck armour as a share of the bomb's penetration.
        float armourShare;
        const char* expectedKey;
    };
    // For AP the limit is a third: armour of exactly a third still gives ArmourPiercingDamage, and
    // 0.33 lets the bomb through. HE still pierces at 0.8 but not at 0.9, and Frag stays on the
    // deck even at 0.01.
    const Case cases[] = {
        {"Frag", 0.01f, "DeckAADamage"},
        {"AP", 1.0f / 3.0f, "ArmourPiercingDamage"},
        {"AP", 0.33f, "ThroughArmourPiercingDamage"},
        {"APC", 0.9f, "DeckAADamage"},
        {"HE", 0.8f, "ArmourPiercingDamage"},
        {"HE", 0.9f, "DeckAADamage"},
    };
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.warhead) + " seed " + std::to_string(seed));
            SLAirShipDuel duel;
            setAirShipParam(duel.world, "Ammos.t_bomb.WarHeadTyp", ATTR_STRING, c.warhead);
            duel.load({{"t_bomb", 1}});
            const ObjectAttributeRef bomb = getChildObject(duel.combat.ammosParams, "t_bomb", false);
            // Uses the impact speed of the horizontal run, so the bombing below has to be
            // HORIZONTAL for the shares to mean what the table says.
            const float piercing = ammoArmourPenetration(levelImpactSpeed(), bomb);
            duel.aimBombs(piercing * c.armourShare);
            // Rounding could put a third just below the limit and turn the hit into one that goes
            // through. When three times the third does not give the penetration back, 0.0001 is
            // added to keep the armour on the upper side.
            if (c.armourShare == 1.0f / 3.0f)
                duel.aimBombs(piercing / 3.0f * 3.0f == piercing ? piercing / 3.0f : piercing / 3.0f + 1e-4f);
            openBattleLog(*duel.battle);
            const float held = duel.heldAmmo();
            OgreExt::Math::buildRandTable(seed);
            const int result = duel.combat.bombing(SLAirShipCombat::HORIZONTAL);
            EXPECT_EQ(duel.loaded("t_bomb"), 0.0f);
            // One t_bomb is described with a weight of 0.5, and the hold loses just that.
            EXPECT_NEAR(duel.heldAmmo(), held - 0.5f, 1e-4f);
            // A bomb that reaches the ammunition storage destroys the ship in place of the usual
            // damage entry. The table allows this only where ArmourPiercingDamage is expected.
            if (result == SLCombat::TARGET_DESTROYED)
            {
                EXPECT_STREQ(c.expectedKey, "ArmourPiercingDamage");
                EXPECT_TRUE(duel.logged("AmmoStorageHit"));
                continue;
            }
            EXPECT_EQ(result, SLCombat::TARGET_NOT_DESTROYED);
            EXPECT_TRUE(duel.logged(c.expectedKey));
            // The three keys exclude one another, so one hit may log only the expected one.
            for (const char* other : {"DeckAADamage", "ArmourPiercingDamage", "ThroughArmourPiercingDamage"})
                if (std::string(other) != c.expectedKey)
                    EXPECT_FALSE(duel.logged(other)) << other;
        }
}

// The aim is exact and the ship huge, so the submerged state is what holds the bombs back. The
// phase reports NO_COMBAT and spends nothing.
TEST(SLAirShipCombat, aSubmergedShipGetsNoBomb)
{
    SLAirShipDuel duel;
    duel.load({{"t_bomb", 2}});
    duel.aimBombs(10.0f);
    duel.ship->setUnderWater(true);
    OgreExt::Math::buildRandTable(1);
    EXPECT_EQ(duel.combat.bombing(SLAirShipCombat::DIVING), SLCombat::NO_COMBAT);
    EXPECT_EQ(duel.loaded("t_bomb"), 2.0f);
}

// A torpedo with speed 0 is not dropped; the type's next phase, bombing, engages instead. The
// attack runs twice on the same duel, yet only one error naming the torpedo may appear in the log.
TEST(SLAirShipCombat, aTorpedoWithoutSpeedHoldsFireAndTheNextPhaseIsTried)
{
    SLAirShipDuel duel("TorpedoBomber");
    setAirShipParam(duel.world, "Ammos.t_torpedo.MaxSpeed", ATTR_INTEGER, "0");
    duel.load({{"t_torpedo", 2}, {"t_bomb", 2}});
    for (const std::uint32_t seed : {1u, 42u})
    {
        OgreExt::Math::buildRandTable(seed);
        duel.combat.combat(duel.aircraft, duel.ship);
    }
    EXPECT_EQ(duel.loaded("t_torpedo"), 2.0f);
    EXPECT_EQ(duel.loaded("t_bomb"), 0.0f);
    EXPECT_EQ(duel.errorsNaming("t_torpedo"), 1);
}

// Positions the random table so that the torpedo hits and reaches the ammunition storage, then
// checks that the ship is lost whatever its health was.
TEST(SLAirShipCombat, aTorpedoReachingTheMagazineSinksTheShip)
{
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirShipDuel duel("TorpedoBomber");
        duel.load({{"t_torpedo", 1}});
        openBattleLog(*duel.battle);
        // A long ship lying still is hit more often than not; the draws pick
        // a hit and then the magazine.
        SLUnitProfile& profile = duel.battle->getUnitProfile(duel.ship);
        // The profile belongs to the battle and is changed through the reference, so this has to
        // happen before combat() uses it.
        profile.maxSpeed = 0.0f;
        profile.length = 1000;
        // The attack's fourth draw decides the hit and its fifth the magazine. A negative result
        // means no such run of draws was found. The table must not be seeded again before
        // combat(), or the position found would be lost.
        const int steps =
            findDraws(seed, 5, [](const std::vector<float>& d) { return d[3] < 0.7f && d[4] < 0.01f; });
        ASSERT_GE(steps, 0);
        EXPECT_EQ(duel.combat.combat(duel.aircraft, duel.ship), SLCombat::TARGET_DESTROYED);
        EXPECT_TRUE(duel.logged("AmmoStorageHit"));
        EXPECT_LE(duel.ship->getHealth(), 0.0f);
        EXPECT_EQ(duel.loaded("t_torpedo"), 0.0f);
    }
}

// One missile of two goes from loadout and hold alike, whether it fails its reliability test or
// hits.
TEST(SLAirShipCombat, aGuidedMissileIsSpentWhateverBecomesOfIt)
{
    struct Case
    {
        const char* unreliability;
        const char* place;
        // The logged armour: the deck's 11, the side's 22, or either (0).
        float armour;
    };
    // An unreliability of 1000 has to fail for each seed and 0 for none; the armour of -1 marks
    // the failing case, for which no hit is logged.
    const Case cases[] = {
        {"1000", "Deck", -1.0f},
        {"0", "Deck", 11.0f},
        {"0", "Side", 22.0f},
        {"0", "Bow", 0.0f},
    };
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.place) + " seed " + std::to_string(seed));
            SLAirShipDuel duel;
            describeAmmo(duel.world, "t_missile_ST", "Missile", "0.5", "0.1", "250");
            setAirShipParam(duel.world, "Ammos.t_missile_ST.Unreliability", ATTR_INTEGER, c.unreliability);
            setAirShipParam(duel.world, "Ammos.t_missile_ST.DamagePlace", ATTR_STRING, c.place);
            duel.load({{"t_missile_ST", 2}});
            duel.aimBombs(11.0f);
            // Set after aimBombs(), which gives deck and side the same armour; the two must differ
            // for the logged value to tell which was struck.
            duel.combat.armourSide = 22.0f;
            duel.combat.targetLength = 120.0f;
            duel.combat.targetWidth = 15.0f;
            duel.combat.targetEpr = 1e7f;
            openBattleLog(*duel.battle);
            OgreExt::Math::buildRandTable(seed);
            const int result = duel.combat.aamShooting();
            EXPECT_NE(result, SLCombat::NO_COMBAT);
            EXPECT_EQ(duel.loaded("t_missile_ST"), 1.0f);
            EXPECT_EQ(duel.aircraft->getCargoHold()->getCount("Ammos", "t_missile_ST"), 1);
            if (c.armour < 0.0f)
            {
                EXPECT_EQ(result, SLCombat::TARGET_NOT_DESTROYED);
                EXPECT_TRUE(duel.logged("ReliabilityTest"));
                EXPECT_FALSE(duel.logged("Hit"));
                continue;
            }
            // aimBombs() left the angle at 0, so the shooting itself must have turned it to a
            // right angle. The logged area follows: 120 * (15 * 0 + 120 * 1) / 3 = 4800.
            EXPECT_EQ(duel.combat.impactAngle, 1.5707964f);
            const float angle = 1.5707964f;
            EXPECT_FLOAT_EQ(duel.loggedValue("TargEpr"),
                            120.0f * (15.0f * std::cos(angle) + 120.0f * std::sin(angle)) * 0.33333334f);
            EXPECT_TRUE(battleLogged(*duel.battle, "Hit", "true"));
            const float armour = duel.loggedValue("Armour");
            if (c.armour > 0.0f)
                EXPECT_EQ(armour, c.armour);
            else
                EXPECT_TRUE(armour == 11.0f || armour == 22.0f) << armour;
        }
}

// One call fires both rocket entries down to zero and leaves the bombs alone. The second half
// repeats the call on a submerged ship with a new load, which must stay whole.
TEST(SLAirShipCombat, rocketsAreFiredWholeEntryByEntry)
{
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirShipDuel duel;
        describeAmmo(duel.world, "t_rocket_b", "Missile", "0.02", "0.005", "300");
        duel.load({{"t_rocket", 4}, {"t_rocket_b", 6}, {"t_bomb", 2}});
        duel.aimBombs(1000.0f);
        duel.combat.targetLength = 120.0f;
        duel.combat.targetWidth = 15.0f;
        duel.combat.attackerExperience = 2.0f;
        openBattleLog(*duel.battle);
        const float held = duel.heldAmmo();
        OgreExt::Math::buildRandTable(seed);
        EXPECT_EQ(duel.combat.ugrShooting(), SLCombat::TARGET_NOT_DESTROYED);
        EXPECT_EQ(duel.loaded("t_rocket"), 0.0f);
        EXPECT_EQ(duel.loaded("t_rocket_b"), 0.0f);
        EXPECT_EQ(duel.loaded("t_bomb"), 2.0f);
        // The hold loses 4 * 0.05 + 6 * 0.02 = 0.32.
        EXPECT_NEAR(duel.heldAmmo(), held - 4 * 0.05f - 6 * 0.02f, 1e-4f);
        // Rockets keep the angle of 0 set by aimBombs(), so the area is 15 * 120 / 3 = 600, not
        // the 4800 of the guided missile.
        EXPECT_FLOAT_EQ(duel.loggedValue("TargEpr"), 15.0f * 120.0f * 0.33333334f);
        EXPECT_FLOAT_EQ(duel.loggedValue("Distance"), 400.0f);
        EXPECT_EQ(duel.loggedValue("Armour"), 1000.0f);
        EXPECT_TRUE(battleLogged(*duel.battle, "IsFighting", "Yes"));
        duel.ship->setUnderWater(true);
        duel.load({{"t_rocket", 4}});
        EXPECT_EQ(duel.combat.ugrShooting(), SLCombat::NO_COMBAT);
        EXPECT_EQ(duel.loaded("t_rocket"), 4.0f);
    }
}

// Builds the expected sequence of log names from the fixed parts and from the outcome of the run,
// then compares it whole, so a missing, extra or misplaced entry fails. A name with an opening
// bracket starts a section and a lone closing bracket ends one.
TEST(SLAirShipCombat, anAttackLogsEachPhasesStepsInOrder)
{
    const std::vector<std::string> head = {"[SLAirShipCombat::combat()", "CurrentTime", "Aggressor", "AggrHealth",
                                           "Target", "AggrExp", "TargExp", "TargManoeuvre", "UnderWater"};
    const std::vector<std::string> end = {"TotalDamage", "TotalAADamage", "Result", "]"};
    struct Case
    {
        const char* type;
        const char* weapon;
        std::vector<std::string> opening;
    };
    // Bombs and rockets open a nested section for each ammunition entry; a torpedo logs straight
    // into its phase.
    const Case cases[] = {
        {"TorpedoBomber", "t_torpedo", {"[torpedo()", "Distance", "Torpedo", "HitProb", "Hit"}},
        {"MediumBomber", "t_bomb",
         {"[bombing()", "Type", "Distance", "HitProb", "DeckArmour", "[t_bomb", "BombCount", "Hits"}},
        {"DiveBomber", "t_rocket",
         {"[ugrShooting()", "Distance", "TargEpr", "Armour", "[t_rocket", "RocketCount", "Mat", "HitProb", "Hits"}},
    };
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.type) + " seed " + std::to_string(seed));
            SLAirShipDuel duel(c.type);
            duel.load({{c.weapon, 2}});
            openBattleLog(*duel.battle);
            OgreExt::Math::buildRandTable(seed);
            const int result = duel.combat.combat(duel.aircraft, duel.ship);
            std::vector<std::string> want = head;
            want.insert(want.end(), c.opening.begin(), c.opening.end());
            // Bombs and rockets log a count under Hits, a torpedo logs true or false under Hit.
            const bool hit = duel.loggedValue("Hits") > 0.0f || battleLogged(*duel.battle, "Hit", "true");
            const bool magazine = duel.logged("AmmoStorageHit");
            if (magazine)
                EXPECT_TRUE(result == SLCombat::TARGET_DESTROYED && duel.ship->getHealth() <= 0.0f);
            if (hit && std::string(c.weapon) != "t_torpedo")
                want.push_back("MaxArmourPiercing");
            if (magazine)
                want.push_back("AmmoStorageHit");
            else if (hit && std::string(c.weapon) == "t_torpedo")
                want.insert(want.end(), {"Damage", "FireDamage"});
            else if (hit)
            {
                // t_bomb is an HE bomb, for which the warhead test knows two outcomes, on the deck
                // or piercing. A rocket that is not stopped on the deck logs plain Damage instead.
                const bool deck = duel.logged("DeckAADamage");
                const bool bomb = std::string(c.weapon) == "t_bomb";
                want.push_back(deck ? "DeckAADamage" : bomb ? "ArmourPiercingDamage" : "Damage");
                want.push_back(deck ? "DeckFireDamage" : "FireDamage");
            }
            // For a bomb stopped on the deck the tail is MaxArmourPiercing, DeckAADamage,
            // DeckFireDamage, a bracket closing t_bomb, IsFighting, a bracket closing bombing(),
            // and then the totals. A magazine hit ends the phase without IsFighting.
            if (std::string(c.weapon) != "t_torpedo")
                want.push_back("]");
            if (std::string(c.weapon) != "t_torpedo" && !magazine)
                want.push_back("IsFighting");
            want.push_back("]");
            want.insert(want.end(), end.begin(), end.end());
            EXPECT_EQ(loggedNames(*duel.battle), want);
        }
}

// Calls torpedoHit() alone, so no hit has to be rolled. aimBombs() also resets the damage, so the
// combat's total holds this one hit.
TEST(SLAirShipCombat, aTorpedoHitsDamageIsItsImpactAndExplosionPlusFire)
{
    for (const std::uint32_t seed : AIR_SHIP_SEEDS)
        for (const float factor : {1.0f, 2.25f})
        {
            SCOPED_TRACE(std::to_string(seed) + " factor " + std::to_string(factor));
            SLAirShipDuel duel;
            duel.aimBombs(10.0f);
            duel.combat.explosiveFactor = factor;
            openBattleLog(*duel.battle);
            // A draw below 0.01 would hit the magazine and log no Damage, so the table is moved to
            // one that does not.
            ASSERT_GE(findDraw(seed, [](float draw) { return draw >= 0.01f; }), 0);
            EXPECT_EQ(duel.combat.torpedoHit(200.0f, 800.0f, 20), SLCombat::TARGET_NOT_DESTROYED);
            // The impact gives 20 * 20 * 800 * 5e-7 = 0.16 and the explosion 200 * 4.6 = 920, so
            // 920.16 at factor 1 and 2070.16 at factor 2.25. The factor scales the explosion only.
            const double hull = 20.0 * 20.0 * 800.0 * 5e-7 + 200.0 * factor * 4.6;
            EXPECT_NEAR(duel.loggedValue("Damage"), hull, 1e-3 * hull);
            EXPECT_NEAR(duel.combat.damage, hull + duel.loggedValue("FireDamage"), 1e-3 * hull);
        }
}

// Compares the complete log text of one attack per phase with a stored file, so a change in
// wording, number format or order of draws fails here even when the other tests pass.
TEST(SLAirShipCombat, anAttackOfEachPhaseWritesTheStoredLog)
{
    struct Case
    {
        const char* phase;
        const char* type;
        std::vector<std::pair<std::string, std::int32_t>> stock;
        // An entry already emptied by an earlier run, still in the loadout.
        const char* emptied;
    };
    const Case cases[] = {
        {"missile", "Bomber", {{"t_missile_ST", 1}}, ""},
        {"bombing", "DiveBomber", {{"t_bomb", 4}, {"t_bomb_b", 1}}, "t_bomb_b"},
        {"torpedo", "TorpedoBomber", {{"t_torpedo", 1}}, ""},
        {"rockets", "DiveBomber", {{"t_rocket", 8}}, ""},
    };
    std::vector<std::string> written;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        SLAirShipDuel duel(c.type);
        describeAmmo(duel.world, "t_missile_ST", "Missile", "0.5", "0.1", "250");
        setAirShipParam(duel.world, "Ammos.t_missile_ST.Unreliability", ATTR_INTEGER, "0");
        setAirShipParam(duel.world, "Ammos.t_missile_ST.DamagePlace", ATTR_STRING, "Deck");
        describeAmmo(duel.world, "t_bomb_b", "Bomb", "0.25", "0.1", "0");
        setAirShipParam(duel.world, "Ammos.t_bomb_b.WarHeadTyp", ATTR_STRING, "Frag");
        // A ship so large that every weapon finds it, so each phase logs its hits.
        SLUnitProfile& profile = duel.battle->getUnitProfile(duel.ship);
        profile.length = 3000;
        profile.width = 1500;
        profile.epr = 1.0e7f;
        duel.load(c.stock);
        if (*c.emptied)
            duel.aircraft->getLoadout()->spend(c.emptied, 1);
        openBattleLog(*duel.battle);
        // One fixed seed for each phase; the stored text holds the results of exactly these draws.
        OgreExt::Math::buildRandTable(42u);
        duel.combat.combat(duel.aircraft, duel.ship);
        written.push_back(std::string("== ") + c.phase);
        for (const std::string& line : battleLogLines(*duel.battle))
            written.push_back(line);
    }
    // With this variable set, the lines just produced are written to the path it names. This comes
    // before the stored file is opened, so it works even if that file is absent.
    if (const char* dump = std::getenv("QM_DUMP_AIR_SHIP_LOG"))
    {
        std::ofstream out(dump, std::ios::binary);
        for (const std::string& line : written)
            out << line << '\n';
    }
    // Opened in binary mode, like the dump, so line ends are compared as they stand: a stored file
    // with carriage returns would not match.
    std::ifstream stored(QM_BATTLE_TEST_DATA_DIR "/AirShipEngagementLog.txt", std::ios::binary);
    ASSERT_TRUE(stored.good());
    std::vector<std::string> expected;
    for (std::string line; std::getline(stored, line);)
        expected.push_back(line);
    EXPECT_EQ(expected, written);
}
