#include "DeathTestSupport.h"
#include "TLSelectionMarkManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
class TLUnitDeathTest : public DeathFixture
{
protected:
    TLUnitDeathTest()
    {
        deathHost.script->doString("deaths = ''\nfunction onDeath(unit, template) deaths = deaths .. unit .. '/' .. "
                                   "template .. ';' end");
        manager->ScriptOnUnitDeath = "onDeath";
    }
    std::string deaths() const { return deathHost.script->getGlobal("deaths").getString(); }
    bool isActive(const TLUnit& unit) const
    {
        const std::vector<TLUnit*>& active = manager->getActiveUnits();
        return std::find(active.begin(), active.end(), &unit) != active.end();
    }
};

const char* const KILL = "test kill ";
}

TEST_F(TLUnitDeathTest, aSecondDeathChangesNothingDrawsNothingAndLogsNothing)
{
    TLUnit& plane = living("plane", 1, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    plane.TemplateName = "fighter";
    plane.makeMeDead(false, KILL, 2, 0);
    ASSERT_TRUE(plane.isDead());
    const int logged = world.log.countContaining("TLUnit::makeMeDead");
    EXPECT_EQ(1, world.log.countContaining(std::string(KILL) + "fighter"));
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    const Ogre::Vector3 rotation = plane.Rotation;
    const std::size_t messages = deathHost.messages.size();
    plane.Flags |= TLUnit::UF_INACTIVE;
    plane.makeMeDead(true, KILL, 3, 0);
    EXPECT_EQ(logged, world.log.countContaining("TLUnit::makeMeDead"));
    EXPECT_EQ(position, OgreExt::Math::GetRandomPos());
    EXPECT_EQ(rotation, plane.Rotation);
    EXPECT_EQ(messages, deathHost.messages.size());
    EXPECT_EQ("plane/fighter;", deaths());
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_INACTIVE);
    EXPECT_FALSE(plane.TotalAnnih);
}

TEST_F(TLUnitDeathTest, onlyShipsAndAircraftAnnounceTheirDeath)
{
    struct Case
    {
        const char* name;
        std::function<void(TLUnit&)> make;
        std::int32_t owner;
        const char* text;
    };
    const Case cases[] = {
        {"ground", [](TLUnit& u) { u.IsGround = true; }, 1, nullptr},
        {"bomb", [](TLUnit& u) { u.Flags |= TLUnit::UF_DROPPED_ROUND; }, 1, nullptr},
        {"shell", [](TLUnit& u) { u.Flags |= TLUnit::UF_DROPPED_ROUND | TLUnit::UF_MISSILE; }, 1, nullptr},
        {"ship", [](TLUnit& u) { u.IsShip = true; }, 1, "IDS_ENEMY_UNIT_DESTROED Ship"},
        {"plane", [](TLUnit& u) { u.Flags |= TLUnit::UF_IS_PLANE; }, 1, "IDS_ENEMY_UNIT_DESTROED Ship"},
        {"ours", [](TLUnit& u) { u.Flags |= TLUnit::UF_IS_PLANE; }, 0, "IDS_OUR_UNIT_DESTROED Ship"},
    };
    deathHost.mySide = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        deathHost.messages.clear();
        deathHost.script->doString("deaths = ''");
        TLUnit& unit = living(c.name, c.owner);
        unit.TemplateName = "Tmpl";
        unit.VisibleName = L"Ship";
        c.make(unit);
        unit.makeMeDead(false, KILL, -1, 0);
        EXPECT_TRUE(unit.isDead());
        if (c.text == nullptr)
        {
            EXPECT_EQ("", deaths());
            EXPECT_TRUE(deathHost.messages.empty());
            continue;
        }
        EXPECT_EQ(std::string(c.name) + "/Tmpl;", deaths());
        ASSERT_EQ(1u, deathHost.messages.size());
        EXPECT_EQ(utf8ToUtf16(c.text), deathHost.messages[0].text);
        EXPECT_EQ(-1, deathHost.messages[0].lineId);
        EXPECT_EQ(Ogre::ColourValue::Red, deathHost.messages[0].colour);
    }
}

