#include "AICDropBomb.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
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
            const std::int32_t before = plane.getAmmo()->getAmmoCount(c.bomb);
            plane.getOrdersQueue()->update();
            if (plane.getAmmo()->getAmmoCount(c.bomb) < before)
                releases.push_back(update);
            if (plane.getOrdersQueue()->getSize() == 0)
                finished = update;
        }
        EXPECT_EQ(c.releases, releases);
        EXPECT_EQ(c.releases.back(), finished);
    }
}
