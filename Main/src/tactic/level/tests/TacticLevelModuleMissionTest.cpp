/*
 * Checks how the tactic level sets up a battle from a mission file, from a battle-info tree, or
 * from what it was given before activation. The fixture serves resources from memory, replaces the
 * Lua map loader with one that only notes its argument, and records the log, so tests read results
 * back from the Lua globals, the log and the module. Tests that need units activate the level
 * first, then install a host that makes plain ones, and give the role back to the module before
 * deactivating. Settings that outlive a module are reset after each test.
 */
#include "TacticLevelModule.h"

#include "AINode.h"
#include "LoadingScreen.h"
#include "NetClient.h"
#include "OverlayAccess.h"
#include "ProgressBar.h"
#include "QMCC.h"
#include "SampleGuiData.h"
#include "TLAISupervisor.h"
#include "TLBattleInfo.h"
#include "TLLevelTestSupport.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/ResourceLookup.h"

#include <OgreOverlay.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Returns the text's UTF-16 units as raw bytes in the machine's own order, two per unit. The
// length is passed explicitly because plain Latin letters contain zero bytes, which would
// otherwise end the string.
std::string tableBytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Each map's name differs from its file, so a test can tell whether the list was consulted: "reef"
// has to come out as "reef_file".
const char* const MAP_LIST =
    "<root><object name=\"Maps\">"
    "<object name=\"reef\"><string name=\"File\" value=\"reef_file\"/></object>"
    "<object name=\"ocean\"><string name=\"File\" value=\"ocean_file\"/></object>"
    "</object></root>";

// Makes a plain unit for every template but "Broken", as the level's unit
// creation would, and records the templates asked for.
struct UnitMakingHost : TLUnitHost
{
    explicit UnitMakingHost(TacticLevelModule& level) : module(level) {}
    AttributeRef getConfigValue(const std::string& path) const override { return module.getConfigValue(path); }
    ObjectAttributeRef getGameParams() const override { return module.getGameParams(); }
    bool isMainMenuActive() const override { return false; }
    bool isEditorMode() const override { return false; }
    double getDistanceScale() const override { return 1.0; }
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3&,
                    const std::string&) override
    {
        // The template is noted before the check for missing ones, so the list also shows requests
        // that produced no unit. The function returns nothing; a caller learns of a failure only
        // by looking the name up in the unit manager.
        asked.push_back(templateName);
        if (missing.count(templateName) != 0)
            return;
        // The template name goes into the unit only as the name of its attribute object; no
        // template data is read. Position and the last string are ignored here, so the place and
        // turn a test finds on the unit were set by the level.
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute(templateName), module.getUnitRoot()));
        unit->IsShip = ships.count(templateName) != 0;
        module.getUnitManager()->add(unit);
    }

    // Only a reference: the host does not own the module and must not be used after it is
    // destroyed.
    TacticLevelModule& module;
    std::vector<std::string> asked;
    // Templates for which no unit is made. Tests may replace the whole set, and then "Broken" is
    // no longer in it unless they name it.
    std::set<std::string> missing{"Broken"};
    // Templates whose units are ships (ground units count as ships).
    std::set<std::string> ships;
};

// An absent child gives "(missing)", which keeps it apart from a child that is present but holds
// an empty text.
std::string childText(const ObjectAttributeRef& object, const std::string& name)
{
    const AttributeRef& child = object->getChild(name);
    return child ? child->toString() : "(missing)";
}

// The extra text is placed inside the element as raw XML and nothing is escaped, so callers must
// pass well-formed elements and plain names.
std::string unitElement(const std::string& name, const std::string& templateName, int player,
                        const std::string& extra)
{
    return "<Unit><Name value=\"" + name + "\"/><Template value=\"" + templateName + "\"/><PlayerID value=\"" +
           std::to_string(player) + "\"/>" + extra + "</Unit>";
}

