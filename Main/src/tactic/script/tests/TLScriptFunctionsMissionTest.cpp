/*
 * Runs the script functions that save, load, describe and show a mission, by feeding Lua text to
 * the fixture's interpreter and checking what comes out. Results are read from three places: the
 * .mis files, the overlay elements that play the editor's dialog, and the two fake hosts hooked
 * into the facade. File tests depend on the process's current folder, because the functions use
 * paths relative to it; the fixture moves into a scratch "bin" and back. Tests with several rows
 * share one fixture, so they reset the log, lists or flags before a row's call.
 */
#include "TLScriptFunctions.h"

#include "TLAirstripUnit.h"
#include "TLBattleFlowHost.h"
#include "TLMissionFileHost.h"
#include "TextConvert.h"
#include "TextTable.h"
#include "UnitScriptTestSupport.h"
#include "XmlValues.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/WideText.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <QMGuiCtrls/CComboBoxGuiElement.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The module as the mission functions see it, with its mission texts.
struct FakeMissionHost : TLMissionFileHost
{
    TextTable texts;
    StringW info;
    // Holds the text of the latest call without tabs or line break. A test presets it to tell
    // "never called" from "called with an empty text", which info alone could not show.
    StringW lastLine;
    StringW conditions = u"Weather: calm\n";
    std::string mapName = "sample_isle";
    // Paths in the order they were asked for, exactly as the script function built them, so
    // relative ones stay relative.
    std::vector<std::string> loaded;
    // Zero lets the information window appear; the test for showing it uses 1 as the case where
    // the window stays hidden.
    int mode = 0;

    bool loadMission(const std::string& path) override
    {
        loaded.push_back(path);
        // Success is fixed, so a false result in the script comes from the function itself, before
        // it reached the host.
        return true;
    }
    std::string getMapName() const override { return mapName; }
    const TextTable& getMissionTexts() const override { return texts; }
    void addToMissionInfo(const StringW& text, int tabs) override
    {
        // The cast needs a count that is not negative: -1 would become the largest size_t and the
        // string could not be built. The caller has to limit the count first, which the rows with
        // -3 and 1e9 check.
        info += StringW(static_cast<std::size_t>(tabs), u'\t') + text + u"\n";
        lastLine = text;
    }
    StringW getMissionInfoText() const override { return info; }
    StringW getBattleConditionsText() const override { return conditions; }
    int getMode() const override { return mode; }
};

// A single-play battle that records the pause it is given.
struct PauseRecordingBattle : TLBattleFlowHost
{
    // Serves as both input and output: a test presets it, isPaused reports it and sendSetPause
    // overwrites it at once, so the value after a call is the last pause sent.
    bool paused = false;
    bool network = false;
    bool isPaused() const override { return paused; }
    void pauseParticles(bool) override {}
    bool hasNetClient() const override { return network; }
    bool isAnyDeployMode() const override { return false; }
    void sendSetPause(bool pause) override { paused = pause; }
    void sendSetGameSpeed(float) override {}
    float getGameSpeed() const override { return 1.0f; }
    std::string getActiveCameraControllerName() const override { return "none"; }
    int getMyPlayerNum() const override { return 0; }
    int getPlayerCount() const override { return 1; }
    void setDebugControlUnits(bool) override {}
    bool getDebugControlUnits() const override { return false; }
    void restartBattle() override {}
    void selectByRect(const OgreExt::ScreenRect&, std::uint32_t, bool) override {}
    void unselectAll(int) override {}
    bool isInterfaceDisabledByScript() const override { return false; }
    void setInterfaceDisabled(bool) override {}
};

// The data starts with a UTF-8 byte order mark and a comment line. The "_begin" records carry a
// title line between key and text, the others go from the key straight to their markers.
// "_beginshort" has a title but no briefing, and IDS_EMPTY has no text at all. The semicolon also
// ends the last hex escape; a hex digit in its place would be read as part of it.
const char* const MISSION_TEXTS = "\xEF\xBB\xBF; texts\n"
                                  "##NEW_REC##\n_beginsample_editor\nEditor sample\nThe briefing.\n##TEXT_END##\n"
                                  "##NEW_REC##\n_beginshort\nShort one\n##TEXT_END##\n"
                                  "##NEW_REC##\n_endsample_editor\n##TEXT_BEGIN##\nLost.\n##TEXT_END##\n"
                                  "##NEW_REC##\n_winsample_editor\n##TEXT_BEGIN##\nWon.\n##TEXT_END##\n"
                                  "##NEW_REC##\n_tasksample_editor_checkUSA\n##TEXT_BEGIN##\nKeep them.\n##TEXT_END##\n"
                                  "##NEW_REC##\nIDS_SAMPLE_MISSION_TASK\n##TEXT_BEGIN##\nEscort.\n##TEXT_END##\n"
                                  "##NEW_REC##\nIDS_EMPTY\n##TEXT_END##\n";