TEST_F(TLUnitDeathTest, networkDeathsCountForTheOwnerAndFragsForTheKiller)
{
    struct Case
    {
        std::int32_t killer;
        std::int32_t frags;
        const char* text;
    };
    const Case cases[] = {
        {2, 1, "IDS_NET_UNIT_DESTROY_BEGIN Boat IDS_NET_UNIT_DESTROY_MIDDLE P1 IDS_NET_UNIT_DESTROY_MIDDLE2 P2"},
        {1, -1, "IDS_NET_UNIT_DESTROY_BEGIN Boat IDS_NET_UNIT_DESTROY_MIDDLE P1 IDS_NET_UNIT_DESTROY_MIDDLE2 P1"},
        {-1, 0, "IDS_ENEMY_UNIT_DESTROED Boat"},
    };
    deathHost.netClient = true;
    deathHost.networkLogging = true;
    deathHost.mySide = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.killer);
        manager->Frags = {};
        manager->Deaths = {};
        deathHost.messages.clear();
        deathHost.synchro.clear();
        TLUnit& boat = living("boat" + std::to_string(c.killer), 1);
        boat.IsShip = true;
        boat.VisibleName = L"Boat";
        boat.makeMeDead(false, KILL, c.killer, 0);
        EXPECT_EQ(1, manager->getDeaths(1));
        if (c.killer >= 0)
        {
            EXPECT_EQ(c.frags, manager->getFrags(c.killer));
        }
        EXPECT_EQ(0, manager->getFrags(8));
        ASSERT_EQ(1u, deathHost.messages.size());
        EXPECT_EQ(utf8ToUtf16(c.text), deathHost.messages[0].text);
        EXPECT_EQ((std::vector<std::string>{"makeMeDead " + boat.getNameRef() + " TLUnit::makeMeDead"}),
                  deathHost.synchro);
    }
}

TEST_F(TLUnitDeathTest, theWreckBelongsToNoOneAndFallsSpinning)
{
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        const std::string name = "wreck" + std::to_string(seed);
        TLUnit& wreck = living(name, 1,
                               TLUnit::UF_SELECTABLE | TLUnit::UF_INACTIVE | TLUnit::UF_REFLECTABLE | TLUnit::UF_IS_PLANE);
        TLUnit& gun = living(name + "_gun", 1, TLUnit::UF_INACTIVE);
        wreck.addSubUnit(&gun);
        manager->addActiveUnit(&wreck);
        wreck.IsTarget = true;
        wreck.IsUserTarget = true;
        wreck.Speed = Ogre::Vector3(100, 0, 0);
        // The local player's mark alone, and two selections without one.
        wreck.select(0);
        manager->selectUnitFromNet(3, name);
        manager->selectUnitFromNet(-1, name);
        ASSERT_NE(nullptr, theTLSelectionMarkManager->getMark(name));
        ASSERT_TRUE(manager->getSelection(3).find(name));
        ASSERT_TRUE(manager->getSelection(-1).find(name));
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        wreck.makeMeDead(false, KILL, -1, 0);
        EXPECT_EQ(std::uint16_t(before + 2), OgreExt::Math::GetRandomPos());
        EXPECT_EQ(-1, wreck.getPlayerId());
        EXPECT_EQ(-1, gun.getPlayerId());
        EXPECT_EQ(nullptr, theTLSelectionMarkManager->getMark(name));
        EXPECT_FALSE(manager->getSelection(3).find(name));
        EXPECT_FALSE(manager->getSelection(-1).find(name));
        EXPECT_FALSE(isActive(wreck));
        EXPECT_FALSE(wreck.IsTarget);
        EXPECT_FALSE(wreck.IsUserTarget);
        EXPECT_EQ(0u, wreck.Flags & (TLUnit::UF_REFLECTABLE | TLUnit::UF_INACTIVE));
        EXPECT_EQ(0u, gun.Flags & TLUnit::UF_INACTIVE);
        EXPECT_NE(0u, wreck.Flags & TLUnit::UF_UPDATEABLE);
        EXPECT_NE(0u, gun.Flags & TLUnit::UF_UPDATEABLE);
        EXPECT_EQ(gravity, wreck.getController());
        EXPECT_EQ(nullptr, gun.getController());
        EXPECT_EQ(Ogre::Vector3(100, 0, 0), wreck.Speed);
        EXPECT_EQ(0.0f, wreck.Rotation.x);
        EXPECT_EQ(0.0f, wreck.Rotation.z);
        EXPECT_GE(std::fabs(wreck.Rotation.y), 30.0f);
        EXPECT_LE(std::fabs(wreck.Rotation.y), 60.0f);
        EXPECT_TRUE(gun.isDead());
        EXPECT_EQ(Ogre::Vector3::ZERO, gun.Rotation);
        EXPECT_EQ(2u, deathHost.released.size());
        deathHost.released.clear();
    }
}

