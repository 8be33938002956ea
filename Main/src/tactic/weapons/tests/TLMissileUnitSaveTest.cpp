#include "MissileTestSupport.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
class TLMissileUnitSaveTest : public MissileFixture
{
};

const char* const MISSILE_KEYS[] = {
    "MissileSelfFlyRange", "FlyNotIntersection", "AAMissile", "TimeToExlpo", "AimType", "DistExplo", "Damage",
    "MaxDamage", "CurrentSpeed", "CoeffSpeed", "StartPoint", "DAngleRotate", "OnDirectWay", "FlyToHeight",
    "FlyDirect", "DRange", "IsVertical", "StartFromAir", "AngularSpeed", "AngularAcceleration",
    "AngularAcceleration_prv", "LinearAcceleration", "LinearAcceleration_prv", "Controls", "CM", "CM_", "IMoments",
    "LinearSpeed", "IsControlXAxis"};

// A missile saved at some point of its flight and loaded into a fresh one
// flies on as the one that was saved.
TEST_F(TLMissileUnitSaveTest, aMissileSavedInFlightLoadsAndFliesOnAlike)
{
    struct Case
    {
        const char* when;
        Ogre::Vector3 nose;
        std::function<bool(const TLMissileUnit&)> saveAt;
    };
    const float tilt = Ogre::Degree(3.0f).valueRadians();
    const Ogre::Vector3 up(std::sin(tilt), std::cos(tilt), 0.0f);
    const Case cases[] = {
        {"climbing", up, [](const TLMissileUnit& m) { return m.getPosition().y > 600.0f; }},
        {"turning", up, [](const TLMissileUnit& m) { return m.FlyToHeight < 0.0f && !m.OnDirectWay; }},
        {"armed near its target", Ogre::Vector3::UNIT_X,
         [](const TLMissileUnit& m) { return m.FlyNotIntersection < 0 && m.OnDirectWay && m.Target != nullptr &&
                                             m.getPosition().distance(m.Target->getPosition()) < 400.0f; }},
    };
    for (const Case& c : cases)
    {
        const std::string name = uniqueTemplate("R");
        defineMissile(name);
        defineAmmo(name, "Missile", 12.0, 400);
        TLUnit& launcher = makeLauncher(Ogre::Vector3(0, 30, 0));
        launcher.Experience = 5.02f;
        TLShip& ship = makeTarget(Ogre::Vector3(2000, 30, 0));
        ship.Health = ship.MaxHealth = 5000.0f;
        launcher.Target = &ship;
        TLMissileUnit& flown = makeMissile(name, Ogre::Vector3(0, 30, 0), c.nose);
        flown.setUnitWhoThrowBomb(&launcher);
        flown.initFlight(true);
        ASSERT_GT(stepUntil(flown, 2000, [&] { return c.saveAt(flown); }), 0) << c.when;

        const ObjectAttributeRef node = writtenUnitNode(flown);
        for (const char* key : MISSILE_KEYS)
            EXPECT_TRUE(node->getChild(key)) << c.when << ": " << key;
        EXPECT_TRUE(getChildObject(node, "TLUnit", false)) << c.when;
        TLMissileUnit& loaded = makeMissile(name, Ogre::Vector3(0, 0, 0));
        ASSERT_TRUE(loaded.load(node)) << c.when;
        ASSERT_TRUE(loaded.resolveUnitLinks()) << c.when;
        EXPECT_EQ(loaded.Target, &ship) << c.when;
        EXPECT_EQ(loaded.AimType, flown.AimType) << c.when;
        EXPECT_EQ(loaded.getController(), flown.getController()) << c.when;
        for (int step = 1; step <= 600 && !flown.isDead(); ++step)
        {
            fly(flown);
            fly(loaded);
            ASSERT_EQ(loaded.isDead(), flown.isDead()) << c.when << " step " << step;
            ASSERT_LT(loaded.getPosition().distance(flown.getPosition()), 1e-3f) << c.when << " step " << step;
            ASSERT_TRUE(sameTurn(loaded.getOrientation(), flown.getOrientation())) << c.when << " step " << step;
            ASSERT_EQ(loaded.CurrentSpeed, flown.CurrentSpeed) << c.when << " step " << step;
        }
    }
}

TEST_F(TLMissileUnitSaveTest, aMissileLoadsItsKeysWhateverTheSaveHolds)
{
    const std::string name = uniqueTemplate("SR");
    defineMissile(name);
    defineAmmo(name, "SAM", 5.0, 300);
    TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 500, 0));
    missile.AimType = "SR";
    const ObjectAttributeRef node = writtenUnitNode(missile);
    // Keys of the wrong type and keys missing: each takes its empty value.
    node->removeChild("StartPoint");
    node->removeChild("TimeToExlpo");
    node->removeChild("CurrentSpeed");
    node->createChild(ATTR_STRING, "CurrentSpeed")->fromString("fast");
    node->removeChild("DRange");
    node->createChild(ATTR_STRING, "DRange")->fromString("(1, 2");
    TLMissileUnit& loaded = makeMissile(name, Ogre::Vector3(0, 0, 0));
    loaded.CurrentSpeed = 123.0f;
    loaded.TimeToExlpo = 50;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(loaded.StartPoint, Ogre::Vector3::ZERO);
    EXPECT_EQ(loaded.TimeToExlpo, 0);
    EXPECT_EQ(loaded.CurrentSpeed, 0.0f);
    EXPECT_EQ(loaded.DRange, Ogre::Vector3::ZERO);
    EXPECT_FALSE(loaded.load(ObjectAttributeRef()));
}
}