// Hand-made units and the editor's dialog made in code, with the files
// written under a scratch folder standing for the game's: the process works
// in its "bin", so the templates folder is its "data/templates".
class TLScriptFunctionsMissionTest : public UnitScriptFixture
{
protected:
    TLScriptFunctionsMissionTest()
    {
        // Registers the ListBox and ComboBox element types, so it has to come before combo() asks
        // the overlay manager to create one.
        QM::QuillmarGuiPlugin().initialise();
        mission.texts.parseData(utf8ToUtf16(MISSION_TEXTS));
        // The facade gets the addresses of both hosts, which is why they are members of the
        // fixture and not locals.
        facade->setMissionFileHost(&mission);
        facade->setBattleFlowHost(&battle);
        // The folder must exist before the process can move into it; current_path throws
        // otherwise. The old folder is stored in between, while it is still the current one.
        fs::create_directories(level.env.folder / "bin");
        previousFolder = fs::current_path();
        fs::current_path(level.env.folder / "bin");
        // Just a path at this point. The folder is not created here, so a test can check whether a
        // save made it.
        templates = level.env.folder / "data" / "templates";
    }
    ~TLScriptFunctionsMissionTest() override
    {
        // The current folder belongs to the whole process, so leaving it changed would shift the
        // relative paths of later tests.
        fs::current_path(previousFolder);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements();
        Ogre::OverlayManager::getSingleton().destroyAll();
    }

