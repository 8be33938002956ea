/*
 * Checks which text a unit shows for itself, and how its status key and its number within a
 * player's fleet change. The tests build a SLCrewTestWorld, make units in it by a dotted path such
 * as "Ships.Boat", call the setters and compare what the getters give. Names are looked up in the
 * host's texts map, so a test fills that map before it asks for a name. Wide strings pass through
 * utf8() to be compared with plain literals.
 */
#include "GuiTextLocalizer.h"
#include "SLUnit.h"
#include "SLUnitCrewTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::string utf8(const StringW& text)
{
    return utf16ToUtf8(text);
}
}

// The rows fix an order of precedence: a user name beats the name id, the number and even debug
// mode, while a name id gives the ship's name with the design in brackets and drops the number 3.
// Without either, the design's name is followed by the number, or by the unit's id in debug mode.
TEST(SLUnitNames, DisplayNameTable)
{
    struct Case
    {
        const char* name;
        const char* modification;
        const char* userName;
        const char* nameId;
        std::int32_t number;
        bool debug;
        std::string expected;
    };
    // The word for the year comes from the localizer itself, so the expected texts hold in
    // whatever language is loaded.
    const std::string year = utf8(getGuiText("BP_YEAR"));
    const Case cases[] = {
        {"user name wins", "Mod43", "Grey Ghost", "IDS_Ship_Reno", 3, true, "Grey Ghost"},
        {"dated design 1943", "Mod43", "", "", 3, false, "Patrol boat (1943 " + year + ") 3"},
        {"dated design 1945", "Mod45", "", "", 3, false, "Patrol boat (1945 " + year + ") 3"},
        {"other dated suffix", "ModOld", "", "", 3, false, "Patrol boat 3"},
        {"player's name as is", "Mine", "", "", 3, false, "Dash 3"},
        {"prototype", "Prototype", "", "", 3, false, "Patrol boat 3"},
        {"ship name", "Prototype", "", "IDS_Ship_Reno", 3, false, "Reno (Patrol boat)"},
        {"debug shows the id", "Prototype", "", "", 3, true, "Patrol boat <id>"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps texts, the debug flag and unit ids from leaking into the
        // next one.
        SLCrewTestWorld world;
        world.host.texts = {{"Boat", "Patrol boat"}, {"IDS_Ship_Reno", "Reno"}};
        world.host.debug = c.debug;
        SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::NO_OWNER, c.modification);
        boat.setUserName(utf8ToUtf16(c.userName));
        boat.setNameId(c.nameId);
        boat.setNumber(c.number);
        std::string expected = c.expected;
        // The id is known only once the unit is made, so the table carries the four-character mark
        // "<id>" and the real number replaces it here.
        const std::size_t id = expected.find("<id>");
        if (id != std::string::npos)
            expected.replace(id, 4, std::to_string(boat.getId()));
        EXPECT_EQ(utf8(boat.getDisplayName()), expected);
    }
}

TEST(SLUnitNames, ModificationNameAndTitleWithoutAModification)
{
    SLCrewTestWorld world;
    world.host.texts = {{"Boat", "Patrol boat"}};
    SLUnit& boat = world.make("Ships.Boat");
    EXPECT_EQ(boat.getModificationName(), "Prototype");
    // Reading from a null reference leaves the unit without a modification. The name, the title
    // and the display name then all give the same fixed marker, whereas the free function
    // makeModificationTitle falls back to the text of the type name it is handed.
    boat.readTypeParams(ObjectAttributeRef());
    EXPECT_EQ(boat.getModificationName(), "Invalid_modification");
    EXPECT_EQ(utf8(boat.getModificationTitle()), "Invalid_modification");
    EXPECT_EQ(utf8(boat.getDisplayName()), "Invalid_modification");
    EXPECT_EQ(utf8(makeModificationTitle(ObjectAttributeRef(), "Boat")), "Patrol boat");
}

