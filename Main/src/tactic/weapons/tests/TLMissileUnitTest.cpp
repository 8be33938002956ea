/*
 * Checks the damage rules for bombs and shells, torpedoes and missiles against damage worked out
 * here from the same basic formulas. Each rule draws from one shared random table, first for a
 * magazine explosion and then for a fire, and skips draws its case does not need. The tests
 * therefore place the table at a chosen draw, look ahead at the coming values, call the rule and
 * compare both the damage and the number of draws. Looking ahead rebuilds the table from one fixed
 * seed, so it works only while the table in use comes from that seed. The multiplier for armour
 * piercing rounds is static and is reset around every test.
 */
#include "CombatRules.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TextConvert.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t MU_SEED = 2024;

// The next draws of the table without moving it.
std::vector<float> muPeek(int count)
{
    // The table cannot step back, so it is rebuilt and run forward to the old position, read, then
    // rebuilt and run forward again. With a table from another seed the values would be wrong and
    // the rule under test would go on with different draws.
    const std::uint16_t at = OgreExt::Math::GetRandomPos();
    OgreExt::Math::buildRandTable(MU_SEED);
    while (OgreExt::Math::GetRandomPos() != at)
        OgreExt::Math::UnitRandom();
    std::vector<float> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(OgreExt::Math::UnitRandom());
    OgreExt::Math::buildRandTable(MU_SEED);
    while (OgreExt::Math::GetRandomPos() != at)
        OgreExt::Math::UnitRandom();
    return draws;
}

// Leaves the table just before the first draw from the seed's start that
// passes `test`.
template <class Test>
void muPositionBefore(Test test)
{
    // Counts the draws that fail, then rebuilds and replays just those. If the third draw is the
    // first to pass, skip is 2 and the next draw taken is that third one. The test must be one
    // that some draw passes, as the search has no other end.
    OgreExt::Math::buildRandTable(MU_SEED);
    int skip = 0;
    while (!test(OgreExt::Math::UnitRandom()))
        ++skip;
    OgreExt::Math::buildRandTable(MU_SEED);
    for (int i = 0; i < skip; ++i)
        OgreExt::Math::UnitRandom();
}

// The fire roll's damage from the draws at `at`; `used` counts its draws.
float muFire(const std::vector<float>& draws, std::size_t at, double factor, float risk, float skill, int& used)
{
    // The second draw is taken only when the first is below the factor, so a fire costs two draws
    // and no fire one. With a factor of 0.1, draws of 0.05 and 0.5, a risk of 40 and a skill of 3
    // the fire does (0.4 + 0.2) * 40 / 3 = 8.
    used = 1;
    if (!(draws[at] < factor))
        return 0.0f;
    used = 2;
    return static_cast<float>((0.8 * draws[at + 1] + 0.2) * risk / skill);
}

class TLMissileUnitTest : public WeaponsFixture
{
protected:
    TLMissileUnitTest()
    {
        // The multiplier outlives a test because it is static; it is reset here and in the
        // destructor so that neither an earlier test nor a later one is affected.
        TLMissileUnit::resetArmourPiercingMultiplier();
        OgreExt::Math::buildRandTable(MU_SEED);
    }
    ~TLMissileUnitTest() override { TLMissileUnit::resetArmourPiercingMultiplier(); }

    void setAmmo(const std::string& name, double weight, double explosive, double calibre, const char* warhead,
                 const char* type, int maxSpeed = 0)
    {
        // Weights go in as tonnes; the damage formula gets them multiplied by 1000. Calling this
        // again for a name changes the same entry.
        const ObjectAttributeRef entry = getChildObject(getChildObject(weapons.gameParams, "Ammos", true), name, true);
        getChildAttribute<FloatAttribute>(entry, "Weight", true)->setValue(weight);
        getChildAttribute<FloatAttribute>(entry, "WeightExplosive", true)->setValue(explosive);
        getChildAttribute<FloatAttribute>(entry, "Caliber", true)->setValue(calibre);
        getChildAttribute<StringAttribute>(entry, "WarHeadTyp", true)->setValue(warhead);
        getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue(type);
        getChildAttribute<IntegerAttribute>(entry, "MaxSpeed", true)->setValue(maxSpeed);
    }
    ObjectAttributeRef ammo(const std::string& name)
    {
        return getChildObject(getChildObject(weapons.gameParams, "Ammos", false), name, false);
    }