// The level as a mission or a battle-info tree finds it: a map list, a
// `tl_load_map` that records its argument, the mission texts.
class TacticLevelModuleMissionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from here at once, so nothing below runs without a display.
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // A table with two records. BEGIN has a heading line before its text, TASK has none and
        // marks where its text begins; the description test relies on this difference.
        env.level.env.provider.resources["MissionsText.tt"] = tableBytes(
            u"; texts\r\n##NEW_REC##\r\nBEGIN\r\nSail at dawn\r\nThe fleet sails at dawn.\r\n##TEXT_END##\r\n"
            u"##NEW_REC##\r\nTASK\r\n##TEXT_BEGIN##\r\nSink the convoy.\r\n##TEXT_END##\r\n");
        // Each call appends its argument and a semicolon, so the global shows the order and number
        // of loads as well as the names. A single load of the reef map reads "reef_file;", a
        // second one would add to it.
        env.level.context->doString("loaded_maps = '' function tl_load_map (name) "
                                    "loaded_maps = loaded_maps .. name .. ';' end");
        // The level hands a map over only when its script is in the data.
        for (const char* map : {"a\"); evil = true --\\", "given", "reef", "reef_file", "ocean_file", "42", "chosen",
                                "handed", "default_map"})
            env.level.env.provider.resources[std::string(map) + ".lua"] = "";
    }
    void TearDown() override
    {
        // The mission name, the side modifications and the installed host are static state shared
        // by the whole test program. They are cleared while the fixture's members still exist, so
        // no later test meets a pointer to this test's host.
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::clearSideModifications();
        TLUnitHost::install(nullptr);
    }

    RecordingSink& log() { return env.level.env.log; }
    std::string loadedMaps() { return globalText(*env.level.context, "loaded_maps"); }
    ObjectAttributeRef tlevel() { return getChildObject(env.shell->config, "TLevel", true); }
    // Points the level at the test folder for its map list and names "ocean" as the open-ocean
    // map. With false the settings are written but the list file is left out, which is the failing
    // case of the lookup.
    void configureMaps(bool withList = true)
    {
        writeChildValue<StringAttribute>(tlevel(), "PathToMaps", env.level.env.path(""));
        writeChildValue<StringAttribute>(tlevel(), "OpenOceanMapName", "ocean");
        if (withList)
            env.level.env.writeFile("tlmaps.xml", MAP_LIST);
    }
    void setBaseMap(const std::string& base, const std::string& map)
    {
        // The parameters are created only when there are none, so several calls add bases to the
        // same tree instead of discarding the earlier ones.
        if (!env.shell->gameParams)
            env.shell->gameParams = makeObjectAttribute("GameParams");
        ObjectAttributeRef bases = getChildObject(ObjectAttributeRef(env.shell->gameParams), "Bases", true);
        writeChildValue<StringAttribute>(getChildObject(bases, base, true), "MapFile", map);
    }
    // Wraps the given pieces in a mission document and returns the full path, ready for
    // loadMission. An empty third argument leaves the file without a Units element at all.
    std::string writeMission(const std::string& name, const std::string& info, const std::string& units)
    {
        env.level.env.writeFile(name, "<All><MissionInfo>" + info + "</MissionInfo>" + units + "</All>");
        return env.level.env.path(name);
    }
    // Puts a unit straight into the manager without asking the host, so it does not appear in the
    // host's list of requests. The returned pointer owns nothing and is valid only while the
    // manager keeps the unit.
    TLUnit* addUnit(TacticLevelModule& module, const std::string& name, std::uint32_t flags = 0)
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute("plain_" + name), module.getUnitRoot()));
        unit->Flags |= flags;
        module.getUnitManager()->add(unit);
        return unit.get();
    }
    // The caption the loading screen's bar shows now.
    static StringW splashCaption()
    {
        // Goes through the splash overlay's containers and takes the first one that has a
        // progress-bar caption below it. The text "<no bar>" tells a screen without a bar from a
        // bar with an empty caption.
        Ogre::Overlay* splash = Ogre::OverlayManager::getSingleton().getByName("SplashScreen");
        for (Ogre::OverlayContainer* element : splash->get2DElements())
            if (auto* info = OgreExt::GuiElement::from(findOverlayElement(element->getName() + "/Common/ProgressBarInfo")))
                return info->getCaptionW();
        return u"<no bar>";
    }
    void showSplash()
    {
        // The sample dialogs are loaded and the bar is told its render window before the screen is
        // shown. Each call needs a matching hideSplash, which also clears the window name again.
        samplegui::load(env.window, {"Dialogs.overlay"});
        CProgressBar::setRenderWindowName(g_RenderWindowName);
        showSplashScreen("Mission/Japanese", "");
    }
    void hideSplash()
    {
        hideSplashScreen();
        CProgressBar::setRenderWindowName("");
    }

    // An activated level whose units are made by `host`.
    TacticLevelModule& activateWithUnits()
    {
        // The host is installed after activation, so its list of requests starts with what the
        // test itself loads. Such a level must be closed with the fixture's deactivate, not with
        // the module's own.
        TacticLevelModule& module = env.make();
        module.activate();
        host = std::make_unique<UnitMakingHost>(module);
        TLUnitHost::install(host.get());
        return module;
    }
    void deactivate(TacticLevelModule& module)
    {
        // The module becomes the host again before it closes down, so the deactivation does not
        // run against the test's host.
        TLUnitHost::install(&module);
        module.deactivate();
    }
    TLUnit* unit(TacticLevelModule& module, const std::string& name)
    {
        return module.getUnitManager()->getUnit(name).get();
    }
    bool inPlayerTree(TacticLevelModule& module, int player, TLUnit* unit)
    {
        // Searches the AI tree of the given player. A unit can carry the right player number and
        // still be missing here, so tests check both.
        return findAINodeOfUnit(module.getPlayerData(player).aiRoots, unit) != nullptr;
    }
    // Builds the smallest tree the tests load: the common section with the local player as text,
    // such as "Player_0". Tests add further values to it before handing it over.
    ObjectAttributeRef battleInfo(const std::string& myPlayer)
    {
        ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
        ObjectAttributeRef common = getChildObject(tree, "CommonInfo", true);
        writeChildValue<StringAttribute>(common, "MyPlayer", myPlayer);
        return tree;
    }

    static OgreExt::GuiElement* minimapButton(int number)
    {
        // The button is created under the main panel only when it does not exist yet. Overlay
        // elements belong to the overlay manager, not to the module, so a later module in the same
        // test gets the same button with whatever light it had.
        const std::string name = "TL/Main/Minimap/Strateg" + std::to_string(number);
        if (!Ogre::OverlayManager::getSingleton().hasOverlayElement(name))
            static_cast<Ogre::OverlayContainer*>(LevelEnvironment::element("TL/Main/Panel"))
                ->addChild(Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", name));
        return dynamic_cast<OgreExt::GuiElement*>(LevelEnvironment::element(name));
    }

    // The order of these two matters: members are destroyed in reverse, so the host, which refers
    // to the module, goes before the environment that holds the module.
    LevelEnvironment env;
    std::unique_ptr<UnitMakingHost> host;
};
} // namespace

TEST_F(TacticLevelModuleMissionTest, missionWithoutUnitsRunsItsScriptAndFillsTheDescription)
{
    // The mission's name alone leads to its script: "coral" runs "coral.lua". The script sets a
    // global, so the test can see that it ran.
    env.level.env.provider.resources["coral.lua"] = "coral_ran = true";
    TacticLevelModule& module = env.make();
    module.activate();
    addUnit(module, "airstrip_water1");
    addUnit(module, "airstrip1");
    addUnit(module, "Keeper");
    const std::string file = writeMission("coral.mis",
        "<MissionName value=\"coral\"/><MapName value=\"reef\"/><Nation value=\"2\"/>"
        "<MissionTask value=\"TASK\"/><BeginMissionKey value=\"BEGIN\"/>", "");
    ASSERT_TRUE(module.loadMission(file));
    EXPECT_EQ("coral", module.getMissionRecord().missionName);
    EXPECT_EQ("reef", module.getMissionRecord().mapName);
    EXPECT_EQ(file, module.getMissionRecord().fileName);
    EXPECT_EQ(2, module.getMyNation());
    EXPECT_EQ(0, module.getMode());
    EXPECT_TRUE(env.level.context->getGlobal("coral_ran").getBoolean());
    // Three units were there before the load. The two airstrip units must be gone afterwards,
    // while Keeper, whose name does not begin that way, stays.
    const auto& units = module.getUnitManager()->getUnits();
    EXPECT_EQ(1u, units.size());
    EXPECT_EQ(1u, units.count("Keeper"));
    // The task text comes first, then the briefing under its own heading line. The briefing
    // record's first line, "Sail at dawn", is a title and must not appear.
    EXPECT_EQ(u"Sink the convoy.\n\nDescription\nThe fleet sails at dawn.\n\n", module.getMissionDescription());
    module.deactivate();
    EXPECT_EQ("", module.getMissionRecord().missionName) << "the record goes with its battle";
    EXPECT_EQ("", module.getMissionRecord().fileName);
}

TEST_F(TacticLevelModuleMissionTest, aFailingMissionScriptIsLoggedAndTheLoadGoesOn)
{
    // The text is not valid Lua, so the script fails before any of it runs. The load still has to
    // answer true and take the nation from the file.
    env.level.env.provider.resources["broken.lua"] = "this is not lua";
    TacticLevelModule& module = env.make();
    const std::string file = writeMission("broken.mis", "<MissionName value=\"broken\"/><Nation value=\"1\"/>", "");
    EXPECT_TRUE(module.loadMission(file));
    EXPECT_TRUE(log().contains("An error has occured while executing mission script res://broken.lua"));
    EXPECT_EQ(1, module.getMyNation());
}

TEST_F(TacticLevelModuleMissionTest, aMissionScriptsErrorIsLoggedAsAnErrorNamingItsFileAndLine)
{
    struct Case { const char* what; const char* script; const char* where; };
    const Case cases[] = {
        {"syntax", "this is not lua", "res://broken.lua:1: '=' expected near 'is'"},
        {"run time", "-- sinks at once\nerror ('sunk')", "res://broken.lua:2: sunk"},
        {"in a script it requires", "require ('res://part.lua')", "res://broken.lua:1: require: res://part.lua:3: "},
    };
    env.level.env.provider.resources["part.lua"] = "\n\nlocal x = nil + 1";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        env.level.env.provider.resources["broken.lua"] = c.script;
        TacticLevelModule& module = env.make();
        const std::string file = writeMission("broken.mis", "<MissionName value=\"broken\"/>", "");
        // The log is emptied in each round, so a message left by the case before cannot satisfy
        // the check.
        log().lines.clear();
        EXPECT_TRUE(module.loadMission(file));
        EXPECT_TRUE(log().contains(std::string("ERROR: In function TacticLevelModule::loadMission: An error has occured "
                                               "while executing mission script res://broken.lua: ") + c.where));
    }
}

