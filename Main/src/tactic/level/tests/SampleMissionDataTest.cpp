// The sample data's mission, its texts and the default battle: what the
// mission loader and the battle set-up will read from them.

#include "TLBattleInfo.h"
#include "TLMissionInfo.h"

#include "Log.h"
#include "QMCC.h"
#include "StringTable.h"
#include "TextTable.h"
#include "XmlValues.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// Ends in a slash, so a mission's file name is appended as it is: "sample_mission.mis" for the
// record, the mission name plus ".lua" for its script.
const std::string MISSIONS = QM_DATA_DIR "/arch0000/missions/";

// Collects every logged line for as long as it lives. The destructor installs null, not the sink
// that was there before, so two of these must not overlap.
class LogLines : public LogSink
{
public:
    LogLines() { setLogSink(this); }
    // The body runs before `lines` is destroyed, so the log lets go of the sink while the vector
    // still exists.
    ~LogLines() override { setLogSink(nullptr); }
    void write(const std::string& line, int) override { lines.push_back(line); }
    std::vector<std::string> lines;
};
}

TEST(SampleMissionData, textTablesReadWithoutComplaint)
{
    // A record left open swallows the next one's marker and is logged at
    // every start of the game.
    for (const char* table : {"/arch0000/gui/MissionsText.tt", "/arch0000/gui/StrategLevel.tt"})
    {
        SCOPED_TRACE(table);
        // Declared before the table, because the lines of interest are logged while the table's
        // constructor reads the file. A new one for each table keeps their complaints apart.
        LogLines log;
        TextTable texts(std::string(QM_DATA_DIR) + table, false);
        // The streamed part is evaluated only when the expectation fails, so front() is never
        // called on an empty vector.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

// The overview's pointer and the statistics name a building by its kind's
// line in the campaign's text table; the campaign's building hint shows the
// kind's block text.
TEST(SampleMissionData, everyBuildingKindOfTheGameParametersHasItsNameAndDescription)
{
    const ObjectAttributeRef params(loadTree(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    const ObjectAttributeRef buildings = getChildObject(params, "Buildings", false);
    ASSERT_TRUE(buildings);
    // With no building kinds the loop below would check nothing and the test would pass.
    ASSERT_NE(buildings->childrenBegin(), buildings->childrenEnd());
    const TextTable texts(QM_DATA_DIR "/arch0000/gui/StrategLevel.tt", false);
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
    {
        // A child named Dock would be looked up as Building_Dock, once as a line and once as a
        // block of text; both must be present under the same key.
        const std::string key = "Building_" + it->first;
        EXPECT_FALSE(texts.getString(key).empty()) << key;
        EXPECT_FALSE(texts.getText(key).empty()) << key;
    }
}

TEST(SampleMissionData, missionNamesItsMapScriptAndTexts)
{
    TLMissionInfo info;
    info.loadFromFile(MISSIONS + "sample_mission.mis");
    // The loader runs "res://" + the mission name + ".lua".
    EXPECT_EQ("sample_mission", info.missionName);
    // A stream on a file that cannot be opened is not good(), so this checks that the script
    // exists without reading it.
    EXPECT_TRUE(std::ifstream(MISSIONS + info.missionName + ".lua").good());
    EXPECT_EQ("sample_isle", info.mapName);
    EXPECT_EQ(1, info.nation);
    TextTable texts(QM_DATA_DIR "/arch0000/gui/MissionsText.tt", false);
    // The task is looked up as block text only, the end and win keys as lines only, and the begin
    // key as both, so it needs two entries in the table.
    EXPECT_FALSE(texts.getText(info.task).empty());
    EXPECT_FALSE(texts.getString(info.beginKey).empty());
    EXPECT_FALSE(texts.getText(info.beginKey).empty());
    EXPECT_FALSE(texts.getString(info.endKey).empty());
    EXPECT_FALSE(texts.getString(info.winKey).empty());
}

TEST(SampleMissionData, unitsAreTheCruiserAtSeaAndTheFighterAboveIt)
{
    // The document owns the parsed nodes and must outlive `root`, `units` and every element
    // reached from them.
    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(MISSIONS + "sample_mission.mis", document);
    ASSERT_NE(nullptr, root);
    TiXmlElement* units = findXmlChildElement(root, "Units");
    ASSERT_NE(nullptr, units);
    std::vector<std::string> names;
    for (TiXmlElement* unit = units->FirstChildElement(); unit != nullptr; unit = unit->NextSiblingElement())
    {
        const std::string name = readXmlChildString(unit, "Name", "");
        names.push_back(name);
        // The zero default makes a missing position fail: its length 0 is not above 0.36 * 8000 =
        // 2880. The length takes in the height too, so the fighter's 300 counts towards it.
        const Ogre::Vector3 position = xmlReadVector3(unit, "Position", Ogre::Vector3::ZERO);
        // The island reaches 0.36 of the 8000-unit map from its centre.
        EXPECT_GT(position.length(), 0.36f * 8000.0f) << name;
        const std::string templateName = readXmlChildString(unit, "Template", "");
        // Any unit not called Fighter1 is held to the cruiser's values here and below; the list of
        // names after the loop rules out further units.
        EXPECT_EQ(name == "Fighter1" ? "Airplanes.SampleFighter.Prototype" : "Ships.SampleCruiser.Prototype",
                  templateName);
        EXPECT_EQ(name == "Fighter1" ? 300.0f : 0.0f, position.y) << name;
        // The default -1 is neither player's number, so a unit without a PlayerID fails.
        EXPECT_EQ(name == "Fighter1" ? 1 : 0, readXmlChildInt(unit, "PlayerID", -1)) << name;
        // Ogre's constructor takes w first. Four missing parts give a quaternion of norm 0, which
        // the check for a unit rotation refuses.
        const Ogre::Quaternion orientation(static_cast<float>(readXmlChildFloat(unit, "OrientationW", 0.0)),
                                           static_cast<float>(readXmlChildFloat(unit, "OrientationX", 0.0)),
                                           static_cast<float>(readXmlChildFloat(unit, "OrientationY", 0.0)),
                                           static_cast<float>(readXmlChildFloat(unit, "OrientationZ", 0.0)));
        EXPECT_NEAR(1.0f, orientation.Norm(), 1e-5f) << name;
    }
    // Compares number and order as well as names, and fails for an empty Units element, for which
    // the loop would have checked nothing.
    EXPECT_EQ((std::vector<std::string>{"Cruiser1", "Fighter1"}), names);
}

TEST(SampleMissionData, loadingTextsAreInTheGuiTable)
{
    StringTable table;
    ASSERT_TRUE(table.readFile(QM_DATA_DIR "/arch0000/gui/GUI.st", false));
    for (const char* key : {"InfoLoadMission", "InfoLoadUnits", "InfoLoadTerrain", "Description"})
    {
        SCOPED_TRACE(key);
        EXPECT_TRUE(table.has(key));
        EXPECT_FALSE(table.get(std::string(key)).empty());
    }
}

TEST(SampleMissionData, defaultBattleIsTheIslandWithoutForces)
{
    const ObjectAttributeRef tree(loadTree(QM_DATA_DIR "/modules/tl/battleInfo.xml"));
    ASSERT_TRUE(tree);
    TLBattleInfo info;
    info.readBattleInfo(tree);
    EXPECT_EQ(0, info.myPlayer);
    EXPECT_EQ(2, info.playersCount);
    // Goes with the absence of a BasePlayer entry checked below: without one, the reader must
    // leave -1.
    EXPECT_EQ(-1, info.basePlayer);
    const ObjectAttributeRef common = getChildObject(tree, "CommonInfo", false);
    ASSERT_TRUE(common);
    EXPECT_EQ("sample_isle", common->getChild("Map")->toString());
    EXPECT_FALSE(common->getChild("BasePlayer"));
    for (const char* forces : {"Formations", "Scouts", "UnformedUnits"})
        EXPECT_FALSE(tree->getChild(forces)) << forces;
}

TEST(SampleMissionData, cooperativeMissionPutsTheHumansOnSideZeroAgainstTheComputer)
{
    TLMissionInfo info;
    info.loadFromFile(MISSIONS + "sample_coop.mis");
    EXPECT_EQ("sample_coop", info.missionName);
    EXPECT_EQ("sample_isle", info.mapName);
    // Nation 0 in a cooperative game is played as nation 2.
    EXPECT_EQ(0, info.nation);
    EXPECT_TRUE(std::ifstream(MISSIONS + info.missionName + ".lua").good());
    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(MISSIONS + "sample_coop.mis", document);
    ASSERT_NE(nullptr, root);
    TiXmlElement* units = findXmlChildElement(root, "Units");
    ASSERT_NE(nullptr, units);
    std::vector<int> players;
    for (TiXmlElement* unit = units->FirstChildElement(); unit != nullptr; unit = unit->NextSiblingElement())
        players.push_back(readXmlChildInt(unit, "PlayerID", -1));
    // In file order: two units for player 0, then one for player 1. A unit without a PlayerID
    // would show up as -1.
    EXPECT_EQ((std::vector<int>{0, 0, 1}), players);
}

TEST(SampleMissionData, cooperativeBattleIsTheSampleBattleForHumansAgainstTheComputer)
{
    TLMissionInfo single;
    single.loadFromFile(MISSIONS + "sample_battle.mis");
    TLMissionInfo info;
    info.loadFromFile(MISSIONS + "sample_battle_coop.mis");
    EXPECT_EQ("sample_battle_coop", info.missionName);
    EXPECT_EQ("Cooperative", info.missionType);
    EXPECT_EQ(0, info.nation);
    EXPECT_GE(info.maxPlayersCount, 3);
    EXPECT_TRUE(std::ifstream(MISSIONS + info.missionName + ".lua").good());
    // For this mission the function must be sample_battle_coop_check.
    EXPECT_EQ(info.luaFunction, info.missionName + "_check");
    // Gathers the fields both missions must share, so that one comparison covers the map and all
    // text keys and a failure prints both lists.
    const auto texts = [](const TLMissionInfo& record) {
        return std::vector<std::string>{record.mapName, record.task, record.beginKey, record.endKey, record.winKey};
    };
    EXPECT_EQ(texts(single), texts(info));
    // The same forces: every unit element reads the same in both files.
    TiXmlDocument singleDocument;
    // A second document, since both trees must be alive at once for the comparison.
    TiXmlDocument document;
    TiXmlElement* singleUnits = findXmlChildElement(loadXmlDocument(MISSIONS + "sample_battle.mis", singleDocument),
                                                    "Units");
    TiXmlElement* units = findXmlChildElement(loadXmlDocument(MISSIONS + "sample_battle_coop.mis", document), "Units");
    ASSERT_NE(nullptr, singleUnits);
    ASSERT_NE(nullptr, units);
    // A printer gathers the text of what it visits, so each tree gets its own.
    TiXmlPrinter singlePrinter;
    TiXmlPrinter printer;
    singleUnits->Accept(&singlePrinter);
    units->Accept(&printer);
    // Compares the characters, not the pointers. The order of units and of their child elements
    // counts, so the same forces listed differently would fail.
    EXPECT_STREQ(singlePrinter.CStr(), printer.CStr());
    // Two empty Units elements would also print alike, so at least one unit is required.
    EXPECT_NE(nullptr, units->FirstChildElement());
}