    TLShip& makeShip(const std::string& templateName, const char* icon, float side, float top, bool ground = false)
    {
        TLUnitTemplateInfo& info = defineTemplate(templateName, "ship");
        info.Icon = icon;
        // The number of owners so far makes the name unique, since several ships may share one
        // template. It is read before the ship joins the list.
        auto* ship = new TLShip(templateName + "_" + std::to_string(owners.size()), makeObjectAttribute(templateName),
                                unitRoot);
        // The list holds the reference that keeps the ship alive, so the plain reference returned
        // stays good for the test.
        owners.push_back(TLUnitRef(ship));
        ship->TemplateName = templateName;
        ship->setTemplateParams(&info);
        ship->SideArmor = side;
        ship->TopArmor = top;
        // Fire risk, health and gun strength are fixed because the expected damages are worked out
        // from them: 40 goes into muFire, 300 into the magazine results and 1000 is where the guns
        // start.
        ship->FireRisk = 40.0f;
        ship->Health = 300.0f;
        ship->MaxHealth = 300.0f;
        ship->IsGround = ground;
        ship->AAVitality = 1000.0f;
        ship->AAVitalityMax = 1000.0f;
        // This name must turn up in the magazine messages.
        ship->setVisibleName(L"Northern Star");
        return *ship;
    }
    TLUnit& makeRound(const std::string& templateName, float speed)
    {
        TLUnit& round = makeOwner("round", templateName, 0);
        // The round falls straight down, so the length of its speed is the value passed in.
        round.Speed = Ogre::Vector3(0.0f, -speed, 0.0f);
        return round;
    }

    float plain(const std::string& ammoName, int speed)
    {
        const ObjectAttributeRef node = ammo(ammoName);
        // Impact alone, without armour, magazine or fire. Tonnes become kilograms, so an explosive
        // weight of 0.1 enters as 100, and the speed is a whole number as in the rules.
        return combatDamage(1, static_cast<float>(ammoNumberValue(node, "WeightExplosive") * 1000.0),
                            static_cast<float>(ammoNumberValue(node, "Weight") * 1000.0), speed);
    }
    float penetration(const std::string& ammoName, int speed)
    {
        return ammoPenetration(static_cast<float>(speed), ammo(ammoName));
    }
};

// The cast to sixteen bits keeps the count right when the position wraps between the two readings.
int muDrawsSince(std::uint16_t before) { return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before); }
}