TEST_F(TacticLevelModuleMissionTest, aFileWithoutMissionNameAnswersFalseAfterClearingRecordAndModifications)
{
    env.level.env.provider.resources["OEModifications.xml"] =
        "<root><object name=\"Mods\"><integer name=\"Version\" value=\"1\"/></object></root>";
    TacticLevelModule& module = env.make();
    ASSERT_TRUE(module.loadMission(writeMission("first.mis", "<MissionName value=\"first\"/>", "")));
    // With no current mission, the next call fetches the general modifications and gives the test
    // an object to compare with later.
    TLAISupervisor::setCurrentMission("");
    // Holding this reference keeps the old tree alive. A newly read tree therefore cannot land at
    // the same address, and the pointer comparison below proves that the cached one was dropped.
    const ObjectAttributeRef cached = TLAISupervisor::getDefaultModifications();
    ASSERT_TRUE(cached);
    const std::string file = writeMission("nameless.mis", "<MapName value=\"reef\"/><Nation value=\"2\"/>", "");
    const StringW description = module.getMissionDescription();
    // A file without a mission name is refused, but not without effect: the record and the cached
    // modifications are cleared, while the description and nation stay as the first mission left
    // them.
    EXPECT_FALSE(module.loadMission(file));
    EXPECT_TRUE(log().contains(file + " not found in TacticLevelModule::loadMission"));
    EXPECT_EQ("", module.getMissionRecord().missionName);
    EXPECT_NE(cached.get(), TLAISupervisor::getDefaultModifications().get());
    EXPECT_EQ(description, module.getMissionDescription());
    EXPECT_EQ(0, module.getMyNation());   // the first mission's, not the nameless file's
}

TEST_F(TacticLevelModuleMissionTest, baseNameFallsBackToTheOpenOcean)
{
    ObjectAttributeRef missing = makeObjectAttribute("CommonInfo");
    ObjectAttributeRef empty = makeObjectAttribute("CommonInfo");
    writeChildValue<StringAttribute>(empty, "BaseName", "");
    ObjectAttributeRef named = makeObjectAttribute("CommonInfo");
    writeChildValue<StringAttribute>(named, "BaseName", "Midway");
    struct Case { const char* what; AttributeRef common; const char* name; };
    // A null reference, a section without the value and an empty value all have to give
    // "OpenOcean"; only a non-empty name is passed through.
    const Case cases[] = {
        {"null", AttributeRef(), "OpenOcean"},
        {"missing", missing, "OpenOcean"},
        {"empty", empty, "OpenOcean"},
        {"named", named, "Midway"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.name, TacticLevelModule::getBaseName(c.common));
    }
}

