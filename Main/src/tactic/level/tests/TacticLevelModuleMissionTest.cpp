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

#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string tableBytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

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
        asked.push_back(templateName);
        if (templateName != "Broken")
            module.getUnitManager()->add(
                TLUnitRef(new TLUnit(name, makeObjectAttribute(templateName), module.getUnitRoot())));
    }

    TacticLevelModule& module;
    std::vector<std::string> asked;
};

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
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        env.level.env.provider.resources["MissionsText.tt"] = tableBytes(
            u"; texts\r\n##NEW_REC##\r\nBEGIN\r\nSail at dawn\r\nThe fleet sails at dawn.\r\n##TEXT_END##\r\n"
            u"##NEW_REC##\r\nTASK\r\n##TEXT_BEGIN##\r\nSink the convoy.\r\n##TEXT_END##\r\n");
        env.level.context->doString("loaded_maps = '' function tl_load_map (name) "
                                    "loaded_maps = loaded_maps .. name .. ';' end");
    }
    void TearDown() override
    {
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::clearSideModifications();
        TLUnitHost::install(nullptr);
    }

    RecordingSink& log() { return env.level.env.log; }
    std::string loadedMaps() { return globalText(*env.level.context, "loaded_maps"); }
    ObjectAttributeRef tlevel() { return getChildObject(env.shell->config, "TLevel", true); }
    void configureMaps(bool withList = true)
    {
        writeChildValue<StringAttribute>(tlevel(), "PathToMaps", env.level.env.path(""));
        writeChildValue<StringAttribute>(tlevel(), "OpenOceanMapName", "ocean");
        if (withList)
            env.level.env.writeFile("tlmaps.xml", MAP_LIST);
    }
    void setBaseMap(const std::string& base, const std::string& map)
    {
        if (!env.shell->gameParams)
            env.shell->gameParams = makeObjectAttribute("GameParams");
        ObjectAttributeRef bases = getChildObject(ObjectAttributeRef(env.shell->gameParams), "Bases", true);
        writeChildValue<StringAttribute>(getChildObject(bases, base, true), "MapFile", map);
    }
    std::string writeMission(const std::string& name, const std::string& info, const std::string& units)
    {
        env.level.env.writeFile(name, "<All><MissionInfo>" + info + "</MissionInfo>" + units + "</All>");
        return env.level.env.path(name);
    }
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
        Ogre::Overlay* splash = Ogre::OverlayManager::getSingleton().getByName("SplashScreen");
        for (Ogre::OverlayContainer* element : splash->get2DElements())
            if (auto* info = OgreExt::GuiElement::from(findOverlayElement(element->getName() + "/Common/ProgressBarInfo")))
                return info->getCaptionW();
        return u"<no bar>";
    }
    void showSplash()
    {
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
        TacticLevelModule& module = env.make();
        module.activate();
        host = std::make_unique<UnitMakingHost>(module);
        TLUnitHost::install(host.get());
        return module;
    }
    void deactivate(TacticLevelModule& module)
    {
        TLUnitHost::install(&module);
        module.deactivate();
    }
    TLUnit* unit(TacticLevelModule& module, const std::string& name)
    {
        return module.getUnitManager()->getUnit(name).get();
    }
    bool inPlayerTree(TacticLevelModule& module, int player, TLUnit* unit)
    {
        return findAINodeOfUnit(module.getPlayerData(player).aiRoots, unit) != nullptr;
    }
    ObjectAttributeRef battleInfo(const std::string& myPlayer)
    {
        ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
        ObjectAttributeRef common = getChildObject(tree, "CommonInfo", true);
        writeChildValue<StringAttribute>(common, "MyPlayer", myPlayer);
        return tree;
    }

    LevelEnvironment env;
    std::unique_ptr<UnitMakingHost> host;
};
} // namespace

TEST_F(TacticLevelModuleMissionTest, missionWithoutUnitsRunsItsScriptAndFillsTheDescription)
{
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
    const auto& units = module.getUnitManager()->getUnits();
    EXPECT_EQ(1u, units.size());
    EXPECT_EQ(1u, units.count("Keeper"));
    EXPECT_EQ(u"Sink the convoy.\n\nDescription\nThe fleet sails at dawn.\n\n", module.getMissionDescription());
    module.deactivate();
}

