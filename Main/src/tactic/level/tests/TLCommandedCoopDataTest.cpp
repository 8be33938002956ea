// The commanded battle's cooperative form: a mission the network game loads
// for every human player of side 0, holding the forces of the battle the
// planner hands over, each on its own side, afloat or in the air where the
// lock-step run's orders find them.

#include "TLMissionInfo.h"

#include "Attribute.h"
#include "QMCC.h"
#include "TextTable.h"
#include "XmlValues.h"

#include <OgreVector.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace
{
const std::string COOP_COMMANDED_MISSIONS = QM_DATA_DIR "/arch0000/missions/";
const char* const COOP_COMMANDED_BATTLE = QM_DATA_DIR "/modules/tl/sampleCommandedBattle.xml";

// A unit record: its modification (or template) and its side.
using CoopCommandedRecord = std::pair<std::string, int>;

// Every unit record under the object, however deeply its formations nest.
void collectCoopCommandedRecords(const ObjectAttributeRef& object, std::map<std::string, CoopCommandedRecord>& out)
{
    for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
    {
        const ObjectAttributeRef child = getChildObject(object, it->first, false);
        if (!child)
            continue;
        const AttributeRef modification = child->getChild("Modification");
        const AttributeRef player = child->getChild("PlayerId");
        if (modification && player)
            out[it->first] = {modification->toString(), std::stoi(player->toString())};
        else
            collectCoopCommandedRecords(child, out);
    }
}

struct CoopCommandedUnit
{
    CoopCommandedRecord record;
    Ogre::Vector3 position;
};
}

TEST(CommandedCoopData, theMissionIsACooperativeGameOnTheIslandWithItsScriptAndTexts)
{
    TLMissionInfo info;
    info.loadFromFile(COOP_COMMANDED_MISSIONS + "sample_commanded_coop.mis");
    EXPECT_EQ("sample_commanded_coop", info.missionName);
    EXPECT_EQ("Cooperative", info.missionType);
    EXPECT_EQ("sample_isle", info.mapName);
    // Side 0 is the humans' side.
    EXPECT_EQ(0, info.nation);
    std::ifstream script(COOP_COMMANDED_MISSIONS + info.missionName + ".lua");
    const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("function " + info.luaFunction + " ()")) << info.luaFunction;
    const TextTable texts(QM_DATA_DIR "/arch0000/gui/MissionsText.tt", false);
    // The briefing reads the task's text and the beginning's caption and
    // text; the end boxes whichever the key holds.
    EXPECT_FALSE(texts.getText(info.task).empty()) << info.task;
    EXPECT_FALSE(texts.getString(info.beginKey).empty() || texts.getText(info.beginKey).empty()) << info.beginKey;
    for (const std::string* key : {&info.endKey, &info.winKey})
        EXPECT_FALSE(texts.getString(*key).empty() && texts.getText(*key).empty()) << *key;
}

TEST(CommandedCoopData, everyUnitIsARecordOfTheHandedOverBattleOnItsOwnSide)
{
    std::map<std::string, CoopCommandedRecord> records;
    const ObjectAttributeRef battle(QMCC::restoreObject(COOP_COMMANDED_BATTLE));
    ASSERT_TRUE(battle);
    collectCoopCommandedRecords(battle, records);
    ASSERT_FALSE(records.empty());

    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(COOP_COMMANDED_MISSIONS + "sample_commanded_coop.mis", document);
    ASSERT_NE(nullptr, root);
    TiXmlElement* list = findXmlChildElement(root, "Units");
    ASSERT_NE(nullptr, list);
    std::map<std::string, CoopCommandedUnit> units;
    for (TiXmlElement* unit = list->FirstChildElement(); unit != nullptr; unit = unit->NextSiblingElement())
    {
        const std::string name = readXmlChildString(unit, "Name", "");
        EXPECT_EQ(0u, units.count(name)) << name << " twice";
        units[name] = {{readXmlChildString(unit, "Template", ""), readXmlChildInt(unit, "PlayerID", -1)},
                       xmlReadVector3(unit, "Position", Ogre::Vector3::ZERO)};
    }
    for (const auto& [name, unit] : units)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, records.count(name)) << "no record of the handed-over battle";
        EXPECT_EQ(records[name], unit.record);
        // Ships afloat off the island (it reaches 0.36 of the 8000-unit map
        // from its centre); aircraft in the air.
        if (unit.record.first.rfind("Ships.", 0) == 0)
        {
            EXPECT_GT(Ogre::Vector2(unit.position.x, unit.position.z).length(), 0.36f * 8000.0f) << unit.position;
        }
        else
        {
            EXPECT_GT(unit.position.y, 100.0f) << unit.position;
        }
    }
    // What the lock-step run's orders select and attack.
    for (const char* needed : {"Cruiser1", "Destroyer1", "TorpedoBomber1", "Rockets1", "Guided1", "EnemyDestroyer1",
                               "EnemyCruiser1"})
        EXPECT_EQ(1u, units.count(needed)) << needed;
}
