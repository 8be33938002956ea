// The shipped launchers fight by themselves: nobody gives an order, the
// launcher chooses, lays and launches, and the missile flies to its target
// under its own controller.

#include "MissileBattleTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
class SampleMissileBattleTest : public MissileBattleFixture
{
protected:
    // The missiles flying now from `launcher`, noted once each by name.
    void noteLaunches(const TLCannonUnit& launcher, std::set<std::string>& names,
                      std::vector<TLMissileUnit*>& launched) const
    {
        for (TLMissileUnit* missile : flyingMissiles())
            if (missile->getUnitWhoThrowBomb() == &launcher && names.insert(missile->getNameRef()).second)
                launched.push_back(missile);
    }
    static float flatDistance(const TLUnit& a, const TLUnit& b)
    {
        const Ogre::Vector3 between = a.getPosition() - b.getPosition();
        return Ogre::Vector2(between.x, between.z).length();
    }
};
} // namespace

// The destroyer lies beyond its own guns' reach (4500) and inside the
// launcher's (the rocket's 8 km range, four fifths of it), held still so
// that it stays there.
TEST_F(SampleMissileBattleTest, theRocketBatteryThrowsItsRocketsAtADestroyerInReach)
{
    restart(7);
    TLShip* battery = placed("Battery", "SampleRocketBattery", 0, Ogre::Vector3(0, 0, 0));
    TLShip* destroyer = placed("Destroyer", "SampleEnemyDestroyer", 1, Ogre::Vector3(5200, 0, 600));
    ASSERT_NE(nullptr, battery);
    ASSERT_NE(nullptr, destroyer);
    EXPECT_TRUE(battery->IsGround);
    destroyer->setCommandedSpeed(0.0f);
    TLCannonUnit* launcher = gunOfTemplate(*battery, "sample_launcher");
    ASSERT_NE(nullptr, launcher);
    EXPECT_EQ(1u, gunsOf(*battery).size());
    const float healthBefore = destroyer->getHealth();

    std::set<std::string> names;
    std::vector<TLMissileUnit*> launched;
    bool aimedAtDestroyer = false;
    for (int step = 0; step < 4000 && !destroyer->isDead(); ++step)
    {
        manager->update(0.03f);
        aimedAtDestroyer = aimedAtDestroyer || launcher->Target == destroyer;
        const std::size_t before = launched.size();
        noteLaunches(*launcher, names, launched);
        for (std::size_t i = before; i < launched.size(); ++i)
        {
            SCOPED_TRACE(launched[i]->getNameRef());
            EXPECT_EQ("sample_rocket_R", launched[i]->TemplateName);
            EXPECT_EQ("R", launched[i]->AimType);
            EXPECT_EQ(destroyer, launched[i]->Target);
        }
    }
    EXPECT_TRUE(aimedAtDestroyer);
    EXPECT_FALSE(launched.empty());
    EXPECT_LT(destroyer->getHealth(), healthBefore);
}

// A bomber crossing over the cruiser's anti-aircraft missile refit at 1200:
// the launcher takes it once it is inside the missile's reach and never
// takes the destroyer that lies in the same reach.
TEST_F(SampleMissileBattleTest, theCruisersAntiAircraftLauncherEngagesABomberWithinItsReach)
{
    restart(11);
    TLShip* cruiser = refitted("Cruiser", "SampleCruiser", "Ships.SampleCruiser.SAM", 0, Ogre::Vector3(0, 0, 0));
    TLShip* destroyer = placed("Destroyer", "SampleEnemyDestroyer", 1, Ogre::Vector3(0, 0, 3000));
    TLAirUnit* bomber = placed<TLAirUnit>("Bomber", "SampleBomber", 1, Ogre::Vector3(-7000, 1200, 300));
    ASSERT_NE(nullptr, cruiser);
    ASSERT_NE(nullptr, destroyer);
    ASSERT_NE(nullptr, bomber);
    destroyer->setCommandedSpeed(0.0f);
    TLCannonUnit* launcher = gunOfTemplate(*cruiser, "sample_sam_launcher");
    ASSERT_NE(nullptr, launcher);
    EXPECT_TRUE(launcher->canEngageAircraft());

    std::set<std::string> names;
    std::vector<TLMissileUnit*> launched;
    float reachAtFirstLaunch = -1.0f;
    float distanceAtFirstLaunch = -1.0f;
    for (int step = 0; step < 3000 && !bomber->isDead() && launched.empty(); ++step)
    {
        manager->update(0.03f);
        ASSERT_NE(static_cast<AIUnit*>(destroyer), launcher->Target) << "step " << step;
        noteLaunches(*launcher, names, launched);
        if (!launched.empty())
        {
            reachAtFirstLaunch = launched.front()->getTemplateParams()->MissileFlyRange;
            distanceAtFirstLaunch = flatDistance(*cruiser, *bomber);
        }
    }
    ASSERT_FALSE(launched.empty()) << "the bomber ended at " << bomber->getPosition();
    const TLMissileUnit& first = *launched.front();
    EXPECT_EQ("sample_sam_SR", first.TemplateName);
    EXPECT_TRUE(first.AAMissile);
    EXPECT_EQ(bomber, first.Target);
    EXPECT_GT(distanceAtFirstLaunch, 0.0f);
    EXPECT_LE(distanceAtFirstLaunch, reachAtFirstLaunch);
}

// The rocket battery keeps firing at the destroyer; the battle is saved on
// the first step a rocket is in the air and loaded at once.  For 600 steps
// the loaded battle must go on as the unsaved one, digest for digest.
TEST_F(SampleMissileBattleTest, aBatteryBattleSavedWithARocketInFlightGoesOnAsTheUnsavedOne)
{
    struct Run
    {
        int savedAt = -1;
        std::vector<std::string> digests;
    };
    const auto run = [this](bool saveOnTheWay) {
        Run result;
        restart(21);
        TLShip* battery = placed("Battery", "SampleRocketBattery", 0, Ogre::Vector3(0, 0, 0));
        TLShip* destroyer = placed("Destroyer", "SampleEnemyDestroyer", 1, Ogre::Vector3(5000, 0, -800));
        if (battery == nullptr || destroyer == nullptr)
            return result;
        // Tough enough to outlast the rockets of the whole run, so the
        // battery reloads and fires again after the load.
        destroyer->MaxHealth = destroyer->Health = 20000.0f;
        destroyer->setCommandedSpeed(0.0f);
        for (int step = 0; step < 3000 && result.savedAt < 0; ++step)
        {
            manager->update(0.03f);
            if (!flyingMissiles().empty())
                result.savedAt = step;
        }
        if (result.savedAt < 0)
            return result;
        if (saveOnTheWay)
            saveAndLoad();
        for (int step = 0; step < 600; ++step)
        {
            manager->update(0.03f);
            result.digests.push_back(digest());
        }
        removeAllUnits();
        return result;
    };
    const Run unsaved = run(false);
    const Run loaded = run(true);
    ASSERT_GE(unsaved.savedAt, 0) << "no rocket left the battery";
    EXPECT_EQ(unsaved.savedAt, loaded.savedAt);
    expectSameGoingOn(unsaved.digests, loaded.digests, 600);
}