TEST_F(TacticLevelModuleMissionTest, aFailingMissionScriptIsLoggedAndTheLoadGoesOn)
{
    env.level.env.provider.resources["broken.lua"] = "this is not lua";
    TacticLevelModule& module = env.make();
    const std::string file = writeMission("broken.mis", "<MissionName value=\"broken\"/><Nation value=\"1\"/>", "");
    EXPECT_TRUE(module.loadMission(file));
    EXPECT_TRUE(log().contains("An error has occured while executing mission script res://broken.lua"));
    EXPECT_EQ(1, module.getMyNation());
}

TEST_F(TacticLevelModuleMissionTest, aFileWithoutMissionNameAnswersFalseAfterClearingRecordAndModifications)
{
    env.level.env.provider.resources["OEModifications.xml"] =
        "<root><object name=\"Mods\"><integer name=\"Version\" value=\"1\"/></object></root>";
    TacticLevelModule& module = env.make();
    ASSERT_TRUE(module.loadMission(writeMission("first.mis", "<MissionName value=\"first\"/>", "")));
    TLAISupervisor::setCurrentMission("");
    const ObjectAttributeRef cached = TLAISupervisor::getDefaultModifications();
    ASSERT_TRUE(cached);
    const std::string file = writeMission("nameless.mis", "<MapName value=\"reef\"/><Nation value=\"2\"/>", "");
    const StringW description = module.getMissionDescription();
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
    module.loadMap("");
    EXPECT_EQ("", loadedMaps());
    EXPECT_EQ(u"before", splashCaption());
    EXPECT_FLOAT_EQ(0.5f, getSplashProgress());

    const std::string name = "a\"); evil = true --\\";
    module.loadMap(name);
    EXPECT_EQ(name + ";", loadedMaps());
    EXPECT_TRUE(env.level.isNil("evil"));
    EXPECT_EQ(u"InfoLoadTerrain", splashCaption());
    EXPECT_FLOAT_EQ(0.1f, getSplashProgress());
    hideSplash();
}

TEST_F(TacticLevelModuleMissionTest, loadMapWithoutTheLevelFunctionIsLogged)
{
    TacticLevelModule& module = env.make();
    env.level.context->removeGlobal("tl_load_map");
    module.loadMap("reef");
    EXPECT_TRUE(log().contains("tl_load_map"));
}

TEST_F(TacticLevelModuleMissionTest, missionUnitsAreMadeInOrderSkippingThoseThatCannotBe)
{
    TacticLevelModule& module = activateWithUnits();
    const std::string file = writeMission("units.mis", "<MissionName value=\"units\"/>",
        "<Units>" +
        unitElement("Cruiser1", "Ships.Good.Prototype", 0,
                    "<Position x=\"100\" z=\"-200\"/><OrientationW value=\"0\"/><OrientationY value=\"1\"/>") +
        unitElement("Lost", "Ships.Broken.Prototype", 0, "") +
        unitElement("Fighter1", "Airplanes.Fast.Prototype", 1, "<Status value=\"forallplayers\"/>") +
        unitElement("Plain", "Plain", 1, "<Status value=\"Patrol\"/>") +
        "</Units>");
    ASSERT_TRUE(module.loadMission(file));
    EXPECT_EQ((std::vector<std::string>{"Good", "Broken", "Fast", "Plain"}), host->asked);
    EXPECT_EQ(nullptr, unit(module, "Lost"));
    TLUnit* cruiser = unit(module, "Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    EXPECT_EQ(0, cruiser->getPlayerId());
    EXPECT_TRUE(inPlayerTree(module, 0, cruiser));
    EXPECT_EQ(Ogre::Vector3(100.0f, 0.0f, -200.0f), cruiser->Pos);
    EXPECT_TRUE(cruiser->getSceneNode()->getOrientation().equals(Ogre::Quaternion(0, 0, 1, 0), Ogre::Radian(1e-4f)));
    EXPECT_EQ("Default", cruiser->UntiStatusString);
    // Single play: "ForAllPlayers" in any case makes one unit without status.
    TLUnit* fighter = unit(module, "Fighter1");
    ASSERT_NE(nullptr, fighter);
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
    auto client = std::make_unique<NetClient>();
    ASSERT_TRUE(module.hasNetClient());
    ASSERT_EQ(2, module.getPlayerCount());
    const std::string file = writeMission("net.mis", "<MissionName value=\"net\"/>",
        "<Units>" + unitElement("Escort", "Ships.Good.Prototype", 0, "<Status value=\"FORALLPLAYERS\"/>") +
        "</Units>");
    ASSERT_TRUE(module.loadMission(file));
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