TEST_F(TacticLevelModuleMissionTest, mapPathGoesThroughTheBaseAndTheMapList)
{
    TacticLevelModule& module = env.make();
    configureMaps();
    setBaseMap("Truk", "reef");
    setBaseMap("Rabaul", "unlisted");
    struct Case { const char* base; const char* path; };
    // The lookup has two stages: Truk's MapFile is "reef", and the list turns that into
    // "reef_file". A base without a MapFile takes the open-ocean map, but a MapFile the list does
    // not know gives an empty path and no fallback.
    const Case cases[] = {
        {"Truk", "reef_file"},
        {"Rabaul", ""},            // a map the list does not name
        {"Nowhere", "ocean_file"}, // no "MapFile": the open-ocean map
        {"OpenOcean", "ocean_file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(c.path, module.getMapPathByBase(c.base));
    }
    // Without the folder setting the list cannot be located, and the answer is an empty path
    // instead of the exception thrown for a missing list file.
    tlevel()->removeChild("PathToMaps");
    EXPECT_EQ("", module.getMapPathByBase("Truk"));
}

TEST_F(TacticLevelModuleMissionTest, aMissingMapListThrowsEight)
{
    TacticLevelModule& module = env.make();
    configureMaps(false);
    OgreExt::ScopedSilentMode silent;
    try
    {
        module.getMapPathByBase("OpenOcean");
        // FAIL returns from the test instead of throwing, so the handler below sees only an
        // exception raised by the lookup.
        FAIL() << "no exception without tlmaps.xml";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(8, failure.getNumber());
        EXPECT_EQ("Cannot find tlmaps.xml!", failure.getDescription());
        EXPECT_EQ("TacticLevelModule::getMapPathByBase", failure.getSource());
    }
}

TEST_F(TacticLevelModuleMissionTest, loadMapHandsTheNameOverAsItIs)
{
    TacticLevelModule& module = env.make();
    showSplash();
    setSplashCaption(u"before");
    setSplashProgress(0.5f, false, false);
    // An empty name must be a complete no-op: no map is loaded, and the caption and progress set
    // just before stay on the bar.
    module.loadMap("");
    EXPECT_EQ("", loadedMaps());
    EXPECT_EQ(u"before", splashCaption());
    EXPECT_FLOAT_EQ(0.5f, getSplashProgress());

    // The name holds a quote, a closing bracket and a Lua statement. Pasted into source as
    // tl_load_map ("..."), it would end the call early and set the global "evil". Passed as an
    // argument it arrives unchanged and the global stays nil.
    const std::string name = "a\"); evil = true --\\";
    module.loadMap(name);
    EXPECT_EQ(name + ";", loadedMaps());
    EXPECT_TRUE(env.level.isNil("evil"));
    EXPECT_EQ(u"InfoLoadTerrain", splashCaption());
    // The bar goes back from 0.5 to 0.1: loading a map sets a fixed value and does not continue
    // from what was shown.
    EXPECT_FLOAT_EQ(0.1f, getSplashProgress());
    hideSplash();
}

TEST_F(TacticLevelModuleMissionTest, loadMapWithoutTheLevelFunctionIsLogged)
{
    TacticLevelModule& module = env.make();
    // The call has to survive a context without the function. The only trace is a log line naming
    // it.
    env.level.context->removeGlobal("tl_load_map");
    module.loadMap("reef");
    EXPECT_TRUE(log().contains("tl_load_map"));
}

TEST_F(TacticLevelModuleMissionTest, mapsWhoseScriptIsOutsideTheDataOrMissingAreRefused)
{
    TacticLevelModule& module = env.make();
    struct Case { const char* map; const char* logged; };
    // The first four names climb out of the data or start at the root, with forward or backward
    // slashes and also from within a subfolder. The last is a plain name that simply has no
    // script, and it gets a different message.
    const Case cases[] = {
        {"../../../tmp/evil", "names a script outside the game's data"},
        {"maps/../../evil", "names a script outside the game's data"},
        {"..\\evil", "names a script outside the game's data"},
        {"/tmp/evil", "names a script outside the game's data"},
        {"no_such_map", "the map script res://no_such_map.lua is not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        // The test's provider would serve even a climbing name.
        env.level.env.provider.resources[std::string(c.map) + ".lua"] = "evil = true";
        // Only this name loses its resource again. For the others the script is there to be
        // served, so they are refused because of the name and not because the file is absent.
        if (std::string(c.map) == "no_such_map")
            env.level.env.provider.resources.erase("no_such_map.lua");
        log().lines.clear();
        module.loadMap(c.map);
        EXPECT_EQ("", loadedMaps());
        EXPECT_TRUE(env.level.isNil("evil"));
        EXPECT_TRUE(log().contains(std::string("ERROR: In function TacticLevelModule::loadMap: ")));
        EXPECT_TRUE(log().contains(c.logged));
    }
}

TEST_F(TacticLevelModuleMissionTest, aMissionNamingAScriptOutsideTheDataLoadsWithoutIt)
{
    // The script can be served under the climbing name, so a nil global shows that it was refused
    // rather than not found. Only the script is left out; the rest of the mission, such as its
    // nation, is still read.
    env.level.env.provider.resources["../coral.lua"] = "coral_ran = true";
    TacticLevelModule& module = env.make();
    const std::string file = writeMission("coral.mis", "<MissionName value=\"../coral\"/><Nation value=\"2\"/>", "");
    EXPECT_TRUE(module.loadMission(file));
    EXPECT_TRUE(env.level.isNil("coral_ran"));
    EXPECT_TRUE(log().contains("ERROR: In function TacticLevelModule::loadMission: the mission '../coral' names a "
                               "script outside the game's data; it is not run"));
    EXPECT_EQ(2, module.getMyNation());
}

TEST_F(TacticLevelModuleMissionTest, aMissingMissionScriptIsAnError)
{
    TacticLevelModule& module = env.make();
    // The name is acceptable but no "lost.lua" is served. The load reports this as an error in the
    // log and still answers true.
    const std::string file = writeMission("lost.mis", "<MissionName value=\"lost\"/><Nation value=\"1\"/>", "");
    EXPECT_TRUE(module.loadMission(file));
    EXPECT_TRUE(log().contains("ERROR: In function TacticLevelModule::loadMission: the mission script "
                               "res://lost.lua is not found"));
}

TEST_F(TacticLevelModuleMissionTest, hostileMissionUnitsGetASoundPlaceAndTurnOrAreLeftOut)
{
    TacticLevelModule& module = activateWithUnits();
    // About 0.7071. A turn with equal W and Y parts has this value in each of them once it is
    // brought to length one.
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* what;
        std::string unit;
        const char* templateAsked;
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
    };
    // The long turn has parts of 1e30, whose squares exceed the float range, yet it must become
    // (h, 0, h, 0). The short one squares to zero and counts as no turn. "Ships.Deep.Mod.x.y.z"
    // asks for its second part, "Deep", whereas ".." has no usable part and is asked for as it
    // stands.
    const Case cases[] = {
        {"place of no numbers", unitElement("U", "Plain", 0, "<Position x=\"nan\" y=\"1\" z=\"inf\"/>"), "Plain",
         Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY},
        {"turn of no numbers",
         unitElement("U", "Plain", 0, "<Position x=\"1\" z=\"2\"/><OrientationW value=\"nan\"/>"), "Plain",
         {1, 0, 2}, Ogre::Quaternion::IDENTITY},
        {"infinite turn", unitElement("U", "Plain", 0, "<OrientationY value=\"-inf\"/>"), "Plain",
         Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY},
        {"turn too long for its square",
         unitElement("U", "Plain", 0, "<OrientationW value=\"1e30\"/><OrientationY value=\"1e30\"/>"), "Plain",
         Ogre::Vector3::ZERO, {h, 0, h, 0}},
        // Too short to tell from none: the unit keeps its own.
        {"turn too short to tell", unitElement("U", "Plain", 0, "<OrientationX value=\"1e-30\"/>"), "Plain",
         Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY},
        {"template of many dots", unitElement("U", "Ships.Deep.Mod.x.y.z", 0, ""), "Deep", Ogre::Vector3::ZERO,
         Ogre::Quaternion::IDENTITY},
        {"template of empty parts", unitElement("U", "..", 0, ""), "..", Ogre::Vector3::ZERO,
         Ogre::Quaternion::IDENTITY},
        {"player number past the integer range",
         "<Unit><Name value=\"U\"/><Template value=\"Plain\"/><PlayerID value=\"99999999999\"/></Unit>", "Plain",
         Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host->asked.clear();
        // Each case reuses the name U, so the unit of the last round is removed and the manager
        // updated before the next file is read. In the first round there is nothing to remove.
        module.getUnitManager()->remove("U");
        module.getUnitManager()->onlyGraphUpdate();
        const std::string file = writeMission("hostile" + std::to_string(index++) + ".mis",
                                              "<MissionName value=\"hostile\"/>", "<Units>" + c.unit + "</Units>");
        ASSERT_TRUE(module.loadMission(file));
        // The whole list is compared, so a second request for the same unit would fail the case as
        // well.
        EXPECT_EQ(std::vector<std::string>{c.templateAsked}, host->asked);
        TLUnit* made = unit(module, "U");
        ASSERT_NE(nullptr, made);
        // The place is kept twice, in the unit's own field and in what getPosition reports. Both
        // have to agree, or the unit would stand in one place and be reckoned in another.
        EXPECT_EQ(c.position, made->getPosition());
        EXPECT_EQ(c.position, made->Pos);
        EXPECT_TRUE(made->getSceneNode()->getOrientation().equals(c.orientation, Ogre::Degree(0.1f)))
            << made->getSceneNode()->getOrientation();
    }
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, missionShipsStandAtTheHeightTheFileHolds)
{
    TacticLevelModule& module = activateWithUnits();
    // Only units of these templates get the ship mark. The names are the middle parts of the paths
    // in the cases, "Hull" from "Ships.Hull.Prototype".
    host->ships = {"Hull", "Tank"};
    struct Case
    {
        const char* what;
        const char* templateName;
        const char* position;
        Ogre::Vector3 expected;
    };
    // A finite height such as -4.5 is kept even for a ship below the sea's level. A height that is
    // no number or is far out of range becomes 0, while x and z keep their values: "nan" between
    // 10 and 20 gives (10, 0, 20).
    const Case cases[] = {
        {"a ship at the sea's level", "Ships.Hull.Prototype", "x=\"10\" y=\"0\" z=\"20\"", {10, 0, 20}},
        {"a ship below it", "Ships.Hull.Prototype", "x=\"10\" y=\"-4.5\" z=\"20\"", {10, -4.5f, 20}},
        {"a ground unit ashore", "Ground.Tank.Prototype", "x=\"-30\" y=\"42.25\" z=\"5\"", {-30, 42.25f, 5}},
        {"a ship whose height is no number", "Ships.Hull.Prototype", "x=\"10\" y=\"nan\" z=\"20\"", {10, 0, 20}},
        {"a ship beyond the world's height", "Ships.Hull.Prototype", "x=\"10\" y=\"1e30\" z=\"20\"", {10, 0, 20}},
        {"a plain unit", "Plain", "x=\"1\" y=\"7\" z=\"2\"", {1, 7, 2}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        module.getUnitManager()->remove("U");
        module.getUnitManager()->onlyGraphUpdate();
        const std::string file =
            writeMission("height" + std::to_string(index++) + ".mis", "<MissionName value=\"height\"/>",
                         "<Units>" + unitElement("U", c.templateName, 0, std::string("<Position ") + c.position + "/>") +
                             "</Units>");
        ASSERT_TRUE(module.loadMission(file));
        TLUnit* made = unit(module, "U");
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.expected, made->getPosition());
        EXPECT_EQ(c.expected, made->Pos);
    }
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, missionUnitsAreMadeInOrderSkippingThoseThatCannotBe)
{
    TacticLevelModule& module = activateWithUnits();
    // The four units cover one case each: a full place and turn, a template that cannot be made, a
    // status for all players, and an ordinary status without a turn.
    const std::string file = writeMission("units.mis", "<MissionName value=\"units\"/>",
        "<Units>" +
        unitElement("Cruiser1", "Ships.Good.Prototype", 0,
                    "<Position x=\"100\" z=\"-200\"/><OrientationW value=\"0\"/><OrientationY value=\"1\"/>") +
        unitElement("Lost", "Ships.Broken.Prototype", 0, "") +
        unitElement("Fighter1", "Airplanes.Fast.Prototype", 1, "<Status value=\"forallplayers\"/>") +
        unitElement("Plain", "Plain", 1, "<Status value=\"Patrol\"/>") +
        "</Units>");
    ASSERT_TRUE(module.loadMission(file));
    // Requests follow the order of the file. "Broken" is among them and the two after it are still
    // asked for, so one failure does not end the loop.
    EXPECT_EQ((std::vector<std::string>{"Good", "Broken", "Fast", "Plain"}), host->asked);
    EXPECT_EQ(nullptr, unit(module, "Lost"));
    TLUnit* cruiser = unit(module, "Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    EXPECT_EQ(0, cruiser->getPlayerId());
    EXPECT_TRUE(inPlayerTree(module, 0, cruiser));
    // The file gives no y, which is read as 0.
    EXPECT_EQ(Ogre::Vector3(100.0f, 0.0f, -200.0f), cruiser->Pos);
    // W 0 and Y 1 is a half turn about the vertical axis. The comparison allows a small angle
    // because the turn has passed through the scene node.
    EXPECT_TRUE(cruiser->getSceneNode()->getOrientation().equals(Ogre::Quaternion(0, 0, 1, 0), Ogre::Radian(1e-4f)));
    EXPECT_EQ("Default", cruiser->UntiStatusString);
    // Single play: "ForAllPlayers" in any case makes one unit without status.
    TLUnit* fighter = unit(module, "Fighter1");
    ASSERT_NE(nullptr, fighter);
    // In network play the player number is appended to the name, so player 0's copy of "Fighter1"
    // would be "Fighter10". In single play it must not exist.
    EXPECT_EQ(nullptr, unit(module, "Fighter10"));
    EXPECT_EQ("", fighter->UntiStatusString);
    EXPECT_EQ(1, fighter->getPlayerId());
    EXPECT_TRUE(inPlayerTree(module, 1, fighter));
    // Without an orientation in the file the node keeps a sound rotation.
    TLUnit* plain = unit(module, "Plain");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, plain->getSceneNode()->getOrientation());
    EXPECT_EQ("Patrol", plain->UntiStatusString);
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, forAllPlayersInNetworkPlayMakesOneUnitPerPlayer)
{
    TacticLevelModule& module = activateWithUnits();
    // Creating the client is enough for the level to count as being in network play, as the next
    // check confirms. It is destroyed again before the level is deactivated.
    auto client = std::make_unique<NetClient>();
    ASSERT_TRUE(module.hasNetClient());
    ASSERT_EQ(2, module.getPlayerCount());
    const std::string file = writeMission("net.mis", "<MissionName value=\"net\"/>",
        "<Units>" + unitElement("Escort", "Ships.Good.Prototype", 0, "<Status value=\"FORALLPLAYERS\"/>") +
        "</Units>");
    ASSERT_TRUE(module.loadMission(file));
    // With two players the file's one entry becomes "Escort0" and "Escort1", and no unit carries
    // the bare name. Each copy belongs to its own player although the file says player 0, and the
    // status is kept in the file's own spelling.
    EXPECT_EQ(nullptr, unit(module, "Escort"));
    for (int player = 0; player < module.getPlayerCount(); ++player)
    {
        SCOPED_TRACE(player);
        TLUnit* escort = unit(module, "Escort" + std::to_string(player));
        ASSERT_NE(nullptr, escort);
        EXPECT_EQ(player, escort->getPlayerId());
        EXPECT_EQ("FORALLPLAYERS", escort->UntiStatusString);
        EXPECT_TRUE(inPlayerTree(module, player, escort));
    }
    EXPECT_EQ(2u, host->asked.size());
    client.reset();
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, battleInfoMapWinsOverTheBase)
{
    TacticLevelModule& module = env.make();
    configureMaps();
    setBaseMap("Truk", "reef");
    struct Case { const char* map; const char* base; const char* loaded; };
    // A given map is used as it is, without the list. An empty map counts as none, and then the
    // base decides: Truk leads through "reef" to "reef_file". With neither, the open ocean is
    // loaded.
    const Case cases[] = {
        {"given", "Truk", "given;"},
        {"", "Truk", "reef_file;"},
        {nullptr, "Truk", "reef_file;"},
        {nullptr, nullptr, "ocean_file;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.map ? c.map : "(no map)") + " " + (c.base ? c.base : "(no base)"));
        env.level.context->doString("loaded_maps = ''");
        ObjectAttributeRef tree = battleInfo("Player_0");
        ObjectAttributeRef common = getChildObject(tree, "CommonInfo", false);
        if (c.map)
            writeChildValue<StringAttribute>(common, "Map", c.map);
        if (c.base)
            writeChildValue<StringAttribute>(common, "BaseName", c.base);
        EXPECT_TRUE(module.loadMapSave(tree));
        EXPECT_EQ(c.loaded, loadedMaps());
        EXPECT_EQ("Return", childText(common, "ReturnStatus"));
        // The level keeps the tree's own section and not a copy. Whoever handed the tree over
        // therefore sees the "Return" status the level has written into it.
        EXPECT_EQ(common.get(), module.getBattleInfo().get());
    }
}

TEST_F(TacticLevelModuleMissionTest, wronglyTypedBattleInfoLoadsTheMapItCanAndKeepsTheRest)
{
    TacticLevelModule& module = activateWithUnits();
    configureMaps();
    setBaseMap("Truk", "reef");
    using Edit = std::function<void(const ObjectAttributeRef& tree, const ObjectAttributeRef& common)>;
    struct Case
    {
        const char* what;
        Edit edit;
        const char* loaded;
        int myPlayer;
    };
    // A map of the wrong kind is skipped when it is a tree, but a number is used as its text,
    // "42". Base names with dots must not be taken as paths, so "Truk.MapFile" finds no base and
    // gives the ocean. A player number of 99999999999 stops at 2147483647, the largest 32-bit
    // integer.
    const Case cases[] = {
        {"map as a tree", [](const ObjectAttributeRef&, const ObjectAttributeRef& common) {
             getChildObject(common, "Map", true);
             writeChildValue<StringAttribute>(common, "BaseName", "Truk");
         }, "reef_file;", 0},
        {"map as a number", [](const ObjectAttributeRef&, const ObjectAttributeRef& common) {
             writeChildValue<IntegerAttribute>(common, "Map", 42);
         }, "42;", 0},
        {"base of dots", [](const ObjectAttributeRef&, const ObjectAttributeRef& common) {
             writeChildValue<StringAttribute>(common, "BaseName", "..Truk..");
         }, "ocean_file;", 0},
        {"base naming another key", [](const ObjectAttributeRef&, const ObjectAttributeRef& common) {
             writeChildValue<StringAttribute>(common, "BaseName", "Truk.MapFile");
         }, "ocean_file;", 0},
        {"modifications as text", [](const ObjectAttributeRef& tree, const ObjectAttributeRef&) {
             writeChildValue<StringAttribute>(tree, "Modifications", "all");
         }, "ocean_file;", 0},
        {"a side's modifications as text", [](const ObjectAttributeRef& tree, const ObjectAttributeRef&) {
             writeChildValue<StringAttribute>(getChildObject(tree, "Modifications", true), "Player_0", "all");
         }, "ocean_file;", 0},
        {"player past the integer range", [](const ObjectAttributeRef&, const ObjectAttributeRef& common) {
             writeChildValue<StringAttribute>(common, "MyPlayer", "Player_99999999999");
             writeChildValue<FloatAttribute>(common, "BaseSize", std::nan(""));
         }, "ocean_file;", 2147483647},
        {"preview of empty parts for player -1", [](const ObjectAttributeRef& tree, const ObjectAttributeRef& common) {
             writeChildValue<StringAttribute>(common, "MyPlayer", "Player_-1");
             writeChildValue<StringAttribute>(tree, "FullModName", "...");
             getChildObject(common, "ActivationMode", true);
         }, "ocean_file;", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        env.level.context->doString("loaded_maps = ''");
        ObjectAttributeRef tree = battleInfo("Player_0");
        // The edit runs after the default player was written, so a case can overwrite "MyPlayer"
        // with its own value.
        c.edit(tree, getChildObject(tree, "CommonInfo", false));
        EXPECT_TRUE(module.loadMapSave(tree));
        EXPECT_EQ(c.loaded, loadedMaps());
        EXPECT_EQ(c.myPlayer, module.getMyPlayerNum());
        TLBattleInfo info;
        // The battle-info record has to show the same player number as the module, also for the
        // values -1 and 2147483647 that match no player.
        EXPECT_TRUE(module.getMissionInfo(&info));
        EXPECT_EQ(c.myPlayer, info.myPlayer);
    }
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, battleInfoDecidesBaseOwnerPlayerAndNation)
{
    struct Case { const char* basePlayer; const char* myPlayer; bool deploying; int owner; int player; int nation; };
    // No base player, absent or empty, means owner -1. The nation normally follows the local
    // player, player 0 giving 1 and player 1 giving 2; in the deploying case it stays 1 although
    // the player is 1.
    const Case cases[] = {
        {"", "Player_1", false, -1, 1, 2},
        {nullptr, "Player_0", false, -1, 0, 1},
        {"Player_1", "Player_0", false, 1, 0, 1},
        {"Player_0", "Player_1", true, 0, 1, 1},   // deploying: the nation stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.basePlayer ? c.basePlayer : "(none)") + " " + c.myPlayer);
        // Every case starts with a new module, since the nation left by the case before would hide
        // whether this one set it.
        env.module.reset();
        TacticLevelModule& module = env.make();
        // The flag is set before the tree is loaded, because the load is what has to respect it.
        module.setDeployModeFlag(0, c.deploying);
        ObjectAttributeRef tree = battleInfo(c.myPlayer);
        if (c.basePlayer)
            writeChildValue<StringAttribute>(getChildObject(tree, "CommonInfo", false), "BasePlayer", c.basePlayer);
        module.loadMapSave(tree);
        EXPECT_EQ(c.owner, module.getBaseOwner());
        EXPECT_EQ(c.player, module.getMyPlayerNum());
        EXPECT_EQ(c.nation, module.getMyNation());
    }
}

TEST_F(TacticLevelModuleMissionTest, aHandedOverBattleWithoutBasePlayerHoldsTheGroundUnitsFire)
{
    TacticLevelModule& module = activateWithUnits();
    TLUnit* battery = addUnit(module, "Battery", TLUnit::UF_SHIP);
    // Ground units are marked as ships too, so the battery carries both marks. The cruiser has
    // only the ship mark, which makes the ground mark the one difference that can explain the
    // result.
    battery->IsShip = true;
    battery->IsGround = true;
    battery->PlayerID = 1;
    TLUnit* ship = addUnit(module, "Cruiser", TLUnit::UF_SHIP);
    ship->IsShip = true;
    ObjectAttributeRef withBase = battleInfo("Player_0");
    writeChildValue<StringAttribute>(getChildObject(withBase, "CommonInfo", false), "BasePlayer", "Player_1");
    module.loadMapSave(withBase);
    EXPECT_TRUE(battery->canFire());
    // The same level gets a second tree, this time without a base player. The battery, which could
    // fire a moment ago, must now hold its fire, while the cruiser is unaffected.
    module.loadMapSave(battleInfo("Player_0"));
    EXPECT_FALSE(battery->canFire());
    EXPECT_TRUE(ship->canFire());
}

TEST_F(TacticLevelModuleMissionTest, handedOverModificationsGoToTheSides)
{
    TacticLevelModule& module = env.make();
    ObjectAttributeRef tree = battleInfo("Player_0");
    ObjectAttributeRef mods = getChildObject(tree, "Modifications", true);
    ObjectAttributeRef first =
        getChildObject(getChildObject(mods, "Player_0", true), "AvailableModifications", true);
    module.loadMapSave(tree);
    // The side receives the very object from the tree, compared by address. A side the tree does
    // not mention has none, and loading a tree without modifications removes those of the battle
    // before.
    EXPECT_EQ(first.get(), TLAISupervisor::getSideModifications(0).get());
    EXPECT_FALSE(TLAISupervisor::getSideModifications(1));
    module.loadMapSave(battleInfo("Player_0"));
    EXPECT_FALSE(TLAISupervisor::getSideModifications(0));
}

TEST_F(TacticLevelModuleMissionTest, fullModNamePreviewsItsTemplate)
{
    TacticLevelModule& module = activateWithUnits();
    struct Case { const char* fullModName; const char* templateName; bool missing; };
    // A name of three parts previews its middle one, "Yamato". A name of only two parts asks for
    // "Benson" instead, and the third case lets that creation fail to see the message.
    const Case cases[] = {
        {"Ships.Yamato.Refit", "Yamato", false},
        {"Ships.Yamato", "Benson", false},
        {"Ships.Yamato", "Benson", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.fullModName) + (c.missing ? " missing" : ""));
        host->asked.clear();
        host->missing = c.missing ? std::set<std::string>{c.templateName} : std::set<std::string>{};
        // The preview's full name is not known beforehand and earlier previews may still be there.
        // The names present before the load are noted, so the new unit is the one not among them.
        std::set<std::string> before;
        for (const auto& [name, unit] : module.getUnitManager()->getUnits())
            before.insert(name);
        ObjectAttributeRef tree = battleInfo("Player_1");
        writeChildValue<StringAttribute>(tree, "FullModName", c.fullModName);
        log().lines.clear();
        module.loadMapSave(tree);
        ASSERT_EQ(1u, host->asked.size());
        EXPECT_EQ(c.templateName, host->asked[0]);
        EXPECT_EQ(c.missing, log().contains(std::string("Failed to create a 3D view of unit ") + c.fullModName));
        std::vector<const TLUnit*> made;
        for (const auto& [name, unit] : module.getUnitManager()->getUnits())
            if (before.count(name) == 0)
                made.push_back(unit.get());
        ASSERT_EQ(c.missing ? 0u : 1u, made.size());
        if (!c.missing)
        {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix.
            EXPECT_EQ(0u, made[0]->getNameRef().rfind("3D_Unit_", 0));
            EXPECT_EQ(1, made[0]->getPlayerId());
            EXPECT_EQ(Ogre::Vector3(0.0f, 100.0f, 0.0f), made[0]->Pos);
        }
    }
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, activationModeFromTheTree)
{
    struct Case { const char* mode; int expected; bool lit; };
    // Only the two known words give a mode, 1 or 2. An empty or unknown word gives 0. In the modes
    // other than 0, play may continue after the mission is won and the two buttons are lit.
    const Case cases[] = {
        {"FromBase", 1, true},
        {"FromEditor", 2, true},
        {"", 0, false},
        {"Planner", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        env.module.reset();
        TacticLevelModule& module = env.make();
        // The buttons outlive the module, so light left on by the first two cases would reach the
        // later ones. Switching it off here means that any light seen below comes from this load.
        for (int button : {1, 2})
            minimapButton(button)->setLighting(false, 0);
        ObjectAttributeRef tree = battleInfo("Player_0");
        writeChildValue<StringAttribute>(tree, "ActivationMode", c.mode);
        module.loadMapSave(tree);
        EXPECT_EQ(c.expected, module.getActivationMode());
        EXPECT_EQ(c.lit, module.getContPlayAfterWinMis());
        for (int button : {1, 2})
            EXPECT_EQ(c.lit, minimapButton(button)->isLighting());
    }
}

TEST_F(TacticLevelModuleMissionTest, noTreeBuildsTheEmptyOpenOceanLevel)
{
    TacticLevelModule& module = env.make();
    configureMaps();
    // A real tree is loaded first, so the null one meets a level that already has a battle. It
    // must start over with the ocean map and mode 0, and not reuse the earlier tree.
    module.loadMapSave(battleInfo("Player_0"));
    env.level.context->doString("loaded_maps = ''");
    EXPECT_TRUE(module.loadMapSave(AttributeRef()));
    EXPECT_TRUE(log().contains("not find file battleinfo.xml create empty level"));
    EXPECT_EQ("ocean_file;", loadedMaps());
    EXPECT_EQ(0, module.getActivationMode());
}

TEST_F(TacticLevelModuleMissionTest, playerNationInSinglePlay)
{
    struct Case { int myNation; int myPlayer; bool cooperative; int player; int nation; };
    // The asked player gets the local nation if he is the local player, otherwise the other of 1
    // and 2. Player 5 with nation 2 on the local side gives 1. In cooperative play side 0 takes
    // the local place, so player 3 is answered with 1 even though that is the local number.
    const Case cases[] = {
        {1, 0, false, 0, 1},
        {1, 0, false, 1, 2},
        {2, 1, false, 1, 2},
        {2, 1, false, 0, 1},
        {2, 1, false, 5, 1},
        {2, 3, true, 0, 2},    // cooperative: side 0 is the local side
        {2, 3, true, 3, 1},
    };
    TacticLevelModule& module = env.make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.myNation << " " << c.myPlayer << " " << c.cooperative << " " << c.player);
        // A mission of that nation sets it, as a mission file does.
        module.loadMission(writeMission("nation.mis", "<MissionName value=\"nation\"/><Nation value=\"" +
                                                          std::to_string(c.myNation) + "\"/>", ""));
        // The player number is set after the mission is loaded, so the load cannot overwrite the
        // value under test.
        module.setMyPlayer(c.myPlayer);
        module.setCooperative(c.cooperative);
        EXPECT_EQ(c.nation, module.getPlayerNation(c.player));
    }
}

TEST_F(TacticLevelModuleMissionTest, playerNationFollowsTheBattleInfo)
{
    struct Case { const char* myPlayer; int player; int nation; };
    const Case cases[] = {
        {"Player_0", 0, 1},
        {"Player_0", 1, 2},
        {"Player_1", 1, 2},
        {"Player_1", 0, 1},
        {"Player_1", 4, 1},
    };
    TacticLevelModule& module = env.make();
    TLBattleInfo record;
    // Before any tree is loaded there is nothing to report, and the function says so by returning
    // false.
    EXPECT_FALSE(module.getMissionInfo(&record));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.myPlayer) + " asks " + std::to_string(c.player));
        module.loadMapSave(battleInfo(c.myPlayer));
        // The local player number must not matter: the tree decides.
        module.setMyPlayer(c.player);
        EXPECT_EQ(c.nation, module.getPlayerNation(c.player));
        // A null target is answered with false although a tree is loaded, so false does not by
        // itself mean that there is no battle info.
        EXPECT_FALSE(module.getMissionInfo(nullptr));
        ASSERT_TRUE(module.getMissionInfo(&record));
        EXPECT_EQ(c.myPlayer, record.myPlayerText);
    }
}

