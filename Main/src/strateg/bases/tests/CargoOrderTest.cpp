#include "CargoOrder.h"

#include "ScriptTestSupport.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Reads the whole file unchanged, binary mode keeping line ends as stored. A file that cannot be
// opened gives an empty string, so a wrong path shows up later as missing texts.
std::string readCargoSample(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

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
    // Status 4 is the number here whose key depends on the cargo type: Men have a text of their
    // own, Resources take the general one. Both 3 and the out-of-range 9 answer IDS_NotDefined.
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

TEST(CargoOrder, theShippedTablesHoldTheCargoTexts)
{
    ScriptTestEnvironment env;
    env.provider.resources["StrategLevel.st"] = readCargoSample(QM_DATA_DIR "/arch0000/gui/StrategLevel.st");
    env.provider.resources["StrategLevel_Spec.st"] = readCargoSample(QM_DATA_DIR "/arch0000/gui/StrategLevel_Spec.st");
    const StringTable names("res://StrategLevel.st", false);
    const StringTable templates("res://StrategLevel_Spec.st", false);
    for (const char* key : {"IDS_Action_Waiting", "IDS_Loading", "IDS_Unloading", "IDS_NotDefined",
                            "IDS_NoDestCapacityForMen", "IDS_NoDestCapacity"})
        EXPECT_FALSE(names.get(key).empty()) << key;
    // The base's name, then the formation's name or the aircraft lost.
    for (const char* key : {"IDS_MSG_ArrivedOnBase", "IDS_MSG_OnDeadlyLandingOnBase"})
    {
        EXPECT_NE(StringW::npos, templates.get(key).find(u"%name%")) << key;
        EXPECT_NE(StringW::npos, templates.get(key).find(u"%par2%")) << key;
    }
}