    // IsShip is set even when ground is true. A ground unit therefore differs from a ship by
    // IsGround alone, and the tests show that this one flag keeps it out of the file.
    TLUnit& ship(const std::string& name, int player = 0, bool ground = false)
    {
        TLUnitRef unit = addUnit(name, player);
        unit->IsShip = true;
        unit->IsGround = ground;
        return *unit;
    }
    TLUnit& plane(const std::string& name)
    {
        TLUnitRef unit = addUnit(name);
        // Added with OR so that the flags addUnit gave the unit survive.
        unit->Flags |= TLUnit::UF_IS_PLANE;
        return *unit;
    }
    TLAirstripUnit& strip(const std::string& name, TLUnit* carrier = nullptr)
    {
        auto* made = new TLAirstripUnit(name, makeObjectAttribute("hand_made"), unitRoot, false);
        // Assigned, not added, so the strip carries just these two flags whatever its constructor
        // set.
        made->Flags = TLUnit::UF_AIRSTRIP | TLUnit::UF_UPDATEABLE;
        manager->add(TLUnitRef(made));
        // With a carrier the strip becomes its sub-unit, a deck that the unit file leaves out.
        // Without one it is an airfield on land, which is written.
        if (carrier != nullptr)
            carrier->addSubUnit(made);
        return *made;
    }
    QM::CComboBoxGuiElement& combo(const std::string& name)
    {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        // Templates are kept apart from plain elements, and the destructor's
        // destroyAllOverlayElements() clears the plain ones by default. The template may thus
        // still be there for the next box, and creating a name twice throws.
        if (!overlays.hasOverlayElement("MissionTest/List", true))
            overlays.createOverlayElement("ListBox", "MissionTest/List", true);
        auto* made = dynamic_cast<QM::CComboBoxGuiElement*>(overlays.createOverlayElement("ComboBox", name));
        made->setParameter("list_field", "MissionTest/List");
        return *made;
    }
    // The begin, end, victory, function and next-mission lists, with the
    // given choices (empty: none).
    void fillDialog(const std::string& begin, const std::string& function, const std::string& end = "",
                    const std::string& win = "")
    {
        const std::pair<const char*, std::string> choices[] = {
            {"TL/Editor/BeginMission", begin}, {"TL/Editor/FuncList", function}, {"TL/Editor/EndMission", end},
            {"TL/Editor/WinMission", win},     {"TL/Editor/NextMission", "sample_battle"}};
        for (const auto& [name, choice] : choices)
        {
            // A test may call this several times, so an existing box is reused and emptied, which
            // also drops the previous choice. With an empty choice the list stays without an item,
            // and the functions find nothing selected.
            QM::CComboBoxGuiElement& box = hasElement(name) ? comboAt(name) : combo(name);
            box.removeAll();
            if (!choice.empty())
                box.setSelectIndex(box.addItem(utf8ToUtf16(choice)));
        }
    }
    static bool hasElement(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().hasOverlayElement(name);
    }
    static QM::CComboBoxGuiElement& comboAt(const std::string& name)
    {
        // The name must belong to an existing combo box, as the cast's result is dereferenced at
        // once. Callers that are not sure ask hasElement first.
        return *dynamic_cast<QM::CComboBoxGuiElement*>(Ogre::OverlayManager::getSingleton().getOverlayElement(name));
    }
    static std::vector<std::string> items(const QM::CComboBoxGuiElement& box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box.getItemCount(); ++i)
            out.push_back(utf16ToUtf8(box.getItem(i)));
        return out;
    }
    static std::string caption(const std::string& name)
    {
        // A caption is held in the overlay's display string type, so it goes through wide text to
        // a narrow string before it can be compared with a plain literal.
        return OgreExt::WideText::toNarrow(OgreExt::WideText::fromDisplay(
            Ogre::OverlayManager::getSingleton().getOverlayElement(name)->getCaption()));
    }
    Ogre::OverlayElement& textArea(const std::string& name, const std::string& text = "")
    {
        Ogre::OverlayElement* made = Ogre::OverlayManager::getSingleton().createOverlayElement("TextArea", name);
        made->setCaption(text);
        return *made;
    }

    // The same file that the functions address as "../data/templates/<name>.mis" from within
    // "bin".
    fs::path file(const std::string& name) const { return templates / (name + ".mis"); }
    static std::string read(const fs::path& path)
    {
        // Binary mode keeps line ends as they are, so two reads compare byte for byte. A file that
        // does not exist gives an empty string, which lets a test compare "before" and "after"
        // without asking first.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names of the element's children in order.
    static std::vector<std::string> children(const TiXmlElement* element)
    {
        std::vector<std::string> names;
        // A null element gives an empty list, so a missing parent shows up as a failed comparison
        // of names and not as a crash.
        for (const TiXmlElement* child = element ? element->FirstChildElement() : nullptr; child != nullptr;
             child = child->NextSiblingElement())
            names.push_back(child->Value());
        return names;
    }
    static std::string value(TiXmlElement* element, const char* child)
    {
        return readXmlChildString(element, child, "<none>");
    }
    bool logged(const std::string& text) const { return level.env.log.contains(text); }

    FakeMissionHost mission;
    PauseRecordingBattle battle;
    fs::path previousFolder;
    fs::path templates;
};

// Compared as a whole list, so a change in the order of the written children fails as well as a
// missing one.
const std::vector<std::string> UNIT_CHILDREN = {"Name",         "Template",     "Status",       "PlayerID",
                                                "Position",     "OrientationX", "OrientationY", "OrientationZ",
                                                "OrientationW"};
}

