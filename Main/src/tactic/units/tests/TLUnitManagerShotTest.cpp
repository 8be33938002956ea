#include "OgreExt/Math.h"
#include "TLUnitWeaponView.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Every shooter's weapon leaves at one muzzle speed.
struct ShotTestWeapon : TLUnitWeaponView
{
    // The speed is written even when the weapon is not armed, so a caller has to go by the
    // returned value.
    bool getWeaponStartSpeed(const TLUnit& shooter, float& startSpeed) const override
    {
        (void)shooter;
        startSpeed = speed;
        return armed;
    }
    float speed = 100.0f;
    bool armed = true;
};

class TLUnitManagerShotTest : public UnitManagerFixture
{
protected:
    TLUnitManagerShotTest()
    {
        make();
        TLUnitWeaponView::install(&weapon);
        TLUnitManager::forgetShotMissThreshold();
    }
    // The installed view is a member of this fixture, so it must be uninstalled before the member
    // is destroyed.
    ~TLUnitManagerShotTest() override
    {
        TLUnitWeaponView::install(nullptr);
        TLUnitManager::forgetShotMissThreshold();
    }

    TLUnitRef placed(const std::string& name, const Ogre::Vector3& position, std::uint32_t flags = TLUnit::UF_SHIP)
    {
        TLUnitRef built = unit(name, flags | TLUnit::UF_UPDATEABLE);
        built->BoundingRadius = 2.0f;
        built->setPosition(position);
        manager->add(built);
        manager->addActiveUnit(built.get());
        return built;
    }

    ShotTestWeapon weapon;
};
}

TEST_F(TLUnitManagerShotTest, theMissThresholdFollowsTheProfileInSinglePlayOnly)
{
    struct Case
    {
        const char* label;
        bool profile;
        std::int32_t difficulty;
        bool network;
        float threshold;
    };
    // The single-play rows fit 0.5 / (1 + difficulty): difficulty 1 gives 0.5 / 2 = 0.25 and
    // difficulty 3 gives 0.5 / 4 = 0.125. Without a profile the difficulty of 3 is ignored.
    const Case cases[] = {
        {"no profile", false, 3, false, 0.5f},
        {"difficulty 0", true, 0, false, 0.5f},
        {"difficulty 1", true, 1, false, 0.25f},
        {"difficulty 3", true, 3, false, 0.125f},
        {"a broken difficulty counts as 0", true, -1, false, 0.5f},
        {"network play", true, 1, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Without this, later rows would get the value remembered from an earlier one.
        TLUnitManager::forgetShotMissThreshold();
        host.hasProfile = c.profile;
        host.difficulty = c.difficulty;
        host.netClient = c.network;
        EXPECT_FLOAT_EQ(c.threshold, TLUnitManager::getShotMissThreshold());
    }
}

TEST_F(TLUnitManagerShotTest, theMissThresholdIsReadOncePerRunButNetworkPlayAlwaysGetsHalf)
{
    host.hasProfile = true;
    host.difficulty = 1;
    EXPECT_FLOAT_EQ(0.25f, TLUnitManager::getShotMissThreshold());
    host.difficulty = 0;
    EXPECT_FLOAT_EQ(0.25f, TLUnitManager::getShotMissThreshold());
    // Network play is decided ahead of the remembered 0.25, so the switch takes effect without
    // forgetting it.
    host.netClient = true;
    EXPECT_FLOAT_EQ(0.5f, TLUnitManager::getShotMissThreshold());
}

TEST_F(TLUnitManagerShotTest, aShotIsTurnedFromTheShootersAimToTheUnitKeepingItsOrigin)
{
    // The target runs north at 10 per second, 100 east of the shooter: with
    // a muzzle speed of 100 the shooter aims 10 ahead of it, at (100, 0,
    // -10).  A radius 2 target is missed by that aim unless it is turned.
    TLUnitRef shooter = placed("Shooter", Ogre::Vector3::ZERO);
    TLUnitRef target = placed("Target", {100, 0, 0});
    target->Speed = Ogre::Vector3(0, 0, -10);
    const Ogre::Vector3 towardsAim = Ogre::Vector3(100, 0, -10).normalisedCopy();
    struct Case
    {
        const char* label;
        Ogre::Vector3 origin;
        Ogre::Vector3 direction;
        bool armed;
        bool hit;
    };
    // Turning swaps the direction for the straight one to the target, here (1, 0, 0), but leaves
    // the origin. From (0, 0, 50) the turned ray therefore runs 50 beside the target and misses.
    // Without a weapon nothing is turned: the aim direction passes almost 10 away from a radius of
    // 2, while the straight direction hits.
    const Case cases[] = {
        {"along the aim", Ogre::Vector3::ZERO, towardsAim, true, true},
        {"from a muzzle beside the shooter", {0, 0, 50}, towardsAim, true, false},
        {"without a weapon to aim", Ogre::Vector3::ZERO, towardsAim, false, false},
        {"without a weapon, straight at it", Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        weapon.armed = c.armed;
        TLShotQuery query;
        query.ray = Ogre::Ray(c.origin, c.direction);
        query.flagMask = TLUnit::UF_SHIP;
        query.shooter = shooter.get();
        EXPECT_EQ(c.hit, manager->shotHits(*target, query));
    }
}

TEST_F(TLUnitManagerShotTest, theShotMeetsOnlyUnitsOfTheMaskOnItsWay)
{
    TLUnitRef shooter = placed("Shooter", Ogre::Vector3::ZERO);
    placed("Ship", {100, 0, 0});
    placed("Plane", {50, 0, 0}, TLUnit::UF_IS_PLANE);
    placed("Aside", {100, 0, 50});
    placed("Behind", {-100, 0, 0});
    TLShotQuery query;
    // The ray starts beyond the shooter, whose reach is radius 2 plus the extra 1, and the query
    // names no shooter to leave out. Aside lies 50 off the line and Behind lies against the
    // direction, so neither can be met.
    query.ray = Ogre::Ray(Ogre::Vector3(6, 0, 0), Ogre::Vector3::UNIT_X);
    query.flagMask = TLUnit::UF_SHIP;
    query.extraRadius = 1.0f;
    manager->getUnitsOnShot(query);
    std::vector<std::string> hit;
    for (const TLUnit* unit : query.result)
        hit.push_back(unit->getNameRef());
    EXPECT_EQ((std::vector<std::string>{"Ship"}), hit);
    // Emptied so that the count below covers the second query alone. With the mask ignored, the
    // plane at 50 joins the ship.
    query.result.clear();
    query.filterByMask = false;
    manager->getUnitsOnShot(query);
    EXPECT_EQ(2u, query.result.size());
}

// The table position is the same before and after, so the hit was decided without a random draw.
TEST_F(TLUnitManagerShotTest, aShipsShotDrawsNothingFromTheSynchronisedStream)
{
    TLUnitRef shooter = placed("Shooter", Ogre::Vector3::ZERO);
    TLUnitRef target = placed("Target", {100, 0, 0});
    TLShotQuery query;
    query.ray = Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X);
    query.flagMask = TLUnit::UF_SHIP;
    query.shooter = shooter.get();
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    EXPECT_TRUE(manager->shotHits(*target, query));
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
}
