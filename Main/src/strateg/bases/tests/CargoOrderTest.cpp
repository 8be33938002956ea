#include "CargoOrder.h"

#include <gtest/gtest.h>

TEST(CargoOrder, aNewOrderWaitsAndEachStatusHasItsText)
{
    const CargoOrder made(3, 1, "Resources", "Iron", 12.5f, 0);
    EXPECT_EQ(CargoOrder::WAITING, made.Status);
    EXPECT_EQ(3, made.DestBaseId);
    EXPECT_EQ(1, made.SrcBaseId);
    struct Case
    {
        const char* type;
        std::int32_t status;
        const char* key;
    };
    const Case cases[] = {
        {"Resources", 0, "IDS_Action_Waiting"},  {"Resources", 1, "IDS_Loading"},
        {"Resources", 2, "IDS_Unloading"},       {"Resources", 3, "IDS_NotDefined"},
        {"Resources", 4, "IDS_NoDestCapacity"},  {"Men", 4, "IDS_NoDestCapacityForMen"},
        {"Men", 0, "IDS_Action_Waiting"},        {"Ammos", 9, "IDS_NotDefined"},
    };
    for (const Case& c : cases)
    {
        CargoOrder order(3, 1, c.type, "Seamen", 10.0f, 0);
        order.Status = c.status;
        EXPECT_EQ(c.key, order.getStatusKey()) << c.type << " " << c.status;
    }
}