// Seven units are made out of order and four are expected. Bunker1 drops out as a ground unit,
// Crate1 because it is neither ship nor plane, and Deck1 because it belongs to a carrier. In the
// sorted result Field1 precedes Fighter1, since 'e' comes before 'g'.
TEST_F(TLScriptFunctionsMissionTest, unitsFileHoldsShipsPlanesAndLandAirfieldsInNameOrder)
{
    TLUnit& cruiser = ship("Cruiser1", 1);
    cruiser.getSceneNode()->setPosition(2, 0, -1500.25f);
    // A quarter turn about Y makes the quaternion's y sin 45°, about 0.7071. This is no round
    // number, so the check below formats the unit's own value instead of naming a literal.
    cruiser.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    cruiser.UntiStatusString = "ForAllPlayers";
    plane("Fighter1");
    ship("Bunker1", 0, true);
    addUnit("Crate1");
    TLUnit& carrier = ship("Carrier1");
    strip("Deck1", &carrier);
    TLAirstripUnit& field = strip("Field1");
    field.StopPoint = Ogre::Vector3(1, 2, 3);

    run("tl_save_units_for_mission ('m1')");

    TiXmlDocument document;
    // The root points into the document, which owns the nodes, so the document has to outlive
    // every use of the root.
    TiXmlElement* root = loadXmlDocument(file("m1").string(), document);
    // An assertion and not an expectation, because the lines below dereference the root. On
    // failure it prints the file's raw text.
    ASSERT_NE(nullptr, root) << read(file("m1"));
    EXPECT_EQ(std::vector<std::string>{"Units"}, children(root));
    TiXmlElement* units = root->FirstChildElement("Units");
    EXPECT_EQ((std::vector<std::string>{"Carrier1", "Cruiser1", "Field1", "Fighter1"}), children(units));
    TiXmlElement* written = units->FirstChildElement("Cruiser1");
    EXPECT_EQ(UNIT_CHILDREN, children(written));
    EXPECT_EQ("Cruiser1", value(written, "Name"));
    EXPECT_EQ("ForAllPlayers", value(written, "Status"));
    EXPECT_EQ("1", value(written, "PlayerID"));
    const TiXmlElement* position = written->FirstChildElement("Position");
    // A whole number keeps its decimal point in the file, so 2 is written as "2.". The -1500.25
    // below has an exact binary form and shows no rounding.
    EXPECT_EQ("2.", getXmlAttribute(position, "X", ""));
    EXPECT_EQ("-1500.25", getXmlAttribute(position, "Z", ""));
    EXPECT_EQ(formatXmlNumber(cruiser.getOrientation().y), value(written, "OrientationY"));
    // The land airfield adds its points after the nine children.
    std::vector<std::string> fieldChildren = UNIT_CHILDREN;
    fieldChildren.insert(fieldChildren.end(), {"vStopPoint", "vTakeoffPoint", "vLandingPoint"});
    EXPECT_EQ(fieldChildren, children(units->FirstChildElement("Field1")));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), xmlReadVector3(units->FirstChildElement("Field1"), "vStopPoint", {}));
}

// These names cannot serve as XML element names: one starts with a digit and holds a space, the
// others hold quotes, brackets or angle brackets. The element is then called "Unit", and the real
// name survives in the "Name" child.
TEST_F(TLScriptFunctionsMissionTest, aUnitNameThatIsNoElementNameStillGivesAReadableFile)
{
    for (const char* name : {"1st ship", "a\") x=1 --", "<Units>"})
        ship(name);
    run("tl_save_units_for_mission ('odd')");
    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(file("odd").string(), document);
    ASSERT_NE(nullptr, root) << read(file("odd"));
    std::vector<std::string> names;
    for (TiXmlElement* unit = root->FirstChildElement("Units")->FirstChildElement(); unit != nullptr;
         unit = unit->NextSiblingElement())
    {
        EXPECT_EQ("Unit", std::string(unit->Value()));
        names.push_back(value(unit, "Name"));
    }
    // The order is by character code and not the order of creation: '1' (0x31), '<' (0x3C), 'a'
    // (0x61).
    EXPECT_EQ((std::vector<std::string>{"1st ship", "<Units>", "a\") x=1 --"}), names);
}

