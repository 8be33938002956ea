#include "MissileTestSupport.h"
#include "UnitSaveTestSupport.h"
#include "ValueReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace
{
class TLMissileUnitSaveTest : public MissileFixture
{
protected:
    // A rocket of the new template `name` launched by a seasoned crew at a
    // sturdy ship 2 km away.
    TLMissileUnit& launchAtShip(const std::string& name, const Ogre::Vector3& nose)
    {
        defineMissile(name);
        defineAmmo(name, "Missile", 12.0, 400);
        TLUnit& launcher = makeLauncher(Ogre::Vector3(0, 30, 0));
        launcher.Experience = 5.02f;
        TLShip& ship = makeTarget(Ogre::Vector3(2000, 30, 0));
        ship.Health = ship.MaxHealth = 5000.0f;
        launcher.Target = &ship;
        TLMissileUnit& flown = makeMissile(name, Ogre::Vector3(0, 30, 0), nose);
        flown.setUnitWhoThrowBomb(&launcher);
        flown.initFlight(true);
        return flown;
    }
    // The same rocket sent at a point of the sea 2 km away, off the plane
    // its nose starts in.
    TLMissileUnit& launchAtPoint(const std::string& name, const Ogre::Vector3& nose)
    {
        defineMissile(name);
        defineAmmo(name, "Missile", 12.0, 400);
        TLUnit& launcher = makeLauncher(Ogre::Vector3(0, 30, 0));
        launcher.Experience = 5.02f;
        launcher.PointAttack = Ogre::Vector3(1800, 0, 900);
        TLMissileUnit& flown = makeMissile(name, Ogre::Vector3(0, 30, 0), nose);
        flown.setUnitWhoThrowBomb(&launcher);
        flown.initFlight(true);
        return flown;
    }
};

const char* const MISSILE_KEYS[] = {
    "MissileSelfFlyRange", "FlyNotIntersection", "AAMissile", "TimeToExlpo", "AimType", "DistExplo", "Damage",
    "MaxDamage", "CurrentSpeed", "CoeffSpeed", "StartPoint", "DAngleRotate", "OnDirectWay", "FlyToHeight",
    "FlyDirect", "DRange", "IsVertical", "StartFromAir", "AngularSpeed", "AngularAcceleration",
    "AngularAcceleration_prv", "LinearAcceleration", "LinearAcceleration_prv", "Controls", "CM", "CM_", "IMoments",
    "LinearSpeed", "IsControlXAxis", "TurnRotation"};

// Bit for bit: a peer that loaded the battle and one that never saved it
// must compute the same flight, and the least difference grows with every
// step of it.
bool missileSaveSameBits(const float* a, const float* b, std::size_t count)
{
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// A missile saved at some point of its flight and loaded into a fresh one
// flies on exactly as the one that was saved.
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
        TLMissileUnit& flown = launchAtShip(name, c.nose);
        const TLUnit* ship = flown.Target;
        ASSERT_GT(stepUntil(flown, 2000, [&] { return c.saveAt(flown); }), 0) << c.when;

        const ObjectAttributeRef node = writtenUnitNode(flown);
        for (const char* key : MISSILE_KEYS)
            EXPECT_TRUE(node->getChild(key)) << c.when << ": " << key;
        EXPECT_TRUE(getChildObject(node, "TLUnit", false)) << c.when;
        TLMissileUnit& loaded = makeMissile(name, Ogre::Vector3(0, 0, 0));
        ASSERT_TRUE(loaded.load(node)) << c.when;
        ASSERT_TRUE(loaded.resolveUnitLinks()) << c.when;
        EXPECT_EQ(loaded.Target, ship) << c.when;
        EXPECT_EQ(loaded.AimType, flown.AimType) << c.when;
        EXPECT_EQ(loaded.getController(), flown.getController()) << c.when;
        for (int step = 1; step <= 600 && !flown.isDead(); ++step)
        {
            fly(flown);
            fly(loaded);
            ASSERT_EQ(loaded.isDead(), flown.isDead()) << c.when << " step " << step;
            ASSERT_TRUE(missileSaveSameBits(loaded.getPosition().ptr(), flown.getPosition().ptr(), 3))
                << c.when << " step " << step << ": " << loaded.getPosition() << " against " << flown.getPosition();
            ASSERT_TRUE(missileSaveSameBits(loaded.getOrientation().ptr(), flown.getOrientation().ptr(), 4))
                << c.when << " step " << step << ": " << loaded.getOrientation() << " against "
                << flown.getOrientation();
            ASSERT_EQ(loaded.CurrentSpeed, flown.CurrentSpeed) << c.when << " step " << step;
        }
    }
}