TEST(SLUnitNames, FullNameStartsWithTheTypeName)
{
    SLCrewTestWorld world;
    world.host.texts = {{"Boat", "Patrol boat"}, {"Cruiser", "Cruiser class"}};
    SLUnit& boat = world.make("Ships.Boat");
    boat.setNumber(2);
    // "Cruiser class" is the text found under "Cruiser", put before the display name "Patrol boat
    // 2".
    EXPECT_EQ(utf8(boat.getFullName()), "Cruiser class Patrol boat 2");
}

TEST(SLUnitNames, AirgroupTemplateOnlyForShipsWithoutAirgroup)
{
    SLCrewTestWorld world;
    EXPECT_EQ(world.make("Ships.Carrier").getAirgroupTemplate(), "SampleAirGroup");
    EXPECT_EQ(world.make("Ships.Boat").getAirgroupTemplate(), "");
    EXPECT_EQ(world.make("Airplanes.Plane").getAirgroupTemplate(), "");
}

// The steps run on one unit and each depends on the status left by the step before, so they can't
// be reordered. Loading after unloading, or the reverse, merges into the combined key, which then
// absorbs further loading and unloading. Repeating the same key doesn't merge, and IDS_FT_None or
// an unrelated key such as "Rest" replaces whatever was there.
TEST(SLUnitNames, StatusSequence)
{
    struct Step
    {
        const char* key;
        const char* status;
    };
    const Step steps[] = {{"IDS_FT_Loading", "IDS_FT_Loading"},
                          {"IDS_FT_Unloading", "IDS_Status_Loading_Unloading"},
                          {"IDS_FT_Loading", "IDS_Status_Loading_Unloading"},
                          {"IDS_FT_Unloading", "IDS_Status_Loading_Unloading"},
                          {"IDS_FT_None", "IDS_FT_None"},
                          {"IDS_FT_Unloading", "IDS_FT_Unloading"},
                          {"IDS_FT_Unloading", "IDS_FT_Unloading"},
                          {"IDS_FT_Loading", "IDS_Status_Loading_Unloading"},
                          {"Rest", "Rest"},
                          {"", "IDS_FT_None"}};
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat");
    EXPECT_EQ(boat.getStatusKey(), "IDS_FT_None");
    int index = 0;
    for (const Step& step : steps)
    {
        boat.setStatus(step.key);
        EXPECT_EQ(boat.getStatusKey(), step.status) << "step " << index++;
    }
}

// Only the two plain keys count: the combined key, set directly, does not make the unit report
// that it is loading.
TEST(SLUnitNames, LoadingCargoMeansLoadingOrUnloading)
{
    struct Case
    {
        const char* status;
        bool loading;
    };
    for (const Case& c : {Case{"IDS_FT_Loading", true}, Case{"IDS_FT_Unloading", true},
                          Case{"IDS_Status_Loading_Unloading", false}, Case{"Rest", false}})
    {
        SLCrewTestWorld world;
        SLUnit& boat = world.make("Ships.Boat");
        boat.setStatus(c.status);
        EXPECT_EQ(boat.isLoadingCargo(), c.loading) << c.status;
    }
}

TEST(SLUnitNames, SetPlayerIdNumbersOnce)
{
    SLCrewTestWorld world;
    SLUnit& first = world.make("Ships.Boat");
    SLUnit& second = world.make("Ships.Boat");
    SLUnit& nobody = world.make("Ships.Boat");
    first.setPlayerId(SLCrewTestWorld::USA);
    second.setPlayerId(SLCrewTestWorld::USA);
    EXPECT_EQ(first.getPlayerId(), SLCrewTestWorld::USA);
    EXPECT_EQ(first.getNumber(), 1);
    EXPECT_EQ(second.getNumber(), 2);
    // Moving to another player changes the owner but keeps the number 1, and assigning NO_PLAYER
    // below leaves a new unit at -1.
    first.setPlayerId(SLCrewTestWorld::JAPAN);
    EXPECT_EQ(first.getPlayerId(), SLCrewTestWorld::JAPAN);
    EXPECT_EQ(first.getNumber(), 1) << "a number is given once";
    nobody.setPlayerId(SLObject::NO_PLAYER);
    EXPECT_EQ(nobody.getPlayerId(), SLObject::NO_PLAYER);
    EXPECT_EQ(nobody.getNumber(), -1);
}