TEST_F(TLScriptFunctionsMissionTest, missionInfoGoesBeforeTheUnitsAndSavingUnitsAgainKeepsIt)
{
    ship("Cruiser1");
    mission.mapName = "sample_isle";
    fillDialog("_beginsample_editor", "sample_editor_checkUSA", "_endsample_editor", "_winsample_editor");
    run("tl_save_mission_info_ok ('m2')");

    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(file("m2").string(), document);
    ASSERT_NE(nullptr, root) << read(file("m2"));
    EXPECT_EQ((std::vector<std::string>{"MissionInfo", "Units"}), children(root));
    TiXmlElement* info = root->FirstChildElement("MissionInfo");
    // The mission name is the begin key without "_begin". The task key is "_task", that name and
    // the nation's suffix: "_beginsample_editor" with a function ending in "USA" gives
    // "sample_editor", "_tasksample_editorUSA" and nation 1.
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"MissionName", "sample_editor"},
        {"MapName", "sample_isle"},
        {"BeginMissionKey", "_beginsample_editor"},
        {"EndMissionKey", "_endsample_editor"},
        {"WinMissionKey", "_winsample_editor"},
        {"LuaFunctionName", "sample_editor_checkUSA"},
        {"NextMission", "sample_battle"},
        {"MissionTask", "_tasksample_editorUSA"},
        {"Nation", "1"},
    };
    // Collected along the way so that the same table also checks the order of the children, and
    // that no further child was written.
    std::vector<std::string> names;
    for (const auto& [name, text] : expected)
    {
        names.push_back(name);
        EXPECT_EQ(text, value(info, name)) << name;
    }
    EXPECT_EQ(names, children(info));

    // The units alone again: the information stays, the units follow it.
    ship("Cruiser2");
    run("tl_save_units_for_mission ('m2')");
    // A second document, as the nodes read before still belong to the first one.
    TiXmlDocument again;
    root = loadXmlDocument(file("m2").string(), again);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<std::string>{"MissionInfo", "Units"}), children(root));
    EXPECT_EQ("sample_editor", value(root->FirstChildElement("MissionInfo"), "MissionName"));
    EXPECT_EQ((std::vector<std::string>{"Cruiser1", "Cruiser2"}), children(root->FirstChildElement("Units")));
}

TEST_F(TLScriptFunctionsMissionTest, theFunctionsLastLettersGiveTheNationAndTheTask)
{
    ship("Cruiser1");
    struct Case
    {
        const char* function;
        const char* nation;
        const char* task;
    };
    // The last three letters decide, in upper or lower case alike: "uSa" counts as "USA", and
    // "JAP" gives the suffix "Jap". "check_it" ends in "_it", which is no nation, and "sa" is too
    // short to have three letters; both fall back to nation 0 and "Neutral".
    const Case cases[] = {
        {"sample_editor_checkUSA", "1", "_tasksample_editorUSA"},
        {"sample_editor_checkuSa", "1", "_tasksample_editorUSA"},
        {"sample_editor_checkJAP", "2", "_tasksample_editorJap"},
        {"check_it", "0", "_tasksample_editorNeutral"},
        {"sa", "0", "_tasksample_editorNeutral"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        fillDialog("_beginsample_editor", c.function);
        // Every row saves to the same name, so from the second row on an existing MissionInfo is
        // replaced. The check of the root's children proves that no second one piles up.
        run("tl_save_mission_info_ok ('nation')");
        TiXmlDocument document;
        TiXmlElement* root = loadXmlDocument(file("nation").string(), document);
        ASSERT_NE(nullptr, root);
        TiXmlElement* info = root->FirstChildElement("MissionInfo");
        EXPECT_EQ(c.nation, value(info, "Nation"));
        EXPECT_EQ(c.task, value(info, "MissionTask"));
        EXPECT_EQ((std::vector<std::string>{"MissionInfo", "Units"}), children(root));
    }
}

TEST_F(TLScriptFunctionsMissionTest, refusedSavesLeaveTheFileAsItWas)
{
    ship("Bunker1", 0, true);
    // Made by hand because the broken file has to be there before a save could create the folder.
    fs::create_directories(templates);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // first read.
    std::ofstream(file("broken")) << "not a mission file <";
    // An empty log means that no message is checked. The flag written tells whether the file
    // exists after the call; for the broken file that is true because it was there beforehand.
    struct Case
    {
        const char* label;
        const char* call;
        const char* begin;
        const char* function;
        const char* fileName;
        std::string log;
        bool written;
    };
    // The functions log the path as they built it, relative to "bin", so the expected text cannot
    // use the absolute path from file().
    const std::string brokenPath = "../data/templates/broken.mis";
    const Case cases[] = {
        {"ground units only", "tl_save_units_for_mission ('ground')", "", "", "ground", "", false},
        {"no begin mission", "tl_save_mission_info_ok ('nobegin')", "", "f_checkUSA", "nobegin",
         "Can't select first mission!", false},
        {"no function", "tl_save_mission_info_ok ('nofunction')", "_beginsample_editor", "", "nofunction",
         "Can't select function name!", false},
        {"not a mission file", "tl_save_mission_info_ok ('broken')", "_beginsample_editor", "f", "broken",
         "cann`t create xml file " + brokenPath, true},
        {"units of a broken file", "tl_save_units_for_mission ('broken')", "", "", "broken",
         "cann`t create xml file " + brokenPath, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Without this a message from an earlier row could satisfy the check of a later one.
        level.env.log.lines.clear();
        fillDialog(c.begin, c.function);
        const std::string before = read(file(c.fileName));
        run(c.call);
        EXPECT_EQ(c.written, fs::exists(file(c.fileName)));
        EXPECT_EQ(before, read(file(c.fileName)));
        if (!c.log.empty())
        {
            EXPECT_TRUE(logged(c.log)) << c.log;
        }
    }
    // Only ground units: the information is written with empty units.
    level.env.log.lines.clear();
    fillDialog("_beginsample_editor", "f");
    // The same units made the units-only save leave no file at all. Here the mission information
    // is still worth a file, so the refusal is logged and an empty Units element is written.
    run("tl_save_mission_info_ok ('ground')");
    EXPECT_TRUE(logged("Cannot save units to file ../data/templates/ground.mis"));
    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(file("ground").string(), document);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<std::string>{"MissionInfo", "Units"}), children(root));
    EXPECT_EQ(std::vector<std::string>{}, children(root->FirstChildElement("Units")));
}