// A missile flying at a point keeps the turn of its first step for the
// whole turn: one saved on its way round flies on as the unsaved one.
TEST_F(TLMissileUnitSaveTest, aMissileTurningTowardsAPointFliesOnBitForBitAfterALoad)
{
    const float tilt = Ogre::Degree(3.0f).valueRadians();
    const struct
    {
        const char* what;
        Ogre::Vector3 nose;
        int stepsIntoTheTurn;
    } cases[] = {
        {"climbed, then turning down", Ogre::Vector3(std::sin(tilt), std::cos(tilt), 0.0f), 5},
        {"climbed, late in the turn", Ogre::Vector3(std::sin(tilt), std::cos(tilt), 0.0f), 25},
        {"flown straight, then turning aside", Ogre::Vector3(0.2f, 0.0f, -1.0f), 5},
    };
    for (const auto& c : cases)
    {
        const std::string name = uniqueTemplate("R");
        TLMissileUnit& flown = launchAtPoint(name, c.nose);
        ASSERT_EQ(flown.Target, nullptr) << c.what;
        ASSERT_GT(stepUntil(flown, 3000, [&] { return flown.FlyToHeight <= 0.0f && flown.FlyDirect <= flown.MissileSelfFlyRange && !flown.OnDirectWay; }), 0) << c.what;
        for (int step = 0; step < c.stepsIntoTheTurn; ++step)
            fly(flown);
        ASSERT_FALSE(flown.OnDirectWay) << c.what << ": still turning when saved";
        const ObjectAttributeRef node = writtenUnitNode(flown);
        TLMissileUnit& loaded = makeMissile(name, Ogre::Vector3(0, 0, 0));
        ASSERT_TRUE(loaded.load(node)) << c.what;
        ASSERT_TRUE(loaded.resolveUnitLinks()) << c.what;
        for (int step = 1; step <= 600 && !flown.isDead(); ++step)
        {
            fly(flown);
            fly(loaded);
            ASSERT_EQ(loaded.isDead(), flown.isDead()) << c.what << " step " << step;
            ASSERT_TRUE(missileSaveSameBits(loaded.getOrientation().ptr(), flown.getOrientation().ptr(), 4))
                << c.what << " step " << step << ": " << loaded.getOrientation() << " against "
                << flown.getOrientation();
            ASSERT_TRUE(missileSaveSameBits(loaded.getPosition().ptr(), flown.getPosition().ptr(), 3))
                << c.what << " step " << step;
        }
    }
}

// A saved turn that is no turn is made again from the saved aim, as a save
// without one is.
TEST_F(TLMissileUnitSaveTest, aSavedTurnThatIsNoTurnIsMadeAgain)
{
    const std::string name = uniqueTemplate("R");
    TLMissileUnit& flown = launchAtPoint(name, Ogre::Vector3(0.2f, 0.0f, -1.0f));
    ASSERT_GT(stepUntil(flown, 3000, [&] { return !flown.OnDirectWay && flown.FlyDirect <= flown.MissileSelfFlyRange; }), 0);
    const ObjectAttributeRef withoutTurn = writtenUnitNode(flown);
    withoutTurn->removeChild("TurnRotation");
    TLMissileUnit& remade = makeMissile(name, Ogre::Vector3(0, 0, 0));
    ASSERT_TRUE(remade.load(withoutTurn));
    fly(remade);
    const Ogre::Quaternion garbage[] = {Ogre::Quaternion(2, 0, 0, 0), Ogre::Quaternion(std::nanf(""), 0, 0, 0)};
    for (const Ogre::Quaternion& turn : garbage)
    {
        const ObjectAttributeRef node = writtenUnitNode(flown);
        node->removeChild("TurnRotation");
        node->addChild(writeQuaternion("TurnRotation", turn));
        TLMissileUnit& loaded = makeMissile(name, Ogre::Vector3(0, 0, 0));
        ASSERT_TRUE(loaded.load(node));
        fly(loaded);
        EXPECT_TRUE(missileSaveSameBits(loaded.getOrientation().ptr(), remade.getOrientation().ptr(), 4))
            << turn << ": " << loaded.getOrientation() << " against " << remade.getOrientation();
    }
}

// Turns `node` a hair at a time from `from` until the turn the engine keeps
// is one that normalising it twice more moves in its last bits; false when
// none came.
bool missileSaveTurnMovedByNormalising(Ogre::SceneNode& node, const Ogre::Quaternion& from)
{
    constexpr int TRIES = 200000;
    constexpr float HAIR = 1e-6f;
    for (int i = 1; i <= TRIES; ++i)
    {
        node.setOrientation(Ogre::Quaternion(Ogre::Radian(HAIR * static_cast<float>(i)), Ogre::Vector3::UNIT_Z) * from);
        Ogre::Quaternion again = node.getOrientation();
        again.normalise();
        again.normalise();
        if (!missileSaveSameBits(again.ptr(), node.getOrientation().ptr(), 4))
            return true;
    }
    return false;
}

// The engine normalises every turn it is given, and a normalised turn may
// not come back from being normalised again: a missile with such a turn
// saved and loaded still flies on bit for bit.
TEST_F(TLMissileUnitSaveTest, aMissileWhoseTurnNormalisingMovesFliesOnBitForBitAfterALoad)
{
    constexpr int STEPS_AFTER = 100;
    const std::string name = uniqueTemplate("R");
    TLMissileUnit& flown = launchAtShip(name, Ogre::Vector3::UNIT_X);
    ASSERT_GT(stepUntil(flown, 2000, [&] { return flown.FlyNotIntersection < 0; }), 0) << "armed";
    ASSERT_TRUE(missileSaveTurnMovedByNormalising(*flown.getSceneNode(), flown.getOrientation()));

    const ObjectAttributeRef node = writtenUnitNode(flown);
    TLMissileUnit& loaded = makeMissile(name, Ogre::Vector3(0, 0, 0));
    ASSERT_TRUE(loaded.load(node));
    ASSERT_TRUE(loaded.resolveUnitLinks());
    ASSERT_TRUE(missileSaveSameBits(loaded.getOrientation().ptr(), flown.getOrientation().ptr(), 4))
        << loaded.getOrientation() << " against " << flown.getOrientation();
    for (int step = 1; step <= STEPS_AFTER && !flown.isDead(); ++step)
    {
        fly(flown);
        fly(loaded);
        ASSERT_TRUE(missileSaveSameBits(loaded.getOrientation().ptr(), flown.getOrientation().ptr(), 4))
            << "step " << step;
        ASSERT_TRUE(missileSaveSameBits(loaded.getPosition().ptr(), flown.getPosition().ptr(), 3)) << "step " << step;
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
