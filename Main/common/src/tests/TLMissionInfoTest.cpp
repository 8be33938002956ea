/*
 * Checks the two ways the mission record is filled: from the section of a save and from a mission
 * file. The save tests bind the fields to a tree, change or detach it, and load it into another
 * record. The file tests write small XML texts into a scratch folder and load them over a record
 * that is already filled, so that a value surviving from the mission before would show.
 */
#include "TLMissionInfo.h"

#include "QMCC.h"
#include "ScratchFolder.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The names of the section's children. The length of this list is the child count the tests
// expect, so a field added to the record's serialization has to be added here, and to the integer
// list below if it is a number.
const char* const FIELDS[] = {"MissionName", "MapName", "LuaFunction", "FileName", "Task", "Nation", "BeginKey",
                              "EndKey", "WinKey", "MissionType", "MaxPlayersCount", "BasePlayer", "TextureName"};
const char* const INTEGER_FIELDS[] = {"Nation", "MaxPlayersCount", "BasePlayer"};

bool isIntegerField(const std::string& name)
{
    for (const char* integer : INTEGER_FIELDS)
        if (name == integer)
            return true;
    return false;
}

std::string writeFile(const ScratchFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = (folder.path() / name).string();
    std::ofstream(path) << text;
    return path;
}

// Every field differs from its default, for instance 4 players against 2 and base player 1 against
// -1, so a reset can be told from a value left over.
TLMissionInfo filled()
{
    TLMissionInfo info;
    info.missionName = "m";
    info.mapName = "map";
    info.luaFunction = "f";
    info.fileName = "file";
    info.task = "t";
    info.nation = 1;
    info.beginKey = "b";
    info.endKey = "e";
    info.winKey = "w";
    info.missionType = "Training";
    info.maxPlayersCount = 4;
    info.basePlayer = 1;
    info.textureName = "pic.dds";
    return info;
}
} // namespace

TEST(TLMissionInfo, serializingIntoAnEmptySectionCreatesEveryChildBoundToTheFields)
{
    // Declared before the section and therefore destroyed after it, as the children are bound to
    // this record's fields.
    TLMissionInfo info = filled();
    ObjectAttributeRef section = makeObjectAttribute("InfoMission");
    ASSERT_TRUE(info.serialize(section, false));
    EXPECT_EQ(std::size(FIELDS), section->childCount());
    for (const char* name : FIELDS)
    {
        SCOPED_TRACE(name);
        const AttributeRef& child = section->getChild(name);
        ASSERT_TRUE(child);
        EXPECT_EQ(isIntegerField(name) ? ATTR_INTEGER : ATTR_STRING, child->typeCode());
    }
    // Bound, not copied: the tree writes what the record holds now.
    info.mapName = "later";
    info.maxPlayersCount = 8;
    EXPECT_EQ("later", section->getChild("MapName")->toString());
    EXPECT_EQ("8", section->getChild("MaxPlayersCount")->toString());
    EXPECT_EQ("pic.dds", section->getChild("TextureName")->toString());
}

TEST(TLMissionInfo, loadingCopiesPresentChildrenAndCreatesMissingOnesEmpty)
{
    ObjectAttributeRef section = makeObjectAttribute("InfoMission");
    writeChildValue<StringAttribute>(section, "MissionName", "saved");
    writeChildValue<IntegerAttribute>(section, "BasePlayer", 1);
    writeChildValue<IntegerAttribute>(section, "Task", 3);   // wrong type: replaced by an empty text
    TLMissionInfo info = filled();
    ASSERT_TRUE(info.serialize(section, true));
    // The "Task" of the wrong type is replaced and not joined by a second child, so the count
    // stays that of the field list.
    EXPECT_EQ(std::size(FIELDS), section->childCount());
    EXPECT_EQ("saved", info.missionName);
    EXPECT_EQ(1, info.basePlayer);
    EXPECT_EQ("", info.mapName);
    EXPECT_EQ("", info.task);
    EXPECT_EQ("", info.textureName);
    // Numbers absent from a section load as 0 and not as the record's defaults: the player count
    // becomes 0 here, while a mission file without one leaves 2.
    EXPECT_EQ(0, info.nation);
    EXPECT_EQ(0, info.maxPlayersCount);
}

TEST(TLMissionInfo, aSavedRecordLoadsBackWhole)
{
    TLMissionInfo saved = filled();
    ObjectAttributeRef section = makeObjectAttribute("InfoMission");
    saved.serialize(section, false);
    // Cuts the children loose from `saved` but leaves their values in the tree, so the second
    // record is filled from the tree and not through the first record's fields.
    detachTree(section);
    TLMissionInfo loaded;
    loaded.serialize(section, true);
    EXPECT_EQ(saved.missionName, loaded.missionName);
    EXPECT_EQ(saved.luaFunction, loaded.luaFunction);
    EXPECT_EQ(saved.fileName, loaded.fileName);
    EXPECT_EQ(saved.winKey, loaded.winKey);
    EXPECT_EQ(saved.missionType, loaded.missionType);
    EXPECT_EQ(saved.nation, loaded.nation);
    EXPECT_EQ(saved.maxPlayersCount, loaded.maxPlayersCount);
    EXPECT_EQ(saved.basePlayer, loaded.basePlayer);
    EXPECT_EQ(saved.textureName, loaded.textureName);
}