TEST_F(TLScriptFunctionsMissionTest, namesThatLeaveTheTemplatesFolderAreRefused)
{
    ship("Cruiser1");
    fillDialog("_beginsample_editor", "f_checkUSA");
    // The names try a parent folder, both kinds of slash, an absolute path and a drive letter. A
    // name has to be a plain file name, and both functions must apply the same rule.
    for (const char* name : {"../x", "..", "a/b", "..\\x", "/tmp/x", "c:x"})
        for (const char* function : {"tl_save_units_for_mission", "tl_save_mission_info_ok"})
        {
            SCOPED_TRACE(std::string(function) + " " + name);
            level.env.log.lines.clear();
            // Passed as a global and not pasted into the script text, where Lua would take the
            // backslash of "..\x" for the start of an escape sequence.
            level.context->setGlobalString("n", name);
            run(std::string(function) + " (n)");
            EXPECT_TRUE(logged(std::string("cann`t create xml file ../data/templates/") + name + ".mis"));
        }
    // Nothing beside the templates folder, nor in it.
    std::vector<std::string> made;
    // The walk covers the whole scratch folder, so it also shows that a refused name does not even
    // create the templates folder.
    for (const auto& entry : fs::recursive_directory_iterator(level.env.folder))
        made.push_back(fs::relative(entry.path(), level.env.folder).string());
    EXPECT_EQ(std::vector<std::string>{"bin"}, made);
}

TEST_F(TLScriptFunctionsMissionTest, theNameComesFromThePromptWhichCloses)
{
    ship("Cruiser1");
    // Without the prompt's field each function stops with the message.
    const std::pair<const char*, const char*> calls[] = {
        {"check (tl_load_mission_from_file () == false, 'loaded')", "TLScriptFunctions::loadMission"},
        {"tl_save_units_for_mission ()", "TLScriptFunctions::saveAllUnitsForMission"},
        {"tl_save_mission_info_ok ()", "TLScriptFunctions::saveMissionInfo"},
    };
    // Defined as a Lua global, so the later chunks of this test can call it. It raises an error
    // with the message when the condition is false.
    run("function check (c, m) if not c then error (m) end end");
    for (const auto& [call, function] : calls)
    {
        SCOPED_TRACE(call);
        level.env.log.lines.clear();
        run(call);
        EXPECT_TRUE(logged(function)) << function;
        EXPECT_TRUE(logged("cann`t get gui element tl_gui_prompt_text"));
    }
    EXPECT_TRUE(mission.loaded.empty());
    EXPECT_FALSE(fs::exists(templates));

    Ogre::Overlay* prompt = Ogre::OverlayManager::getSingleton().create("TL/Prompt");
    // An overlay takes containers at its top level and a text area is not one, so the field needs
    // a panel around it.
    auto* frame = static_cast<Ogre::OverlayContainer*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", "TL/Prompt/Frame"));
    frame->addChild(&textArea("tl_gui_prompt_text", "typed"));
    prompt->add2D(frame);
    // Shown first, so that the prompt being hidden after the save is the function's doing.
    prompt->show();
    run("tl_save_units_for_mission ()");
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_TRUE(fs::exists(file("typed")));
    // The prompt is already closed by now, but its field still holds "typed", and the load takes
    // its name from there too.
    run("check (tl_load_mission_from_file (), 'not loaded')");
    EXPECT_EQ(std::vector<std::string>{"../data/templates/typed.mis"}, mission.loaded);
}

