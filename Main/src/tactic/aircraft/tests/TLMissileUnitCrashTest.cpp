/*
 * Checks the damage TLMissileUnit::getAircraftCrashDamage returns for a crashing aircraft, with a
 * target ship or with none. The fixture builds planes and ships with fixed weight, fuel, health
 * and armour, so most expected values come from combatDamage fed with the same figures. Where the
 * outcome depends on chance, the shared random table is rebuilt and advanced just before the call,
 * so the draw that decides is known.
 */
#include "AircraftTestSupport.h"
#include "CombatRules.h"
#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLShip.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class TLMissileUnitCrashTest : public AircraftFixture
{
protected:
    // A living aircraft of 3 t with half of 0.4 fuel left, at 100 m/s.
    TLAirUnit& crashingPlane(const std::string& templateName)
    {
        defineAircraft(templateName);
        TLAirUnit& plane = addAircraft("p", templateName);
        plane.MaxWeight = 3000.0f;
        plane.MaxFuel = 0.4f;
        plane.FuelPercent = 0.5f;
        plane.Speed = Ogre::Vector3(100, 0, 0);
        plane.setMaxHealth(100.0f);
        return plane;
    }
    // Health and anti-air vitality both start at 1000, so a case reads its anti-air loss as 1000
    // minus what is left, and the magazine case expects 1000 + 100.
    TLShip& ship(const std::string& templateName, float deck, const std::string& icon)
    {
        TLUnitTemplateInfo& info = defineTemplate(templateName, "ship");
        info.Icon = icon;
        TLShip& target = makeOwner<TLShip>("ship", templateName, TLUnit::UF_SHIP);
        target.TopArmor = deck;
        target.FireRisk = 0.0f;
        target.setMaxHealth(1000.0f);
        target.AAVitality = target.AAVitalityMax = 1000.0f;
        return target;
    }
    // The next synchronised draw is below `bound` (or at least `bound`).
    static void steerNextDraw(bool below, float bound)
    {
        // The same seed gives the same sequence, so the first pass counts the draws before the
        // wanted one and the second pass stops right in front of it. If the third draw is the
        // first that fits, two are skipped.
        OgreExt::Math::buildRandTable(1);
        int skipped = 0;
        // The search has no limit, so the bound must leave some draws on the wanted side.
        while ((OgreExt::Math::UnitRandom() < bound) != below)
            ++skipped;
        OgreExt::Math::buildRandTable(1);
        for (int i = 0; i < skipped; ++i)
            OgreExt::Math::UnitRandom();
    }
};
} // namespace

TEST_F(TLMissileUnitCrashTest, withoutAnAircraftThereIsNoDamage)
{
    EXPECT_FLOAT_EQ(0.0f, TLMissileUnit::getAircraftCrashDamage(nullptr, nullptr));
}

TEST_F(TLMissileUnitCrashTest, fuelAndCarriedBombsExplodeWithTheAircraft)
{
    defineProjectile("cr_bomb");
    ObjectAttributeRef entry = getChildObject(getChildObject(weapons.gameParams, "Ammos", true), "cr_bomb", true);
    entry->createChild(ATTR_FLOAT, "Weight")->fromString("0.25");
    entry->createChild(ATTR_FLOAT, "WeightExplosive")->fromString("0.1");
    TLAirUnit& plane = crashingPlane("cr_loaded");
    plane.getAmmo()->availableBombs = {{"cr_bomb", 2}};
    const std::size_t units = manager->getUnits().size();
    const float damage = TLMissileUnit::getAircraftCrashDamage(nullptr, &plane);
    // Fuel: 0.5 × 0.4 × 50 = 10; two bombs of 250 kg with 100 of explosive.
    EXPECT_FLOAT_EQ(combatDamage(1, 10.0f + 200.0f, 3000.0f + 500.0f, 100), damage);
    EXPECT_EQ(units, manager->getUnits().size()) << "a weighed bomb stayed in the battle";
    // Without bombs only the fuel and the plane's own weight remain, which pins the difference
    // between the two results on the load.
    const TLAirUnit& empty = crashingPlane("cr_empty");
    EXPECT_FLOAT_EQ(combatDamage(1, 10.0f, 3000.0f, 100),
                    TLMissileUnit::getAircraftCrashDamage(nullptr, const_cast<TLAirUnit*>(&empty)));
}

TEST_F(TLMissileUnitCrashTest, theDeckArmourDecidesWhatTheCrashDoes)
{
    struct Case
    {
        const char* name;
        float deck;
        const char* icon;
        bool drawBelow;
        bool deadPlane;
        // Multiples of the plain impact, or the target's health + 100.
        float impactShare;
        bool magazine;
        float antiAirLoss;
    };
    // The fixture's plane with its fuel alone; the impact shares and anti-air losses in the table
    // are measured against this.
    const float plainImpact = combatDamage(1, 10.0f, 3000.0f, 100);
    // A deck of 0 lets the whole impact through, while 1e6 leaves 0.15 of it, or nothing on the
    // carrier without a fire. In these cases anti-air vitality drops only when a living plane
    // stays on the deck.
    const Case cases[] = {
        {"through the deck", 0.0f, "Cruiser", false, false, 1.0f, false, 0.0f},
        {"magazine", 0.0f, "Cruiser", true, false, 0.0f, true, 0.0f},
        {"on the deck", 1e6f, "Cruiser", false, false, 0.15f, false, plainImpact},
        {"dead plane on the deck", 1e6f, "Cruiser", false, true, 0.15f, false, 0.0f},
        {"on a carrier's deck, no fire", 1e6f, "Avianosec", false, false, 0.0f, false, plainImpact},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives each case its own template names, such as cd_plane0 and cd_ship0, so no case
        // redefines the template of another.
        const std::string suffix = std::to_string(index++);
        TLAirUnit& plane = crashingPlane("cd_plane" + suffix);
        plane.IsDead = c.deadPlane;
        TLShip& target = ship("cd_ship" + suffix, c.deck, c.icon);
        // The carrier's fire roll fails with the draw at or above its chance.
        steerNextDraw(c.drawBelow, c.magazine ? 0.01f : 0.3f);
        const float damage = TLMissileUnit::getAircraftCrashDamage(&target, &plane);
        EXPECT_FLOAT_EQ(c.magazine ? 1100.0f : c.impactShare * plainImpact, damage);
        EXPECT_FLOAT_EQ(1000.0f - c.antiAirLoss, target.AAVitality);
    }
}