TEST_F(TacticLevelModuleMissionTest, setBaseOwnerWritesTheTreeOnlyForANewOwner)
{
    TacticLevelModule& module = env.make();
    module.activate();
    ObjectAttributeRef tree = battleInfo("Player_0");
    module.loadMapSave(tree);
    ObjectAttributeRef common = getChildObject(tree, "CommonInfo", false);
    ASSERT_EQ(0, module.getMode());
    struct Case { int owner; bool write; const char* written; int missionBase; };
    // The rows build on each other. Row three makes 0 the owner without writing, so row four sees
    // no change and the tree keeps "Player_1". Only after the owner has been 9 does 0 count as new
    // and get written. An owner outside the players is kept as 9 by the module but recorded as -1
    // in the mission.
    const Case cases[] = {
        {-1, true, "(missing)", -1},   // the current owner in mode 0: nothing
        {1, true, "Player_1", 1},
        {0, false, "Player_1", 0},
        {0, true, "Player_1", 0},      // unchanged again
        {9, true, "Player_1", -1},     // outside the players
        {0, true, "Player_0", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.owner << (c.write ? " write" : ""));
        module.setBaseOwner(c.owner, false, c.write);
        EXPECT_EQ(c.owner, module.getBaseOwner());
        EXPECT_EQ(c.written, childText(common, "BasePlayer"));
        EXPECT_EQ(c.missionBase, module.getMissionRecord().basePlayer);
    }
    module.deactivate();
}

