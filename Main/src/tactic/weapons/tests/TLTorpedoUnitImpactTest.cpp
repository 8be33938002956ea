#include "TLUnitComponent.h"
#include "TLUnitSceneComponent.h"
#include "TorpedoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class TLTorpedoUnitImpactTest : public TorpedoFixture
{
protected:
    // A torpedo template with its ammunition entry, which its damage reads.
    std::string armedTemplate(const std::string& mark)
    {
        const std::string name = torpedoTemplate(mark);
        const ObjectAttributeRef entry = getChildObject(getChildObject(weapons.gameParams, "Ammos", true), name, true);
        getChildAttribute<FloatAttribute>(entry, "Weight", true)->setValue(0.8);
        getChildAttribute<FloatAttribute>(entry, "WeightExplosive", true)->setValue(0.2);
        getChildAttribute<IntegerAttribute>(entry, "MaxSpeed", true)->setValue(40);
        getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue("Torpedo");
        return name;
    }
    // A ship of the active list, with one hull part of radius 1 at its centre.
    TLShip& hulledShip(const Ogre::Vector3& at, const Ogre::Vector3& speed)
    {
        TLShip& ship = makeShip(at, speed);
        ship.BoundingRadius = 5.0f;
        auto* part = new TLUnitSceneComponent(makeObjectAttribute("Hull"));
        part->mPortKind = TLUnitComponent::PORT_MESH;
        part->mHitBubbles = {{1.0f, Ogre::Vector3::ZERO}};
        ship.addComponent(part);
        part->mHealth = 100000.0;
        ship.Health = ship.MaxHealth = 100000.0f;
        manager->addActiveUnit(&ship);
        return ship;
    }
};
}

// A magnetic torpedo passing 10 from a ship arms within 15 and fires in the
// first check in which it has drawn away by more than 1 from its closest.
TEST_F(TLTorpedoUnitImpactTest, aPassingMagneticTorpedoFiresPastItsClosestApproach)
{
    TLShip& ship = hulledShip(Ogre::Vector3(0, 0, 0), Ogre::Vector3::ZERO);
    // Within 15 of the torpedo only once its fuze has locked on the ship.
    TLShip& bystander = hulledShip(Ogre::Vector3(2, 0, 17), Ogre::Vector3::ZERO);
    TLTorpedoUnit& torpedo = makeTorpedo(armedTemplate("_M_I"), Ogre::Vector3(-30, -0.3f, 10),
                                         Ogre::Vector3(50, 0, 0));
    torpedo.BoundingRadius = 1.0f;
    int firedAt = 0;
    bool armedBefore = false;
    for (int x = -30; x <= 30 && firedAt == 0; ++x)
    {
        torpedo.setPosition(Ogre::Vector3(static_cast<float>(x), -0.3f, 10));
        torpedo.NotIntersectionTime = 0;
        manager->checkUnitIntersection(torpedo);
        if ((torpedo.Flags & TLUnit::UF_REMOVE) != 0)
            firedAt = x;
        if (x == -12)
            armedBefore = torpedo.MagneticFuzeArmed;
    }
    EXPECT_FALSE(armedBefore);
    EXPECT_EQ(&ship, torpedo.FuzeTarget.get());
    // At 5 the distance is 11.18, the first above the least (10) plus 1.
    EXPECT_EQ(5, firedAt);
    EXPECT_LT(ship.getHealth(), 100000.0f);
    EXPECT_LT((*ship.componentsBegin())->mHealth, 100000.0);
    EXPECT_EQ(100000.0f, bystander.getHealth());
    ASSERT_FALSE(weapons.explosions.empty());
    EXPECT_EQ("ComponentsDeadUnderWater", weapons.explosions.back().templateName);
}

// The homing head hears ships far beyond touching reach, and hears anew in
// every check.
TEST_F(TLTorpedoUnitImpactTest, theCollisionCheckLetsTheHomingHeadHearFarShips)
{
    TLTorpedoUnit& torpedo = makeTorpedo(torpedoTemplate("_A_SA"), Ogre::Vector3(0, -0.3f, 0),
                                         Ogre::Vector3(20, 0, 0));
    torpedo.BoundingRadius = 1.0f;
    torpedo.MalfunctionRange = TLTorpedoUnit::NEVER;
    TLShip& far = hulledShip(Ogre::Vector3(900, 0, 30), Ogre::Vector3(0, 0, 8));
    TLShip& near = hulledShip(Ogre::Vector3(400, 0, -20), Ogre::Vector3(0, 0, 3));
    manager->checkUnitIntersection(torpedo);
    // 3 / 400^2 is louder than 8 / 900^2.
    EXPECT_EQ(&near, torpedo.CurrentTarget.get());
    near.Speed = Ogre::Vector3::ZERO;
    torpedo.NotIntersectionTime = 0;
    manager->checkUnitIntersection(torpedo);
    EXPECT_EQ(&far, torpedo.CurrentTarget.get());
    far.Speed = Ogre::Vector3::ZERO;
    torpedo.NotIntersectionTime = 0;
    manager->checkUnitIntersection(torpedo);
    EXPECT_EQ(nullptr, torpedo.CurrentTarget.get());
}

// A fuze that fires far from the ship's parts does no damage at all, never a
// negative one: the blast fades to nothing at 15 from the nearest part.
TEST_F(TLTorpedoUnitImpactTest, aFuzeFiringFarFromTheHullDoesNoDamage)
{
    struct Case
    {
        const char* label;
        float firedAt;
        bool damages;
    };
    for (const Case& c : {Case{"near", 9.0f, true}, Case{"at the fade", 17.0f, false}, Case{"far", 40.0f, false}})
    {
        SCOPED_TRACE(c.label);
        TLShip& ship = hulledShip(Ogre::Vector3(0, 0, 1000.0f * static_cast<float>(made)), Ogre::Vector3::ZERO);
        TLTorpedoUnit& torpedo = makeTorpedo(armedTemplate("_M_I"), ship.getPosition() + Ogre::Vector3(0, -0.3f, 2),
                                             Ogre::Vector3(50, 0, 0));
        torpedo.BoundingRadius = 1.0f;
        // Armed on the ship at 2 from its centre; the check then sees it
        // from where it fires.
        ASSERT_FALSE(torpedo.checkMagneticFuze(2.0f, &ship));
        torpedo.setPosition(ship.getPosition() + Ogre::Vector3(0, -0.3f, c.firedAt + 1.0f));
        manager->checkUnitIntersection(torpedo);
        EXPECT_NE(0u, torpedo.Flags & TLUnit::UF_REMOVE);
        EXPECT_EQ(c.damages, ship.getHealth() < 100000.0f) << ship.getHealth();
        EXPECT_LE(ship.getHealth(), 100000.0f);
        EXPECT_LE((*ship.componentsBegin())->mHealth, 100000.0);
        manager->removeActiveUnit(&ship);
    }
}
