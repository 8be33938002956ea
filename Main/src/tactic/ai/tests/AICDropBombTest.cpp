/*
 * Checks the bomb-dropping command through a plane's orders queue: its rhythm, when it ends, and
 * what a released missile knows about its launch. The first test tells a release by the falling
 * ammunition count. The second fetches the created missile from the manager by name and inspects
 * it.
 */
#include "AICDropBomb.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "TLMissileUnit.h"
#include "TLPlaneUnitData.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An aircraft outside the registry whose bombs become units of the battle.
class AICDropBombTest : public WeaponsFixture
{
protected:
    TLUnit& bomber(const std::string& bomb, std::int32_t count)
    {
        defineProjectile(bomb);
        TLUnit& plane = makeOwner("bomber", "db_bomber", TLUnit::UF_IS_PLANE, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        auto* data = new TLPlaneUnitData();
        // The plane data is built by hand, so its link back to the plane must be set here too.
        data->owner = &plane;
        data->setLinSpeed(100.0f, "test");
        plane.PlaneData = data;
        plane.getAmmo()->availableBombs = {{bomb, count}};
        plane.getAmmo()->setCurrentType(bomb);
        return plane;
    }
};
}

TEST_F(AICDropBombTest, releasesAtItsRhythmUntilItsQuantityOrTheTypeIsUsedUp)
{
    struct Case
    {
        const char* bomb;
        std::int32_t quantity;
        std::int32_t carried;
        std::vector<int> releases;
    };
    // The interval is 30 updates and the first bomb falls at once, which gives 1, 31, 61. Quantity
    // 0 means until the type is used up, so four bombs carried end at 91; an order for five with
    // two carried ends at 31.
    const Case cases[] = {
        {"db_three", 3, 10, {1, 31, 61}},
        {"db_until_empty", 0, 4, {1, 31, 61, 91}},
        {"db_runs_out", 5, 2, {1, 31}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bomb);
        TLUnit& plane = bomber(c.bomb, c.carried);
        auto* order = new AIOExecuteCommands();
        order->addCommand(new AICDropBomb(c.quantity, 30, 0));
        plane.getOrdersQueue()->addOrder(order, false);
        std::vector<int> releases;
        int finished = 0;
        for (int update = 1; update <= 150 && finished == 0; ++update)
        {
            // The count is taken around each update, so a release is credited to the very update
            // that made it.
            const std::int32_t before = plane.getAmmo()->getAmmoCount(c.bomb);
            plane.getOrdersQueue()->update();
            if (plane.getAmmo()->getAmmoCount(c.bomb) < before)
                releases.push_back(update);
            if (plane.getOrdersQueue()->getSize() == 0)
                finished = update;
        }
        EXPECT_EQ(c.releases, releases);
        // The order is gone in the same update as the last release, without waiting out another
        // interval.
        EXPECT_EQ(c.releases.back(), finished);
    }
}

TEST_F(AICDropBombTest, aMissileLeavesForTheBombersTarget)
{
    defineTemplate("db_rocket_R", "missile");
    // The ammunition entry is what marks this type as a missile; the template alone is not enough
    // for the test.
    const ObjectAttributeRef entry =
        getChildObject(getChildObject(weapons.gameParams, "Ammos", true), "db_rocket_R", true);
    getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue("Missile");
    getChildAttribute<IntegerAttribute>(entry, "MaxSpeed", true)->setValue(300);
    TLUnit& ship = makeOwner("ship", "db_ship", TLUnit::UF_SHIP, Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    // owners.back() is the unit made last, so each add must directly follow its makeOwner.
    manager->add(owners.back());
    TLUnit& plane = makeOwner("bomber", "db_bomber", TLUnit::UF_IS_PLANE, Ogre::Vector3(0.0f, 500.0f, 0.0f));
    manager->add(owners.back());
    auto* data = new TLPlaneUnitData();
    data->owner = &plane;
    data->setLinSpeed(100.0f, "test");
    plane.PlaneData = data;
    plane.getAmmo()->availableBombs = {{"db_rocket_R", 1}};
    plane.getAmmo()->setCurrentType("db_rocket_R");
    // The command is given no target, so the missile can only have taken it from the plane.
    plane.Target = &ship;
    auto* order = new AIOExecuteCommands();
    order->addCommand(new AICDropBomb(1, 30, 0));
    plane.getOrdersQueue()->addOrder(order, false);
    plane.getOrdersQueue()->update();
    ASSERT_FALSE(weapons.createdNames.empty());
    // The cast gives null for an ordinary bomb, so the next check also proves that a missile was
    // made.
    auto* missile = dynamic_cast<TLMissileUnit*>(manager->getUnit(weapons.createdNames.back()).get());
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->getUnitWhoThrowBomb(), &plane);
    EXPECT_EQ(missile->Target, &ship);
    EXPECT_TRUE(missile->StartFromAir);
    EXPECT_EQ(missile->StartPoint, plane.getPosition());
    EXPECT_EQ(missile->AimType, "R");
}