TEST_F(TacticLevelModuleMissionTest, setBaseOwnerHandsTheBaseUnitsOver)
{
    TacticLevelModule& module = activateWithUnits();
    // The flag 0x400 is what sets the two structures apart from the cruiser, and the handover has
    // to go by it.
    TLUnit* structure = addUnit(module, "Depot", 0x400);
    TLUnit* sharedStructure = addUnit(module, "Hangar", 0x400);
    // A structure meant for all players keeps its owner when the base changes hands.
    sharedStructure->setStatusString("ForAllPlayers");
    TLUnit* ship = addUnit(module, "Cruiser", TLUnit::UF_SHIP);
    for (TLUnit* unit : {structure, sharedStructure, ship})
    {
        unit->setPlayerId(0, true);
        // The selectable flag is cleared on all three first, so finding it later on the depot
        // shows that the handover set it.
        unit->resetFlags(TLUnit::UF_SELECTABLE);
    }
    module.setBaseOwner(1, false, false);
    EXPECT_EQ(1, structure->getPlayerId());
    EXPECT_NE(0u, structure->Flags & TLUnit::UF_SELECTABLE);
    EXPECT_EQ(0, sharedStructure->getPlayerId());
    EXPECT_EQ(0, ship->getPlayerId());
    EXPECT_EQ(0u, ship->Flags & TLUnit::UF_SELECTABLE);
    deactivate(module);
}