TEST_F(TLScriptFunctionsMissionTest, theDialogListsTheMissionTextsAndTheBeginMissionsFunctions)
{
    // The stale entry proves that filling the dialog empties the function list; an empty list at
    // the start would prove nothing.
    fillDialog("", "stale");
    textArea("TL/Editor/TextMission");
    // The script's name is the begin key without "_begin" plus ".lua", so "_beginsample_editor"
    // leads to "sample_editor.lua".
    level.env.provider.resources["sample_editor.lua"] =
        "CountFuncs = 2 Functions_list = {'sample_editor_checkUSA', 'sample_editor_checkJap'}";
    level.env.provider.resources["short.lua"] = "local nothing = 1";
    level.env.provider.resources["broken.lua"] = "this is no lua";

    run("tl_create_mission_info (0)");
    QM::CComboBoxGuiElement& begin = comboAt("TL/Editor/BeginMission");
    QM::CComboBoxGuiElement& functions = comboAt("TL/Editor/FuncList");
    // The begin list shows the records' titles while the end and victory lists show their keys.
    // This is why the facade keeps a map from title back to key, checked below.
    EXPECT_EQ((std::vector<std::string>{"Editor sample", "Short one"}), items(begin));
    EXPECT_EQ(std::vector<std::string>{"_endsample_editor"}, items(comboAt("TL/Editor/EndMission")));
    EXPECT_EQ(std::vector<std::string>{"_winsample_editor"}, items(comboAt("TL/Editor/WinMission")));
    EXPECT_EQ(std::vector<std::string>{}, items(functions));
    EXPECT_FALSE(functions.isVisible());
    EXPECT_EQ("_beginsample_editor", facade->getBeginMissionKeys().at(u"Editor sample"));

    run("tl_create_mission_info (1, '_beginsample_editor')");
    EXPECT_EQ((std::vector<std::string>{"sample_editor_checkUSA", "sample_editor_checkJap"}), items(functions));
    EXPECT_TRUE(functions.isVisible());

    struct Case
    {
        const char* key;
        bool visible;
    };
    // No list in the script: the list stays empty and as visible as it was;
    // a failing script hides it; a key too short to name a script only
    // empties it.
    const Case cases[] = {{"_beginshort", true}, {"_beginbroken", false}, {"_beg", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Gives the call something to remove, so the empty list afterwards is its work.
        functions.addItem(u"left over");
        run(std::string("tl_create_mission_info (1, '") + c.key + "')");
        EXPECT_EQ(std::vector<std::string>{}, items(functions));
        EXPECT_EQ(c.visible, functions.isVisible());
    }

    // The preview: the chosen briefing, then the victory, defeat and task texts.
    begin.setSelectIndex(0);
    // Nothing is chosen in the end list, so the preview expected below has no part for it.
    comboAt("TL/Editor/WinMission").setSelectIndex(0);
    // The function's text is found under "_task" plus the function's name, here
    // "_tasksample_editor_checkUSA".
    functions.setSelectIndex(functions.addItem(u"sample_editor_checkUSA"));
    run("tl_create_mission_info (5)");
    EXPECT_EQ("The briefing.\n\nWinMission: Won.\n\nFuncMission: Keep them.\n", caption("TL/Editor/TextMission"));
}

TEST_F(TLScriptFunctionsMissionTest, theListsTooltipsShowTheKeysTextsThroughTheDialogsPanel)
{
    fillDialog("", "");
    const std::pair<const char*, const char*> cases[] = {
        {"tl_create_mission_info (2, '_endsample_editor')", "TL/Editor/EndMission"},
        {"tl_create_mission_info (3, '_winsample_editor')", "TL/Editor/WinMission"},
        {"tl_create_mission_info (4, 'sample_editor_checkUSA')", "TL/Editor/FuncList"},
    };
    const char* const tips[] = {"Lost.\n", "Won.\n", "Keep them.\n"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].first);
        run(cases[i].first);
        QM::CComboBoxGuiElement& box = comboAt(cases[i].second);
        EXPECT_EQ(tips[i], utf16ToUtf8(box.getToolTip()));
        EXPECT_NE(nullptr, box.getToolTipSource());
    }
    // The lists share one tooltip source instead of having one apiece.
    EXPECT_EQ(comboAt("TL/Editor/EndMission").getToolTipSource(), comboAt("TL/Editor/FuncList").getToolTipSource());
    // The panel goes with the facade; no list keeps it.
    facade.reset();
    for (const auto& [call, name] : cases)
    {
        EXPECT_EQ(nullptr, comboAt(name).getToolTipSource()) << name;
    }
}