TEST(TLMissionInfo, loadFromFileReadsMissionInfoWithDefaults)
{
    const ScratchFolder folder;
    // The file names several elements differently from the save's section: LuaFunctionName,
    // MissionTask and BeginMissionKey here are LuaFunction, Task and BeginKey there. The two sets
    // of names can't be swapped.
    const std::string path = writeFile(folder, "tl_mission_info_full.mis",
        "<All><MissionInfo>"
        "<MissionName value=\"coral\"/><MapName value=\"reef\"/><LuaFunctionName value=\"coral_check\"/>"
        "<Nation value=\"1\"/><MissionTask value=\"TASK\"/><BeginMissionKey value=\"BEGIN\"/>"
        "<EndMissionKey value=\"END\"/><WinMissionKey value=\"WIN\"/>"
        "</MissionInfo></All>");
    TLMissionInfo info = filled();
    info.loadFromFile(path);
    EXPECT_EQ("coral", info.missionName);
    EXPECT_EQ("reef", info.mapName);
    EXPECT_EQ("coral_check", info.luaFunction);
    EXPECT_EQ(1, info.nation);
    EXPECT_EQ("TASK", info.task);
    EXPECT_EQ("BEGIN", info.beginKey);
    EXPECT_EQ("END", info.endKey);
    EXPECT_EQ("WIN", info.winKey);
    // The file gives no player count, type or picture. The filled record held 4, "Training" and
    // "pic.dds", so the values expected here are the loader's own defaults.
    EXPECT_EQ(2, info.maxPlayersCount);
    EXPECT_EQ("Historical", info.missionType);
    EXPECT_EQ("luzon.dds", info.textureName);
    EXPECT_EQ(path, info.fileName);
    // A mission file does not set the base player, so the cleared value of -1 remains and the
    // earlier 1 is gone.
    EXPECT_EQ(-1, info.basePlayer);
}

TEST(TLMissionInfo, anUnreadableFileLeavesTheClearedRecord)
{
    struct Case { const char* name; const char* text; };
    // Three ways to end without a mission: no file at all, where the text is null and nothing is
    // written; XML that breaks off; and sound XML without a "MissionInfo".
    const Case cases[] = {
        {"tl_mission_info_none.mis", nullptr},
        {"tl_mission_info_broken.mis", "<All><MissionInfo>"},
        {"tl_mission_info_noinfo.mis", "<All><Units/></All>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        std::string path = (folder.path() / c.name).string();
        if (c.text != nullptr)
            writeFile(folder, c.name, c.text);
        TLMissionInfo info = filled();
        info.loadFromFile(path);
        EXPECT_EQ("", info.missionName);
        EXPECT_EQ("", info.fileName);
        // The type stays empty and does not become "Historical", so that default is applied only
        // once the element has been found. The file name stays empty too, although a path was
        // given.
        EXPECT_EQ("", info.missionType);
        EXPECT_EQ(0, info.nation);
        EXPECT_EQ(2, info.maxPlayersCount);
        EXPECT_EQ(-1, info.basePlayer);
        EXPECT_EQ("pic.dds", info.textureName);   // the picture outlives a clear
    }
}

TEST(TLMissionInfo, hostileMissionFilesLoadSoundValuesOrNothing)
{
    std::string deep;
    // None of these elements is closed, so the text is malformed as well as deep, and the name
    // inside it must not be picked up.
    for (int i = 0; i < 5000; ++i)
        deep += "<MissionInfo>";
    struct Case
    {
        const char* what;
        std::string text;
        const char* missionName;
        int nation;
        int maxPlayers;
    };
    // Numbers beyond 32 bits stop at the nearest limit; the lowest is written as -2147483647 - 1
    // because 2147483648 does not fit an int. Text that is no number leaves the defaults, 0 for
    // the nation and 2 for the players. The name with quotes and dots comes back letter for letter
    // once &quot; is decoded.
    const Case cases[] = {
        {"truncated in a value", "<All><MissionInfo><MissionName value=\"cor", "", 0, 2},
        {"nested past any sense", "<All>" + deep + "<MissionName value=\"deep\"/>", "", 0, 2},
        {"numbers past the integer range",
         "<All><MissionInfo><MissionName value=\"m\"/><Nation value=\"99999999999\"/>"
         "<MaxPlayersCount value=\"-99999999999\"/></MissionInfo></All>",
         "m", 2147483647, -2147483647 - 1},
        {"words for numbers",
         "<All><MissionInfo><MissionName value=\"m\"/><Nation value=\"Japan\"/>"
         "<MaxPlayersCount value=\"\"/></MissionInfo></All>",
         "m", 0, 2},
        {"quotes, slashes and dots kept as text",
         "<All><MissionInfo><MissionName value=\"../../x&quot;);--\"/><MapName value=\"/etc/passwd\"/>"
         "</MissionInfo></All>",
         "../../x\");--", 0, 2},
        {"info as text", "<All><MissionInfo>coral</MissionInfo></All>", "", 0, 2},
    };
    const ScratchFolder folder;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows share one folder, so the running index gives each its own file.
        const std::string path = writeFile(folder, "tl_mission_hostile" + std::to_string(index++) + ".mis", c.text);
        TLMissionInfo info = filled();
        info.loadFromFile(path);
        // An empty name is the sign that nothing was loaded, which is what the rows with broken
        // XML or an element holding only text expect.
        EXPECT_EQ(c.missionName, info.missionName);
        EXPECT_EQ(c.nation, info.nation);
        EXPECT_EQ(c.maxPlayers, info.maxPlayersCount);
    }
}