TEST_F(TacticLevelModuleMissionTest, activationLoadsWhatTheLevelWasGiven)
{
    TacticLevelModule& module = env.make();
    configureMaps();
    const std::string mission = writeMission("start.mis", "<MissionName value=\"start\"/><Nation value=\"2\"/>", "");
    // The map and the mission are only noted here; the loading happens inside activate. The
    // mission names no map of its own, so "chosen;" alone is expected.
    module.setMapToLoad("chosen");
    module.setMissionToLoad(mission);
    module.activate();
    EXPECT_EQ("chosen;", loadedMaps());
    EXPECT_EQ("start", module.getMissionRecord().missionName);
    EXPECT_EQ(2, module.getMyNation());
    module.deactivate();

    // A handed-over tree wins over the map and mission set.
    env.level.context->doString("loaded_maps = ''");
    ObjectAttributeRef handedOver = battleInfo("Player_1");
    writeChildValue<StringAttribute>(getChildObject(handedOver, "CommonInfo", false), "Map", "handed");
    writeChildValue<StringAttribute>(getChildObject(handedOver, "CommonInfo", false), "BasePlayer", "Player_1");
    // The map and mission set above were not reset, so the later "handed;" shows that the tree
    // replaces them instead of adding to them.
    env.shell->interModuleData = handedOver;
    module.activate();
    // The mission of the first battle no longer chooses the modifications.
    env.level.env.provider.asked.clear();
    // The result is not needed. The call makes the modifications be fetched, and the provider's
    // first request then shows which file is chosen: the general one, not one for the mission
    // "start".
    TLAISupervisor::getDefaultModifications();
    ASSERT_FALSE(env.level.env.provider.asked.empty());
    EXPECT_EQ("OEModifications.xml", env.level.env.provider.asked.front());
    EXPECT_EQ("handed;", loadedMaps());
    EXPECT_EQ(1, module.getMyPlayerNum());
    EXPECT_EQ(1, module.getBaseOwner());
    EXPECT_EQ(handedOver->getChild("CommonInfo").get(), module.getBattleInfo().get());
    module.deactivate();
}

