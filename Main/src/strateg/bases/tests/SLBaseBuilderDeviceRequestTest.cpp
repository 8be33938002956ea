/*
 * Checks how a base gets an artillery device from its owner's main base: by a cargo order for a
 * piece in stock, by a production order, or by both. Each case stocks the main base's dry store,
 * calls requestDevice on the asking base's builder, and then reads the main base's cargo orders
 * and the owner's production. A last test takes the main base away and expects neither kind of
 * order.
 */
#include "SLBaseBuilder.h"

#include "CargoManager.h"
#include "SLBaseBuilderTestSupport.h"
#include "SLEconomist.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The user's main base (the first home-country zone's) and another base of
// the user that asks it for artillery devices.  The user may build GunA.
struct DeviceWorld : BuilderWorld
{
    // The manager and the zones are made before ai->init(), and the main base is looked up after
    // it. The lookup can give null, which is why the table test asserts main before using it.
    DeviceWorld()
    {
        makeManager();
        makeZones();
        ai->init();
        main = manager->getBase(ai->getPlayer(0)->getMainBaseId());
        // Both guns are made available to player 0, so the GunA expected in production below is a
        // choice between two, not the sole candidate.
        for (const char* path : {"Turrets.GunA.GunA", "Turrets.GunB.GunB"})
            units.getAvailableModifications(0)->getOrCreateByPath(AttributePath(path), ATTR_OBJECT);
    }
    SLBase& asking()
    {
        SLBase& made = storeBase();
        made.getCargoStore(CargoHold::DRY)->setCapacity(1000.0f);
        return made;
    }
    SLProduction& production() { return ai->getPlayer(0)->getEconomist().getProduction(); }

    SLUnitManager units;
    SLBase* main = nullptr;
};
}

TEST(SLBaseBuilder, requestDeviceHasTheMainBaseSendOrMakeADevice)
{
    struct Case
    {
        const char* what;
        std::int32_t mainStock;   // pieces of GunA in the main base's store
        bool alreadyUnderWay;
        std::int32_t orderedPieces;   // of GunA to the asking base; -1 no order
        std::int32_t produced;        // GunA pieces put into production
    };
    // With one piece in stock, sending it empties the store and one more is made; with two, a
    // piece is left over and production stays idle. With none there is nothing to send, and two
    // are made.
    const Case cases[] = {
        {"one in stock is sent and more made", 1, false, 1, 1},
        {"two in stock are enough", 2, false, 1, 0},
        {"a device under way is not asked for again", 3, true, 1, 0},
        {"none in stock: the turret of the kind is made twice", 0, false, -1, 2},
    };
    for (const Case& c : cases)
    {
        DeviceWorld world;
        ASSERT_NE(nullptr, world.main) << c.what;
        SLBase& here = world.asking();
        CargoHold& mainStore = *world.main->getCargoStore(CargoHold::DRY);
        mainStore.recomputeFree();
        mainStore.addCount("Turrets", "GunA", c.mainStock);
        // This order stands for a device already on its way. The request must leave it as the
        // single order, although three pieces are in stock.
        if (c.alreadyUnderWay)
            world.main->getCargoManager().addOrder(
                CargoOrder(here.getId(), world.main->getId(), "Turrets", "GunA", 1.0f, 1), true, -1.0f);

        here.getBuilder().requestDevice("Artillery");
        const CargoManager::OrderListRef orders = world.main->getCargoManager().getOrders(here.getId());
        if (c.orderedPieces < 0)
        {
            // No order may show as a null list or as an empty one; both are accepted.
            EXPECT_FALSE(orders && !orders->empty()) << c.what;
        }
        else
        {
            ASSERT_TRUE(orders) << c.what;
            ASSERT_EQ(1u, orders->size()) << c.what;
            EXPECT_EQ("GunA", orders->front().CargoId) << c.what;
            EXPECT_EQ(c.orderedPieces, orders->front().CargoQuantity) << c.what;
        }
        SLProduction& production = world.production();
        // countOrders counts orders, not pieces: two guns are expected as one order whose quantity
        // is 2.
        EXPECT_EQ(c.produced == 0 ? 0 : 1, production.countOrders("Turrets.GunA.GunA")) << c.what;
        if (c.produced > 0)
        {
            EXPECT_EQ(c.produced, production.getOrder(0)->getQuantity()) << c.what;
        }
    }
}

TEST(SLBaseBuilder, requestDeviceWithoutAMainBaseDoesNothing)
{
    DeviceWorld world;
    SLBase& here = world.asking();
    // The asking base passes to player 1, who then loses the home zones and the main zone. The
    // assertion on -1 makes sure the request really runs without a main base.
    SLPlayer& japan = *world.ai->getPlayer(1);
    here.setOwner(1);
    japan.getEconomist().getHomeZones().clear();
    japan.removeZone(japan.getMainZoneId());
    ASSERT_EQ(-1, japan.getMainBaseId());
    here.getBuilder().requestDevice("Artillery");
    EXPECT_EQ(0u, japan.getEconomist().getProduction().getOrderCount());
    // Looks through the bases of the manager, so an order placed at a wrong base would be noticed
    // too.
    for (const auto& [id, base] : world.manager->getBases())
        EXPECT_TRUE(base->getCargoManager().getAllOrders().empty());
}
