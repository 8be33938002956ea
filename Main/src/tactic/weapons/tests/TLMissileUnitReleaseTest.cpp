/*
 * Checks how a gun and its missile work together at release and before it. A gun drops a missile
 * from its ammunition or throws a ready one, and the missile takes over collision state, target
 * and starting point from the gun and its carrier. While a missile is loaded, the gun's range and
 * its fitness against aircraft come from that missile.
 */
#include "MissileTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class TLMissileUnitReleaseTest : public MissileFixture
{
protected:
    // A gun on a carrier of its own, the ground's or the sea's.
    TLCannonUnit& mountedGun(bool onGround)
    {
        TLShip& carrier = makeTarget(Ogre::Vector3(0, 10, 0), 1);
        // The ground flag belongs to the carrier, so the gun has to be attached to it for the
        // release to see the difference.
        carrier.IsGround = onGround;
        TLCannonUnit& gun = makeGun(uniqueTemplate("gun"), true);
        carrier.addSubUnit(&gun);
        return gun;
    }
};

TEST_F(TLMissileUnitReleaseTest, aGroundLaunchersMissileStaysOutOfTheCollisionsWhileItClearsTheBattery)
{
    for (const bool onGround : {true, false})
    {
        const std::string name = uniqueTemplate("R");
        defineMissile(name);
        defineAmmo(name, "Missile", 12.0, 400);
        TLCannonUnit& gun = mountedGun(onGround);
        // dropUnit returns a more general unit; a failed cast gives null and stops the test before
        // the fields are read.
        auto* missile = dynamic_cast<TLMissileUnit*>(gun.getAmmo()->dropUnit(name));
        ASSERT_NE(missile, nullptr) << onGround;
        // From the ground the missile starts with a count of 20 and outside the collisions; from a
        // ship it starts at 0 and takes part at once.
        EXPECT_EQ(missile->FlyNotIntersection, onGround ? 20 : 0) << onGround;
        EXPECT_EQ(missile->IsIntersectionUnit, !onGround) << onGround;
        ASSERT_NE(missile->getController(), nullptr);
        EXPECT_EQ(missile->getController()->getName(), "Missile");
    }
}

TEST_F(TLMissileUnitReleaseTest, aGunThrowsItsMissileAtItsOwnTarget)
{
    const std::string name = uniqueTemplate("R");
    defineMissile(name);
    defineAmmo(name, "Missile", 12.0, 400);
    TLCannonUnit& gun = mountedGun(true);
    // Stands before makeTarget because owners.back() is whichever unit was made last.
    manager->add(owners.back());
    TLShip& ship = makeTarget(Ogre::Vector3(3000, 10, 0));
    gun.Target = &ship;
    TLMissileUnit& missile = makeMissile(name, gun.getPosition());
    gun.letsCannonThrowThisBomb(&missile, Ogre::Vector3::ZERO);
    EXPECT_EQ(missile.getUnitWhoThrowBomb(), &gun);
    EXPECT_EQ(missile.Target, &ship);
    EXPECT_EQ(missile.StartPoint, gun.getPosition());
    // A surface target: it flies straight for half the way.
    EXPECT_FLOAT_EQ(missile.FlyDirect, 0.5f * gun.getPosition().distance(ship.getPosition()));
}

TEST_F(TLMissileUnitReleaseTest, aLauncherReachesAndEngagesAsItsMissileDoes)
{
    // Both entries say 12 km. The surface missile gives the gun 0.8 of that, 9600, while the SAM
    // gives 3000 times 1.5, 4500, whatever its entry says.
    const struct
    {
        const char* type;
        bool antiAir;
        float range;
    } cases[] = {{"Missile", false, 12000.0f * 0.8f}, {"SAM", true, 3000.0f * 1.5f}};
    for (const auto& c : cases)
    {
        const std::string name = uniqueTemplate(c.antiAir ? "SR" : "R");
        defineMissile(name);
        defineAmmo(name, c.type, 12.0, 400);
        TLCannonUnit& gun = makeGun(uniqueTemplate("launcher"), false);
        // Set to the opposite of the expected answer, so the gun passes only if it asks the
        // missile.
        gun.mCanFireToAir = !c.antiAir;
        // The gun refers to its loaded missile by name.
        gun.mDropUnitName = makeMissile(name, gun.getPosition()).Name;
        EXPECT_FLOAT_EQ(gun.getFireRange(), c.range) << c.type;
        EXPECT_EQ(gun.canEngageAircraft(), c.antiAir) << c.type;
    }
    // Without a missile loaded the gun answers for itself.
    TLCannonUnit& plain = makeGun(uniqueTemplate("gun"), false);
    plain.mCanFireToAir = true;
    EXPECT_TRUE(plain.canEngageAircraft());
    EXPECT_FLOAT_EQ(plain.getFireRange(), plain.mFireRange);
}
}