TEST_F(TacticLevelModuleMissionTest, activationWithoutMapOrTreeReadsTheDefaultBattleInfo)
{
    TacticLevelModule& module = env.make();
    configureMaps();
    // The file is found relative to the working directory.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The level looks for the file from the working directory through the parent folder, so the
    // test works in "bin" next to "data".
    const std::filesystem::path work = env.level.env.folder / "bin";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(env.level.env.folder / "data/modules/tl");
    env.level.env.writeFile("data/modules/tl/battleInfo.xml",
        "<root><object name=\"BattleInfo\"><object name=\"CommonInfo\">"
        "<string name=\"Map\" value=\"default_map\"/><string name=\"MyPlayer\" value=\"Player_0\"/>"
        "</object></object></root>");
    std::filesystem::current_path(work);
    module.activate();
    // The working directory belongs to the whole process, so it is put back right after the
    // activation and before any check.
    std::filesystem::current_path(previous);
    EXPECT_EQ("default_map;", loadedMaps());
    EXPECT_EQ("Return", childText(ObjectAttributeRef(module.getBattleInfo()), "ReturnStatus"));
    module.deactivate();
}

TEST_F(TacticLevelModuleMissionTest, unitsShareTheLoadingBarUpToFourFifths)
{
    TacticLevelModule& module = env.make();
    const std::string file = writeMission("bar.mis", "<MissionName value=\"bar\"/>",
        "<Units>" + unitElement("A", "Ships.Good.Prototype", 0, "") + unitElement("B", "Broken", 0, "") +
        unitElement("C", "Plain", 1, "") + "</Units>");
    showSplash();
    // The bar starts at 0.5 to show that the units' share begins at a fixed 0.12 and not at the
    // value on display.
    setSplashProgress(0.5f, false, false);
    // Three units divide the way from 0.12 to 0.8, which is about 0.227 each. The end is reached
    // only if those that fail are counted too.
    ASSERT_TRUE(module.loadMission(file));
    // From 0.12, whatever the bar showed, to 0.8; units that cannot be made
    // (here none can: the level has no battle) take their share too.
    EXPECT_NEAR(0.8f, getSplashProgress(), 1e-5f);
    EXPECT_EQ(u"InfoLoadUnits", splashCaption());
    hideSplash();
}

TEST_F(TacticLevelModuleMissionTest, aBareMissionNameThatIsNoFileIsAnArchiveResource)
{
    const std::filesystem::path archive = env.level.env.folder / "archive";
    std::filesystem::create_directories(archive);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the folder is registered as an archive.
    std::ofstream(archive / "packed.mis") << "<All><MissionInfo><MissionName value=\"packed\"/></MissionInfo>"
                                             "<Units>" + unitElement("Packed1", "Plain", 0, "") + "</Units></All>";
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(archive.string(), "FileSystem"));
    TacticLevelModule& module = activateWithUnits();
    ASSERT_TRUE(module.loadMission("packed.mis"));
    EXPECT_EQ("packed", module.getMissionRecord().missionName);
    // The record keeps the bare name as it was given, not the place inside the archive where it
    // was found.
    EXPECT_EQ("packed.mis", module.getMissionRecord().fileName);
    EXPECT_NE(nullptr, unit(module, "Packed1"));
    // A file of that name wins over the archives.
    writeMission("packed.mis", "<MissionName value=\"loose\"/>", "");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(env.level.env.folder);
    // The answer is stored and checked only after the old directory is restored, because a failing
    // ASSERT leaves the test at once and would skip the restoring.
    const bool loaded = module.loadMission("packed.mis");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
    EXPECT_EQ("loose", module.getMissionRecord().missionName);
    deactivate(module);
    // Resource locations belong to the global resource manager and would stay for later tests,
    // which could then find "packed.mis" by its bare name.
    Ogre::ResourceGroupManager::getSingleton().removeResourceLocation(archive.string(),
                                                                      OgreExt::COMMON_RESOURCE_GROUP);
}