TEST_F(TLMissileUnitTest, bombRulesChooseTheirLawAndDrawAsTheyMust)
{
    setAmmo("mu_ap", 0.06, 0.003, 152.0, "AP", "Projectile");
    setAmmo("mu_he", 0.25, 0.1, 300.0, "HE", "Bomb");
    setAmmo("mu_frag", 0.06, 0.03, 150.0, "Frag", "Bomb");
    defineProjectile("mu_ap");
    defineProjectile("mu_he");
    defineProjectile("mu_frag");
    const int speed = 400;
    // PLAIN_NO_DRAW is impact damage without any roll, PENETRATES adds a fire roll after the
    // magazine's, FIVE_TIMES multiplies that sum, FIRE_ONLY has no impact, and NOTHING means
    // neither damage nor draws.
    enum Expect
    {
        PLAIN_NO_DRAW,
        PENETRATES,
        FIVE_TIMES,
        FIRE_ONLY,
        NOTHING,
    };
    struct Case
    {
        const char* label;
        const char* round;
        const char* icon;
        // Side armour as a share of the round's penetration. At 0.25 the round could pierce four
        // times the side and passes through, at 0.5 it bursts inside, and at 2.0 it is stopped.
        float armourPerPenetration;
        bool ground;
        Expect expect;
        // Whether the anti-aircraft guns lose the impact damage, which can happen even where the
        // ship itself takes none.
        bool antiAir;
    };
    // The second row has the same ratio as the first but hits a ground unit, and that outweighs
    // passing through. The carrier's icon is written in two ways because its case must not matter;
    // only the stopped HE round sets a carrier on fire, the Frag round does not.
    const Case cases[] = {
        {"AP through thin plating", "mu_ap", "Cruiser", 0.25f, false, PLAIN_NO_DRAW, false},
        {"AP into a ground unit", "mu_ap", "Ground", 0.25f, true, FIVE_TIMES, false},
        {"AP penetrating", "mu_ap", "Cruiser", 0.5f, false, PENETRATES, false},
        {"HE penetrating", "mu_he", "Linkor", 0.5f, false, PENETRATES, false},
        {"HE into a ground unit", "mu_he", "Ground", 0.5f, true, FIVE_TIMES, false},
        {"Frag on a carrier", "mu_frag", "Avianosec", 0.5f, false, NOTHING, true},
        {"HE stopped by a carrier", "mu_he", "AVIANOSEC", 2.0f, false, FIRE_ONLY, true},
        {"HE stopped by a cruiser", "mu_he", "Cruiser", 2.0f, false, NOTHING, true},
        {"AP stopped, still flying", "mu_ap", "Cruiser", 2.0f, false, NOTHING, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Taken at 400 while the round flies at 400.7, so the armour only comes out in the
        // intended ratio if the rule drops the fraction.
        const float pen = penetration(c.round, speed);
        TLShip& ship = makeShip(std::string("mu_ship_") + c.icon, c.icon, c.armourPerPenetration * pen, 1.0f, c.ground);
        TLUnit& round = makeRound(c.round, static_cast<float>(speed) + 0.7f);
        // Bombs blow up a magazine on a draw below 0.001, so the table is put before a larger one.
        // It has to be done before the look ahead and before the position is noted.
        muPositionBefore([](float u) { return u > 0.001f; });
        // Three is the most a rule can need here: the magazine, the fire and the fire's strength.
        const std::vector<float> draws = muPeek(3);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const float damage = TLMissileUnit::getDamageFromBombs(&ship, &round);
        const float impact = plain(c.round, speed);
        int fireDraws = 0;
        switch (c.expect)
        {
        case PLAIN_NO_DRAW:
            EXPECT_FLOAT_EQ(impact, damage);
            EXPECT_EQ(0, muDrawsSince(before));
            break;
        case PENETRATES:
        case FIVE_TIMES:
        {
            // Neither a carrier nor a tanker.
            const float fire = muFire(draws, 1, 0.1, 40.0f, 3.0f, fireDraws);
            // The fire starts at draw 1 because draw 0 went to the magazine. The factor of five
            // covers the fire as well as the impact.
            const float sum = impact + fire;
            EXPECT_FLOAT_EQ(c.expect == FIVE_TIMES ? 5.0f * sum : sum, damage);
            EXPECT_EQ(1 + fireDraws, muDrawsSince(before));
            break;
        }
        case FIRE_ONLY:
            // A stopped round draws nothing for the magazine, so the fire starts at draw 0; a
            // carrier burns at a chance of 0.3 instead of 0.1.
            EXPECT_FLOAT_EQ(muFire(draws, 0, 0.3, 40.0f, 3.0f, fireDraws), damage);
            EXPECT_EQ(fireDraws, muDrawsSince(before));
            break;
        case NOTHING:
            EXPECT_EQ(0.0f, damage);
            EXPECT_EQ(0, muDrawsSince(before));
            break;
        }
        // A round that flies on (NewH above 0) always hurts the guns.
        EXPECT_FLOAT_EQ(c.antiAir ? 1000.0f - impact : 1000.0f, ship.AAVitality);
        // Only a magazine explosion sends a message, and the first draw ruled that out.
        EXPECT_TRUE(weapons.messages.empty());
    }
}

TEST_F(TLMissileUnitTest, anArmourPiercingRoundAtRestSparesTheGuns)
{
    setAmmo("mu_rest", 0.06, 0.003, 152.0, "APC", "Projectile");
    defineProjectile("mu_rest");
    // Armour far beyond any penetration stops the round on the side and on the deck, so only the
    // guns could suffer.
    TLShip& ship = makeShip("mu_rest_ship", "Cruiser", 1e6f, 1e6f);
    TLUnit& round = makeRound("mu_rest", 300.0f);
    // The one condition that differs from a stopped round still in flight: with NewH at 0 the guns
    // keep their full 1000.
    round.NewH = 0.0f;
    EXPECT_EQ(0.0f, TLMissileUnit::getDamageFromBombs(&ship, &round));
    EXPECT_EQ(1000.0f, ship.AAVitality);
}

TEST_F(TLMissileUnitTest, withoutATargetEveryRuleIsThePlainLaw)
{
    setAmmo("mu_free", 0.25, 0.1, 300.0, "HE", "Bomb");
    setAmmo("mu_torp", 0.8, 0.2, 533.0, "HE", "Torpedo", 20);
    defineProjectile("mu_free");
    defineProjectile("mu_torp");
    // The speed is cut, not rounded: 123.9 counts as 123.
    TLUnit& bomb = makeRound("mu_free", 123.9f);
    std::uint16_t before = OgreExt::Math::GetRandomPos();
    EXPECT_FLOAT_EQ(plain("mu_free", 123), TLMissileUnit::getDamageFromBombs(nullptr, &bomb));
    EXPECT_EQ(0, muDrawsSince(before));
    EXPECT_EQ(0.0f, TLMissileUnit::getDamageFromBombs(nullptr, nullptr));
    // Unlike the bomb and torpedo rules, this one gives nothing at all without a target.
    EXPECT_EQ(0.0f, TLMissileUnit::getMissileHitDamageByValues(nullptr, 207.0f, 900.0f, 1500.0f, "mu_free"));
    // The round moves at 5, yet the damage expected below is that of 20, the MaxSpeed in its
    // entry.
    TLUnit& torpedo = makeRound("mu_torp", 5.0f);
    before = OgreExt::Math::GetRandomPos();
    // May follow the noted position, because looking ahead puts the table back where it was.
    const std::vector<float> draws = muPeek(2);
    const float damage = TLMissileUnit::getTorpedoHitDamage(nullptr, &torpedo);
    // The fire roll is still drawn and adds nothing without a target.
    EXPECT_FLOAT_EQ(plain("mu_torp", 20), damage);
    // The chance is 0.1 without a target: a draw below it brings a second one for the strength,
    // and otherwise one is all.
    EXPECT_EQ(draws[0] < 0.1f ? 2 : 1, muDrawsSince(before));
    EXPECT_EQ(0.0f, TLMissileUnit::getTorpedoHitDamage(nullptr, nullptr));
}

TEST_F(TLMissileUnitTest, aBombFromTheAirFallsFasterOnTheDeck)
{
    setAmmo("mu_air", 0.25, 0.1, 300.0, "HE", "Bomb");
    defineProjectile("mu_air");
    TLUnit& bomb = makeRound("mu_air", 100.0f);
    // A bomb dropped from the air counts as falling at 250, whatever its own speed of 100 says,
    // until BombSpeedWhenHit gives a value.
    bomb.UnitWhoThrowBombIsAir = true;
    EXPECT_FLOAT_EQ(plain("mu_air", 250), TLMissileUnit::getDamageFromBombs(nullptr, &bomb));
    // A set hitting speed takes the place of the 250 and is cut to a whole number, 80.5 to 80.
    bomb.BombSpeedWhenHit = 80.5f;
    EXPECT_FLOAT_EQ(plain("mu_air", 80), TLMissileUnit::getDamageFromBombs(nullptr, &bomb));
    // A negative value stands for no set speed, so the 250 applies again.
    bomb.BombSpeedWhenHit = -1.0f;
    // Thick sides, a thin deck: only the dropped bomb gets in.
    const float pen = penetration("mu_air", 250);
    // The side is ten times what the bomb can pierce and the deck half of it, so the result shows
    // which of the two was compared.
    TLShip& ship = makeShip("mu_air_ship", "Cruiser", 10.0f * pen, 0.5f * pen);
    muPositionBefore([](float u) { return u > 0.001f; });
    std::uint16_t before = OgreExt::Math::GetRandomPos();
    // Only a lower bound, because a fire may add to the impact.
    EXPECT_LE(plain("mu_air", 250), TLMissileUnit::getDamageFromBombs(&ship, &bomb));
    // One draw for the magazine and at least one for the fire.
    EXPECT_LE(2, muDrawsSince(before));
    bomb.UnitWhoThrowBombIsAir = false;
    // The same 250 as before, so the only change that matters is that no aircraft dropped it: it
    // meets the side and does nothing.
    bomb.Speed = Ogre::Vector3(0.0f, -250.0f, 0.0f);
    before = OgreExt::Math::GetRandomPos();
    EXPECT_EQ(0.0f, TLMissileUnit::getDamageFromBombs(&ship, &bomb));
    EXPECT_EQ(0, muDrawsSince(before));
}

TEST_F(TLMissileUnitTest, theArmourPiercingMultiplierScalesPenetrationOnlyAboveZero)
{
    setAmmo("mu_mult", 0.06, 0.003, 152.0, "AP", "Projectile");
    defineProjectile("mu_mult");
    // Worked out by the shared formula directly, before any multiplier is set, so it is the plain
    // penetration.
    const float pen = penetration("mu_mult", 400);
    // Between one and three times the side: it bursts inside unless the
    // multiplier carries it through.
    TLShip& ship = makeShip("mu_mult_ship", "Cruiser", pen / 2.5f, 1.0f);
    TLUnit& round = makeRound("mu_mult", 400.0f);
    struct Case
    {
        float multiplier;
        bool through;
    };
    // The plain ratio is 2.5. A multiplier of 1.5 lifts it to 3.75, past three times the side, and
    // the round passes through. Zero and negative values are ignored; if 0 were applied, the round
    // would pierce nothing and no draw would be made.
    for (const Case& c : {Case{-1.0f, false}, Case{0.0f, false}, Case{1.0f, false}, Case{1.5f, true},
                          Case{2.0f, true}})
    {
        SCOPED_TRACE(c.multiplier);
        TLMissileUnit::setArmourPiercingMultiplier(c.multiplier);
        muPositionBefore([](float u) { return u > 0.001f; });
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const float damage = TLMissileUnit::getDamageFromBombs(&ship, &round);
        if (c.through)
        {
            // A round that passes through leaves its impact damage and rolls for neither magazine
            // nor fire.
            EXPECT_FLOAT_EQ(plain("mu_mult", 400), damage);
            EXPECT_EQ(0, muDrawsSince(before));
        }
        else
            EXPECT_LE(1, muDrawsSince(before));
    }
}

TEST_F(TLMissileUnitTest, aMissingAmmunitionEntryIsTheNumberedEngineException)
{
    // The template exists but no ammunition entry does, and that is the case to be reported.
    defineProjectile("mu_nowhere");
    TLUnit& round = makeRound("mu_nowhere", 100.0f);
    OgreExt::ScopedSilentMode silent;
    try
    {
        // The target is null as well, so the entry is looked for even when there is nothing to
        // hit.
        TLMissileUnit::getDamageFromBombs(nullptr, &round);
        FAIL() << "no exception";
    }
    catch (const OgreExt::Exception& error)
    {
        // The number, the text with the round's name and the source are all part of what callers
        // can see, so each is held fixed.
        EXPECT_EQ(-1, OgreExt::exceptionNumber(error));
        EXPECT_NE(std::string::npos, error.getDescription().find("not find bombs in GameParams: mu_nowhere"));
        EXPECT_EQ("TLMissileUnit::getDamageFromBombs", error.getSource());
    }
}

TEST_F(TLMissileUnitTest, magazinesExplodeOnTheRareDrawAndNameTheShip)
{
    setAmmo("mu_mag", 0.25, 0.1, 300.0, "HE", "Bomb");
    setAmmo("mu_mag_torp", 0.8, 0.2, 533.0, "HE", "Torpedo", 20);
    setAmmo("Ohka_22", 1.2, 1.2, 500.0, "AP", "Missile");
    defineProjectile("mu_mag");
    defineProjectile("mu_mag_torp");
    const float pen = penetration("mu_mag", 300);
    // Half the penetration lets the bomb burst inside, which is needed for it to roll for the
    // magazine at all.
    TLShip& ship = makeShip("mu_mag_ship", "Cruiser", 0.5f * pen, 1.0f);
    TLUnit& bomb = makeRound("mu_mag", 300.0f);
    TLUnit& torpedo = makeRound("mu_mag_torp", 1.0f);
    struct Case
    {
        const char* label;
        // Bounds for the first draw, the lower included and the upper not.
        float low, high;
        float health;
        // 0 takes the bomb rule, 1 the torpedo rule and 2 the missile rule with its values passed
        // in.
        int rule;
        float damage;
        const char* key;
    };
    // Bomb and piloted bomb do 310, ten more than the health of 300. The torpedo does 600, twice
    // the health, and so 0 on a wreck whose health is 0. The wreck's draw lies between 0.05 and
    // 0.11, which would spare an intact ship.
    const Case cases[] = {
        {"bomb", 0.0f, 0.001f, 300.0f, 0, 310.0f, "IDS_BOMB_TO_ART_POGREB"},
        {"torpedo on a wreck", 0.05f, 0.11f, 0.0f, 1, 0.0f, "IDS_TORPEDO_TO_ART_POGREB"},
        {"torpedo on an intact ship", 0.0f, 0.01f, 300.0f, 1, 600.0f, "IDS_TORPEDO_TO_ART_POGREB"},
        {"piloted bomb", 0.0f, 0.01f, 300.0f, 2, 310.0f, "IDS_MISSILE_TO_ART_POGREB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        weapons.messages.clear();
        ship.Health = c.health;
        // Also rebuilds the table, so no case depends on the draws of the one before.
        muPositionBefore([&c](float u) { return u >= c.low && u < c.high; });
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        float damage = 0.0f;
        if (c.rule == 0)
            damage = TLMissileUnit::getDamageFromBombs(&ship, &bomb);
        else if (c.rule == 1)
            damage = TLMissileUnit::getTorpedoHitDamage(&ship, &torpedo);
        else
            damage = TLMissileUnit::getMissileHitDamageByValues(&ship, 207.0f, 900.0f, 1500.0f, "Ohka_22");
        EXPECT_FLOAT_EQ(c.damage, damage);
        // An explosion settles the damage, so no fire is rolled after it.
        EXPECT_EQ(1, muDrawsSince(before));
        ASSERT_EQ(1u, weapons.messages.size());
        // The message is the text key followed by the ship's visible name, not its internal one.
        EXPECT_EQ(utf8ToUtf16(std::string(c.key) + " Northern Star"), weapons.messages[0].text);
        EXPECT_EQ(-1, weapons.messages[0].lineId);
        EXPECT_EQ(Ogre::ColourValue::Red, weapons.messages[0].colour);
    }
    // Above the wreck's chance an intact ship's magazine holds.
    ship.Health = 300.0f;
    weapons.messages.clear();
    // The same range that blew up the wreck, now with full health.
    muPositionBefore([](float u) { return u >= 0.05f && u < 0.11f; });
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    EXPECT_LT(0.0f, TLMissileUnit::getTorpedoHitDamage(&ship, &torpedo));
    // The magazine's draw is still taken although it holds, and at least one for the fire follows.
    EXPECT_LE(2, muDrawsSince(before));
    EXPECT_TRUE(weapons.messages.empty());
}

TEST_F(TLMissileUnitTest, aPilotedHitDrawsForTheMagazineOnlyThroughTheDeck)
{
    setAmmo("Ohka_22", 1.2, 1.2, 500.0, "AP", "Missile");
    // Taken at 207, the speed passed to the rule below, so the deck's ratio is exact.
    const float pen = penetration("Ohka_22", 207);
    struct Case
    {
        float top;
        int magazineDraws;
    };
    // A deck of half the penetration is pierced and costs a magazine draw; one of twice the
    // penetration is not and costs none. The side of 1.0 plays no part in this.
    for (const Case& c : {Case{0.5f * pen, 1}, Case{2.0f * pen, 0}})
    {
        SCOPED_TRACE(c.top);
        TLShip& ship = makeShip("mu_piloted_ship", "Tanker", 1.0f, c.top);
        // Keeps the magazine from blowing up, as this rule's chance is 0.01.
        muPositionBefore([](float u) { return u > 0.01f; });
        const std::vector<float> draws = muPeek(3);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const float damage = TLMissileUnit::getMissileHitDamageByValues(&ship, 207.0f, 900.0f, 1500.0f, "Ohka_22");
        int fireDraws = 0;
        // A tanker's icon makes its fire class; the pilot counts as a crew of 2.
        const float fire = muFire(draws, static_cast<std::size_t>(c.magazineDraws), 0.5, 40.0f, 2.0f, fireDraws);
        EXPECT_FLOAT_EQ(combatDamage(1, 900.0f, 1500.0f, 207) + fire, damage);
        EXPECT_EQ(c.magazineDraws + fireDraws, muDrawsSince(before));
    }
    // An aircraft takes the impact alone, without armour or fire.
    TLUnit& plane = makeOwner("plane", "mu_plane", TLUnit::UF_IS_PLANE);
    EXPECT_FLOAT_EQ(combatDamage(1, 900.0f, 1500.0f, 207),
                    TLMissileUnit::getMissileHitDamageByValues(&plane, 207.0f, 900.0f, 1500.0f, "Ohka_22"));
    // A unit that is neither ship nor aircraft takes nothing.
    TLUnit& crate = makeOwner("crate", "mu_crate", 0);
    EXPECT_EQ(0.0f, TLMissileUnit::getMissileHitDamageByValues(&crate, 207.0f, 900.0f, 1500.0f, "Ohka_22"));
}

TEST_F(TLMissileUnitTest, aTankerIsKnownByItsTemplateNameAndTheShootersExperienceCoolsTheFire)
{
    setAmmo("mu_tank_torp", 0.8, 0.2, 533.0, "HE", "Torpedo", 20);
    defineProjectile("mu_tank_torp");
    struct Case
    {
        const char* templateName;
        double factor;
    };
    // The template's name must begin with "tanker" in small letters. A capital or a prefix before
    // it leaves the fire chance at the usual 0.1 instead of 0.5.
    for (const Case& c : {Case{"tanker_small", 0.5}, Case{"Tanker_big", 0.1}, Case{"my_tanker", 0.1}})
    {
        SCOPED_TRACE(c.templateName);
        // The icon is a cruiser's, so the name alone can make this a tanker.
        TLShip& ship = makeShip(c.templateName, "Cruiser", 1.0f, 1.0f);
        TLUnit& shooter = makeOwner("shooter", "mu_shooter", 0);
        // Divides the fire's damage in place of the 3 used when nobody is known to have fired.
        shooter.Experience = 4.0f;
        // The shooter is found by name, as a removed one must be missed.
        manager->add(owners.back());
        TLUnit& torpedo = makeRound("mu_tank_torp", 1.0f);
        torpedo.setUnitWhoThrowBomb(&shooter);
        // Past the magazine, a fire that breaks out for a tanker only.
        OgreExt::Math::buildRandTable(MU_SEED);
        // Looks for a place where the first draw spares the magazine and the second lies from 0.1
        // up to 0.5, which is a fire at the tanker's chance and none at the usual one. muPeek
        // leaves the table where it was, so each round moves it on by one draw.
        for (;;)
        {
            const std::vector<float> next = muPeek(2);
            if (next[0] >= 0.01f && next[1] >= 0.1f && next[1] < 0.5f)
                break;
            OgreExt::Math::UnitRandom();
        }
        const std::vector<float> draws = muPeek(3);
        const float damage = TLMissileUnit::getTorpedoHitDamage(&ship, &torpedo);
        int fireDraws = 0;
        // The fire starts at draw 1, after the magazine's. With a factor of 0.1 muFire gives 0 and
        // only the impact is left.
        EXPECT_FLOAT_EQ(plain("mu_tank_torp", 20) + muFire(draws, 1, c.factor, 40.0f, 4.0f, fireDraws), damage);
    }
}

TEST_F(TLMissileUnitTest, carriedBombsSumTheRuleOverTheLoadWithoutLeavingPieces)
{
    setAmmo("mu_cb_a", 0.25, 0.1, 300.0, "HE", "Bomb");
    setAmmo("mu_cb_b", 0.5, 0.3, 400.0, "HE", "Bomb");
    defineProjectile("mu_cb_a");
    defineProjectile("mu_cb_b");
    TLUnit& carrier = makeOwner("bomber", "mu_cb_bomber", TLUnit::UF_IS_PLANE);
    carrier.Speed = Ogre::Vector3(120.0f, 0.0f, 0.0f);
    // Five bombs of two kinds. The damage is worked out once for each kind and multiplied by its
    // number.
    carrier.getAmmo()->availableBombs = {{"mu_cb_b", 2}, {"mu_cb_a", 3}};
    // Noted after the carrier is made, so only the draws of the temporary pieces are counted.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    const float damage = carrier.getAmmo()->getCarriedBombsDamage(nullptr);
    // The bombs count at the carrier's own speed of 120, not at the 250 of a dropped one.
    EXPECT_FLOAT_EQ(3.0f * plain("mu_cb_a", 120) + 2.0f * plain("mu_cb_b", 120), damage);
    // Two construction draws per temporary piece and three as it ceases
    // fire on leaving its AI node; no target, no rule draws.
    EXPECT_EQ(10, muDrawsSince(before));
    // One temporary piece for each kind, not for each bomb, which is why ten draws are enough:
    // twice five.
    ASSERT_EQ(2u, weapons.createdNames.size());
    for (const std::string& name : weapons.createdNames)
        EXPECT_FALSE(manager->getUnit(name)) << name;
}

TEST_F(TLMissileUnitTest, twoRunsOfMixedHitsAgree)
{
    setAmmo("mu_mix_ap", 0.06, 0.003, 152.0, "AP", "Projectile");
    setAmmo("mu_mix_he", 0.25, 0.1, 300.0, "HE", "Bomb");
    setAmmo("mu_mix_torp", 0.8, 0.2, 533.0, "HE", "Torpedo", 20);
    setAmmo("Ohka_22", 1.2, 1.2, 500.0, "AP", "Missile");
    for (const char* name : {"mu_mix_ap", "mu_mix_he", "mu_mix_torp"})
        defineProjectile(name);
    // The pointers stay good because the fixture's owners hold the ships. The three cover a
    // carrier, a tanker by name and a ground unit, which differ in fire chance and multiplier.
    std::vector<TLShip*> ships = {&makeShip("mu_mix_carrier", "Avianosec", 20.0f, 10.0f),
                                  &makeShip("tanker_mix", "Cruiser", 50.0f, 20.0f),
                                  &makeShip("mu_mix_ground", "Ground", 30.0f, 30.0f, true)};
    std::vector<TLUnit*> rounds = {&makeRound("mu_mix_ap", 500.0f), &makeRound("mu_mix_he", 200.0f),
                                   &makeRound("mu_mix_torp", 1.0f)};
    // Starts from the same seed each time, so both runs see the same draws.
    const auto run = [&] {
        OgreExt::Math::buildRandTable(MU_SEED);
        std::vector<float> damages;
        for (int i = 0; i < 1000; ++i)
        {
            // Three ships against a cycle of four steps have no common divisor, so every ship
            // meets every step within twelve turns.
            TLShip* ship = ships[static_cast<std::size_t>(i) % ships.size()];
            switch (i % 4)
            {
            case 0:
            case 1:
                // Steps 0 and 1 take the AP and the HE round.
                damages.push_back(TLMissileUnit::getDamageFromBombs(ship, rounds[static_cast<std::size_t>(i % 2)]));
                break;
            case 2:
                damages.push_back(TLMissileUnit::getTorpedoHitDamage(ship, rounds[2]));
                break;
            default:
                damages.push_back(TLMissileUnit::getMissileHitDamageByValues(ship, 207.0f, 900.0f, 1500.0f, "Ohka_22"));
            }
        }
        return std::make_pair(damages, OgreExt::Math::GetRandomPos());
    };
    const auto first = run();
    const auto second = run();
    // Compares exactly, without a tolerance. The second run meets ships whose guns were already
    // hurt in the first, so the damages must not depend on that.
    EXPECT_EQ(first.first, second.first);
    // The same final position shows that both runs took equally many draws.
    EXPECT_EQ(first.second, second.second);
}