TEST_F(TLUnitDeathTest, wrecksSpinBothWays)
{
    bool left = false;
    bool right = false;
    OgreExt::Math::buildRandTable(5);
    for (int i = 0; i < 40; ++i)
    {
        TLUnit& wreck = living("spinner" + std::to_string(i), 1);
        wreck.makeMeDead(false, KILL, -1, 0);
        left = left || wreck.Rotation.y < 0.0f;
        right = right || wreck.Rotation.y > 0.0f;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}

TEST_F(TLUnitDeathTest, aVelocityForTheDeathReplacesTheSpeed)
{
    TLUnit& wreck = living("wreck", 1);
    wreck.Speed = Ogre::Vector3(5, 6, 7);
    wreck.InitialVelocityByDead = Ogre::Vector3(1, 2, 3);
    wreck.makeMeDead(false, KILL, -1, 0);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), wreck.Speed);
}

TEST_F(TLUnitDeathTest, subUnitsDieWithoutAKillerSoTheirDeathsGiveNoFrags)
{
    deathHost.netClient = true;
    TLUnit& carrier = living("carrier", 1);
    carrier.IsShip = true;
    TLUnit& plane = living("plane", 1, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    TLUnit& gun = living("gun", 1);
    carrier.addSubUnit(&plane);
    carrier.addSubUnit(&gun);
    carrier.makeMeDead(false, KILL, 3, 0);
    EXPECT_TRUE(plane.isDead());
    EXPECT_TRUE(gun.isDead());
    EXPECT_EQ(1, manager->getFrags(3));
    // The carrier hands its sub-units to no player before they die.
    EXPECT_EQ(1, manager->getDeaths(1));
    EXPECT_EQ(0, manager->getDeaths(8));
    ASSERT_EQ(2u, deathHost.messages.size());
    EXPECT_NE(StringW::npos, deathHost.messages[1].text.find(u"IDS_ENEMY_UNIT_DESTROED"));
}

TEST_F(TLUnitDeathTest, theMoveFireAndNamedSoundsStop)
{
    TLUnit& plane = living("plane", 1, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    TLUnit& gun = living("gun", 1);
    plane.addSubUnit(&gun);
    plane.FireSound = 8;
    gun.FireSound = 6;
    gun.MoveSound = 5;
    gun.SoundsByName = {{"flaps", 7}, {"silent", -1}};
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    gun.makeMeDead(false, KILL, -1, 0);
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
    EXPECT_EQ((std::vector<std::int32_t>{5, 6, 7}), deathHost.stoppedSounds);
    EXPECT_EQ(-1, gun.MoveSound);
    EXPECT_EQ(-1, gun.FireSound);
    EXPECT_EQ(-1, plane.FireSound);
    EXPECT_EQ(2u, gun.SoundsByName.size());
}