TEST_F(TLScriptFunctionsMissionTest, missionInformationTakesKeysAndTextsAndNothingElse)
{
    struct Case
    {
        const char* call;
        std::string added;
    };
    // A known key is replaced by its text, which ends in a line break of its own, so the host's
    // makes two. Other strings are added as they are. Empty texts, tables and numbers add nothing,
    // although Lua itself would turn 12 into a string. Tabs are limited to the range 0 to 64.
    const Case cases[] = {
        {"tl_add_to_mission_info ('IDS_SAMPLE_MISSION_TASK', 2)", "\t\tEscort.\n\n"},
        {"tl_add_to_mission_info ('Game speed', 0)", "Game speed\n"},
        {"tl_add_to_mission_info ('', 0)", ""},
        {"tl_add_to_mission_info ('IDS_EMPTY', 1)", ""},
        {"tl_add_to_mission_info ({}, 0)", ""},
        {"tl_add_to_mission_info (12, 0)", ""},
        {"tl_add_to_mission_info ('line', -3)", "line\n"},
        {"tl_add_to_mission_info ('far', 1e9)", std::string(64, '\t') + "far\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        mission.info.clear();
        mission.lastLine = u"before";
        run(c.call);
        EXPECT_EQ(c.added, utf16ToUtf8(mission.info));
        if (c.added.empty())
        {
            EXPECT_EQ(u"before", mission.lastLine);
        }
    }
    // Left from the last row: the tabs travel as a count, not as part of the text.
    EXPECT_EQ(u"far", mission.lastLine);
}

TEST_F(TLScriptFunctionsMissionTest, showingTheInformationPausesSinglePlayAndWritesTheWindow)
{
    Ogre::Overlay* window = Ogre::OverlayManager::getSingleton().create("TL/MissionInfo");
    auto* panel = static_cast<Ogre::OverlayContainer*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", "TL/MissionInfo/Panel"));
    panel->addChild(&textArea("TL/MissionInfo/TextMission"));
    window->add2D(panel);
    mission.info = u"Escort.\n";
    struct Case
    {
        const char* label;
        bool network;
        bool paused;
        int mode;
        bool pausedAfter;
        bool wasPaused;
        bool shown;
    };
    // Network play is not paused, since that would stop the battle for others too. In the last row
    // the mode is 1: the battle still pauses and the dialog flag is set, but the window stays
    // hidden.
    const Case cases[] = {
        {"running single play", false, false, 0, true, false, true},
        {"paused single play", false, true, 0, true, true, true},
        {"network play", true, false, 0, false, false, true},
        {"battle from a base", false, false, 1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        window->hide();
        battle.network = c.network;
        battle.paused = c.paused;
        mission.mode = c.mode;
        facade->setModalDialogVisible(false);
        // Set to the opposite of the expected value, so the check fails unless the call itself
        // stores the state found before pausing.
        facade->setWasPaused(!c.wasPaused);
        run("tl_show_mission_info ()");
        EXPECT_EQ(c.pausedAfter, battle.paused);
        if (!c.network)
        {
            EXPECT_EQ(c.wasPaused, facade->isWasPaused());
        }
        EXPECT_TRUE(facade->isModalDialogVisible());
        EXPECT_EQ(c.shown, window->isVisible());
    }
    EXPECT_EQ("Escort.\nWeather: calm\n", caption("TL/MissionInfo/TextMission"));
}
