/*
 * Drives a battle module through activation and deactivation in one process and checks what a
 * battle builds, what it reads from the configuration and what it leaves behind. A typical test
 * takes the module from the fixture's environment, writes settings or scripts first because
 * activation reads them, activates, inspects, deactivates and inspects again. Several repeat the
 * cycle, since a battle has to start cleanly from what the one before it left. The module shares
 * process-wide state with the engine's singletons and with global manager pointers, so tests put
 * back the names, overlays, materials and meshes they change. Log lines, Lua globals and
 * constructor counters serve as evidence where the module has no getter.
 */
#include "TacticLevelModule.h"

#include "ConfigValues.h"
#include "LoadingScreen.h"
#include "ProgressBar.h"
#include "QMIndicatorManager.h"
#include "QuillmarApplication.h"
#include "SampleGuiData.h"
#include "TLLevelTestSupport.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitController.h"
#include "TLUnitGunFlash.h"
#include "TLUnitControllerManager.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneAdvancedDynamicModel.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLPlaneFirstDynamicModel.h"
#include "TLGravityUnitController.h"
#include "TLGuidedTorpedoUnitController.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"
#include "TLNullUnitController.h"
#include "TLPlayerMissileController.h"
#include "TLPlayerPlaneController.h"
#include "TLDeepBombUnitController.h"
#include "TLAirstripUnitController.h"
#include "TLUnitComponent.h"
#include "TLAISupervisor.h"
#include "AINode.h"
#include "TLScriptFunctions.h"
#include "TLSceneChecks.h"
#include "TLUIMinimap.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "AIOGroupMove.h"
#include "AIOrdersQueue.h"
#include "TLUIActionPanel.h"
#include "TLUserInterface.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "TLStaticObjectManager.h"
#include "TLTreeManager.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <QMGuiCtrls/CTooltipGuiElement.h>
#include "OgreExt/EventProcessor.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreControllerManager.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreOverlayContainer.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreRenderSystem.h>
#include <OgreTextureUnitState.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace
{
// Fixture that joins the level environment with a scratch folder for Lua scripts. The helpers work
// on the live configuration tree, so a setting has to be written before the activation that is
// meant to read it.
class TacticLevelActivationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests need no display check
        // of their own.
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The process id keeps test processes running side by side out of one another's scripts.
        // Tests within a process reuse the same folder name, which works because TearDown removes
        // the folder after each.
        scriptDir = std::filesystem::temp_directory_path() / ("qm_activation_" + std::to_string(::getpid()));
        std::filesystem::create_directories(scriptDir);
    }
    void TearDown() override
    {
        // The overload that takes an error code does not throw when the folder cannot be removed,
        // so a failed cleanup cannot fail a test that passed.
        std::error_code ignored;
        std::filesystem::remove_all(scriptDir, ignored);
    }

    // The sink collects lines over the whole test. A test that counts or compares lines clears it
    // just before the step it watches.
    RecordingSink& log() { return env.level.env.log; }
    ObjectAttributeRef tlevel() { return getChildObject(env.shell->config, "TLevel", true); }
    // A script file named under `key` of the level's configuration.
    std::string configureScript(const std::string& key, const std::string& code)
    {
        const std::string path = (scriptDir / (key + ".lua")).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before an activation can read it. Opening truncates: a second call for the
        // same key replaces the earlier script, which the test of the failing script relies on.
        std::ofstream(path) << code;
        getChildAttribute<StringAttribute>(tlevel(), key, true)->setValue(path);
        return path;
    }
    bool scriptGlobalSet(const std::string& name)
    {
        // A global that was not set is nil, so the comparison gives false, the assert raises a Lua
        // error and doString returns something other than 0. A wrong value and a missing one
        // therefore both read as false.
        return env.level.context->doString("assert (" + name + " == true)") == 0;
    }
    Ogre::SceneNode* rootChild(TacticLevelModule& module, const std::string& name)
    {
        // Looks at the direct children of the scene's root and no deeper, and returns null when
        // none has the name. The cast down to SceneNode holds because the children of a scene node
        // are scene nodes themselves.
        Ogre::SceneNode* root = module.getSceneManager()->getRootSceneNode();
        for (Ogre::Node* child : root->getChildren())
            if (child->getName() == name)
                return static_cast<Ogre::SceneNode*>(child);
        return nullptr;
    }

    LevelEnvironment env;
    std::filesystem::path scriptDir;
};
}

// The second pass shows that a deactivated module can build the same roots, managers and view
// again. The module's getters are compared with the scene graph and with the global pointer, so
// that both ways to reach an object lead to the same one.
TEST_F(TacticLevelActivationTest, activationBuildsTheBattlesRootsManagersAndView)
{
    TacticLevelModule& module = env.make();
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.activate();
        for (const char* name : {"UnitRoot", "TerrainRoot", "RiverRoot"})
            EXPECT_NE(nullptr, rootChild(module, name)) << name;
        EXPECT_EQ(rootChild(module, "UnitRoot"), module.getUnitRoot());
        ASSERT_NE(nullptr, module.getTerrainManager());
        EXPECT_NE(nullptr, module.getUnitManager());
        EXPECT_EQ(module.getUnitManager(), theTLUnitManager);
        ASSERT_NE(nullptr, module.getIndicatorManager());
        EXPECT_EQ(10.0f, module.getIndicatorManager()->getDefWidth());
        EXPECT_EQ(20.0f, module.getIndicatorManager()->getDefHeight());
        EXPECT_TRUE(module.isActivated());

        Ogre::RenderTarget* window = module.getMainRenderTarget();
        // Stops the test here if the count is not one, because the next line takes viewport 0. A
        // viewport left over from the first pass would make it two in the second.
        ASSERT_EQ(1, window->getNumViewports());
        Ogre::Viewport* viewport = window->getViewport(0);
        EXPECT_EQ(module.getCamera(), viewport->getCamera());
        EXPECT_EQ("PlayerCam", viewport->getCamera()->getName());
        EXPECT_EQ(0, viewport->getZOrder());
        // Made without clearing; the frame activation draws hands it to the
        // facade, after whose drawing every frame clears again.
        EXPECT_TRUE(viewport->getClearEveryFrame());
        module.deactivate();
    }
}

// Checks the registry by count and by type, then checks ownership: after the battle the test's own
// references have to be the last ones. The nine are the two player controllers, looked up without
// being kept, and the seven held below.
TEST_F(TacticLevelActivationTest, theBattleRegistersTheUnitControllersAndReleasesThemAtItsEnd)
{
    TacticLevelModule& module = env.make();
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.activate();
        ASSERT_NE(nullptr, theTLUnitControllerManager);
        // Used only up to the deactivation, after which the global pointer is null.
        TLUnitControllerManager& controllers = *theTLUnitControllerManager;
        EXPECT_EQ(9u, controllers.getControllerCount());
        EXPECT_NE(nullptr, dynamic_cast<TLPlayerPlaneController*>(controllers.getController("PlayerPlane").get()));
        EXPECT_NE(nullptr, dynamic_cast<TLPlayerMissileController*>(controllers.getController("PlayerMissile").get()));
        // Taken while the battle runs, because the manager cannot be asked afterwards. The casts
        // below go by position in this array, for example 5 for the plain torpedo and 6 for the
        // guided one, so a change of order here has to be followed there.
        const SharedRef<TLUnitController> held[] = {controllers.getController("Airstrip"),
                                                    controllers.getController("DeepBomb"),
                                                    controllers.getController("Gravity"),
                                                    controllers.getController("Null"),
                                                    controllers.getController("Missile"),
                                                    controllers.getController("Torpedo"),
                                                    controllers.getController("GuidedTorpedo")};
        EXPECT_NE(nullptr, dynamic_cast<TLAirstripUnitController*>(held[0].get()));
        EXPECT_NE(nullptr, dynamic_cast<TLDeepBombUnitController*>(held[1].get()));
        EXPECT_NE(nullptr, dynamic_cast<TLGravityUnitController*>(held[2].get()));
        EXPECT_NE(nullptr, dynamic_cast<TLNullUnitController*>(held[3].get()));
        EXPECT_NE(nullptr, dynamic_cast<TLMissileUnitController*>(held[4].get()));
        EXPECT_NE(nullptr, dynamic_cast<TLGuidedTorpedoUnitController*>(held[6].get()));
        // The guided one moves a torpedo as the plain one does, and steers.
        EXPECT_EQ(nullptr, dynamic_cast<TLGuidedTorpedoUnitController*>(held[5].get()));
        // Together with the line before it, this tells the two torpedo controllers apart: entry 5
        // has to be the plain type and must not be the guided one.
        EXPECT_NE(nullptr, dynamic_cast<TLTorpedoUnitController*>(held[5].get()));
        module.deactivate();
        EXPECT_EQ(nullptr, theTLUnitControllerManager);
        // The test's references are the last: the battle let go of each.
        for (const SharedRef<TLUnitController>& controller : held)
            EXPECT_EQ(1, controller.useCount()) << controller->getName();
    }
}

// The register of group moves is static and outlives both the queue and the battle. An order left
// in it would let a new battle count members that belong to the last one, so activation has to
// empty it.
TEST_F(TacticLevelActivationTest, aNewBattleStartsWithoutTheGroupMovesOfTheLastOne)
{
    TacticLevelModule& module = env.make();
    AIOGroupMove::increaseGroupCounter();
    // Read after the increase, so the order created below joins this group and no group that an
    // earlier test may have used.
    const std::uint32_t group = AIOGroupMove::getGroupCounter();
    {
        AIOrdersQueue queue(nullptr);
        queue.addOrder(new AIOGroupMove(Ogre::Vector3(100.0f, 300.0f, 0.0f), 1), false);
    }
    // The queue is already destroyed here and the group still has its member. Without this check
    // the test could pass on a group that was empty before the activation.
    ASSERT_EQ(1u, AIOGroupMove::getGroupMembers(group).size());
    module.activate();
    EXPECT_TRUE(AIOGroupMove::getGroupMembers(group).empty());
    module.deactivate();
}

// The same ownership check as for the controllers: three models found by name, each of its
// expected type, and a use count of 1 once the battle has dropped its share.
TEST_F(TacticLevelActivationTest, theBattleRegistersTheFlightModelsAndReleasesThemAtItsEnd)
{
    TacticLevelModule& module = env.make();
    module.activate();
    ASSERT_NE(nullptr, theTLDynamicModelManager);
    TLDynamicModelManager& models = *theTLDynamicModelManager;
    EXPECT_EQ(3u, models.getModelCount());
    const SharedRef<TLDynamicModel> held[] = {models.getModel("DMPlaneArcade"), models.getModel("DMPlaneFirst"),
                                              models.getModel("DMPlaneAdvanced")};
    EXPECT_NE(nullptr, dynamic_cast<TLPlaneArcadeDynamicModel*>(held[0].get()));
    EXPECT_NE(nullptr, dynamic_cast<TLPlaneFirstDynamicModel*>(held[1].get()));
    EXPECT_NE(nullptr, dynamic_cast<TLPlaneAdvancedDynamicModel*>(held[2].get()));
    module.deactivate();
    EXPECT_EQ(nullptr, theTLDynamicModelManager);
    for (const SharedRef<TLDynamicModel>& model : held)
        EXPECT_EQ(1, model.useCount()) << model->getName();
}

// Activates twice on the same parameter tree, first without polars and then with one. The first
// battle finds 0 polars and logs one complaint, the second finds 1 and logs none, so the tables
// must be filled at activation and not once for the process.
TEST_F(TacticLevelActivationTest, theAdvancedFlightModelReadsThePolarsOfTheGameParametersAtEachActivation)
{
    TacticLevelModule& module = env.make();
    ObjectAttributeRef params = makeObjectAttribute("GameParams");
    env.shell->gameParams = params;
    struct Case
    {
        bool withPolars;
        std::size_t polars;
        int complaints;
    };
    // The order matters: the parameter tree is shared by both cases and the path added for the
    // second one stays in it, so the case without polars has to come first.
    const Case cases[] = {{false, 0, 1}, {true, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.withPolars);
        if (c.withPolars)
            params->getOrCreateByPath(AttributePath("Polares.1.01.Alpha"), ATTR_FLOAT);
        // Cleared in each case, or the complaint of the first activation would be counted again in
        // the second.
        log().lines.clear();
        module.activate();
        auto* advanced = dynamic_cast<TLPlaneAdvancedDynamicModel*>(
            theTLDynamicModelManager->getModel("DMPlaneAdvanced").get());
        ASSERT_NE(nullptr, advanced);
        EXPECT_EQ(c.polars, advanced->getTables().getPolarCount());
        int complaints = 0;
        for (const std::string& line : log().lines)
            complaints += line.find("Planedynamic Polares not found in GameParams !") != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.complaints, complaints);
        module.deactivate();
    }
}

namespace
{
// A variant-0 rack build of an aircraft that has no rack file: it takes the
// next variant of the rotation and builds nothing.
std::int32_t singlePlayRackProbe(TacticLevelModule& module)
{
    // The reference keeps the unit alive for the whole function while the plane data holds a bare
    // pointer to it. Declared first, it is destroyed last, so the pointer stays valid for as long
    // as the data exists.
    TLUnitRef unit(new TLUnit("rack_probe", makeObjectAttribute("plain"), module.getSceneManager()->getRootSceneNode()));
    TLPlaneUnitData data;
    data.owner = unit.get();
    data.createWeaponRack(0, ObjectAttributeRef());
    return data.rackVariant;
}
}

// The probe takes one step of the rotation in each battle. If the first battle gives variant 2,
// the second has to give 3; a rotation that started over at activation would give 2 again.
TEST_F(TacticLevelActivationTest, inSinglePlayTheRackRotationCarriesOnFromTheLastBattle)
{
    TacticLevelModule& module = env.make();
    module.activate();
    const std::int32_t first = singlePlayRackProbe(module);
    module.deactivate();
    module.activate();
    EXPECT_EQ(first + 1, singlePlayRackProbe(module));
    module.deactivate();
}

// Needs no activation, as the debug text goes straight to an overlay element looked up by name. A
// name without an element must be passed over without an exception, so callers need not check for
// it first.
TEST_F(TacticLevelActivationTest, debugTextGoesToTheOverlayElementOfThatNameWhenThereIsOne)
{
    TacticLevelModule& module = env.make();
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    Ogre::OverlayElement* line = overlays.createOverlayElement("TextArea", "TL/Debug/TestLine");
    module.setDebugText("TL/Debug/TestLine", "Pylon_X");
    EXPECT_EQ("Pylon_X", std::string(line->getCaption()));
    EXPECT_NO_THROW(module.setDebugText("TL/Debug/NoSuchLine", "doesn't defined"));
    // The overlay manager is a singleton, so the element would stay registered under its name for
    // later tests.
    overlays.destroyOverlayElement(line);
}

TEST_F(TacticLevelActivationTest, unitManagerIsMadeFromTheLevelsUnitManagerSettings)
{
    TacticLevelModule& module = env.make();
    // With true as the last argument missing children are created, so the path exists before the
    // first activation and its address can be compared.
    const ObjectAttributeRef templates = getChildObject(getChildObject(tlevel(), "UnitManager", true), "Templates", true);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.activate();
        ASSERT_NE(nullptr, module.getUnitManager());
        // Compares addresses, not contents: the unit manager has to work on the configuration's
        // own template object. What is added to the store during a battle therefore lands in the
        // configuration tree.
        EXPECT_EQ(templates.get(), module.getUnitManager()->getTemplateStore().get());
        module.deactivate();
    }
}

// Three cases cover a missing key, an explicit off and an explicit on. A missing key has to count
// as off.
TEST_F(TacticLevelActivationTest, coastFollowsTheConfigurationAndIsOffWhenMissing)
{
    struct Case
    {
        int value;   // -1: no key
        bool shown;
    };
    const Case cases[] = {{-1, false}, {0, false}, {1, true}};
    TacticLevelModule& module = env.make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Removes what the case before wrote. Without it the case for a missing key would depend
        // on its place in the table.
        tlevel()->removeChild("ShowCoast");
        if (c.value >= 0)
            getChildAttribute<BooleanAttribute>(tlevel(), "ShowCoast", true)->setValue(c.value != 0);
        module.activate();
        EXPECT_EQ(c.shown, module.getTerrainManager()->isCoastShown());
        module.deactivate();
    }
}

// A script that does not parse must not stop the battle: the error goes to the log together with
// the script's path, and the module still ends up activated with its unit manager in place.
TEST_F(TacticLevelActivationTest, initialisationScriptRunsAndAFailingOneIsLogged)
{
    TacticLevelModule& module = env.make();
    configureScript("InitScript", "tl_init_ran = true");
    module.activate();
    EXPECT_TRUE(scriptGlobalSet("tl_init_ran"));
    module.deactivate();

    // Replaces the working script under the same key. The returned path is kept because the
    // expected log line ends with it.
    const std::string broken = configureScript("InitScript", "this is not lua (");
    module.activate();
    EXPECT_TRUE(log().contains("An error has occured while executing TL initialisation script " + broken));
    EXPECT_TRUE(module.isActivated());
    EXPECT_NE(nullptr, module.getUnitManager());
    module.deactivate();
}

// Puts an indicator, a light, fog, a node and a message into the battle, then deactivates twice.
// The second call finds a module that is already inactive and has to leave the same empty state
// without failing.
TEST_F(TacticLevelActivationTest, deactivationLeavesTheSceneAndModuleEmpty)
{
    TacticLevelModule& module = env.make();
    configureScript("ShutdownScript", "tl_shutdown_ran = true");
    module.activate();
    Ogre::SceneManager* scene = module.getSceneManager();
    module.getIndicatorManager()->createIndicator(Ogre::Vector3::ZERO, "", 5, 0.1f, 0, "flag");
    scene->createLight("Sun");
    scene->setFog(Ogre::FOG_LINEAR, Ogre::ColourValue::Red, 0.01f, 10, 100);
    module.getUnitRoot()->createChildSceneNode("Ship");
    module.addMessage(utf8ToUtf16("Hello"), 0, Ogre::ColourValue::Red);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.deactivate();
        // The module builds its next battle into this same scene, so nodes left under the root
        // would meet those of the next activation.
        EXPECT_EQ(0u, scene->getRootSceneNode()->numChildren());
        for (const char* type : {"Entity", "BillboardSet", "Light", "ParticleSystem"})
            EXPECT_TRUE(scene->getMovableObjects(type).empty()) << type;
        EXPECT_EQ(Ogre::FOG_NONE, scene->getFogMode());
        EXPECT_EQ(0, module.getMainRenderTarget()->getNumViewports());
        EXPECT_EQ(nullptr, module.getIndicatorManager());
        EXPECT_EQ(nullptr, module.getTerrainManager());
        EXPECT_EQ(nullptr, module.getUnitManager());
        EXPECT_EQ(nullptr, module.getUnitRoot());
        EXPECT_EQ(nullptr, module.getCamera());
        EXPECT_FALSE(module.isActivated());
        // From here on the plain values have to be back at their defaults, for example -1 for the
        // base owner and 1.0 for the game speed. A value carried over would change how the next
        // battle starts.
        EXPECT_EQ(1, module.getMode());
        EXPECT_EQ(0, module.getActivationMode());
        EXPECT_EQ(0, module.getMyPlayerNum());
        EXPECT_EQ(-1, module.getBaseOwner());
        EXPECT_EQ(1.0f, module.getGameSpeed());
        EXPECT_TRUE(module.getMessageLines().getLines().empty());
        EXPECT_TRUE(module.getMessageLines().getLog().empty());
        EXPECT_EQ(nullptr, TLUnitHost::get());
    }
    // Asked after the battle has ended, so the script context has to outlive the battle and keep
    // the globals the shutdown script set.
    EXPECT_TRUE(scriptGlobalSet("tl_shutdown_ran"));
}

// Fixes the stages of the teardown and their order through the log. The whole list is compared, so
// a stage that is missing, added, repeated or moved fails the test; whoever changes the teardown
// has to change this list with it.
TEST_F(TacticLevelActivationTest, deactivationLogsItsStagesInOrder)
{
    TacticLevelModule& module = env.make();
    module.activate();
    // Drops the lines of the activation, so that what is collected below comes from the
    // deactivation.
    log().lines.clear();
    module.deactivate();
    const std::string info = "TacticLevelModule::deactivate: ";
    const std::vector<std::string> expected = {
        info + "1", info + "2", info + "3", info + "4", info + "5", info + "6",
        info + "Destroying sun and flares.",
        info + "Destroying first occlusion query object.",
        info + "Destroying second occlusion query object.",
        info + "Removing main window's viewports.",
        info + "Destroying root scene node's children.",
        info + "Cleaning up the ParticleSystemManager.",
        info + "Destroying animations.",
        info + "Removing scene entities.",
        info + "Removing billboards.",
        info + "Removing lights.",
    };
    std::vector<std::string> stages;
    for (const std::string& line : log().lines)
        if (line.find("TacticLevelModule::deactivate: ") != std::string::npos)
            stages.push_back(line);
    EXPECT_EQ(expected, stages);
}

// Runs three full cycles, so that something growing by one per battle shows against the state
// before the first. The camera count is taken before any activation and has to return after each
// end.
TEST_F(TacticLevelActivationTest, repeatedBattlesLeaveTheSceneAsTheyFoundIt)
{
    TacticLevelModule& module = env.make();
    Ogre::SceneManager* scene = module.getSceneManager();
    const std::size_t cameras = battleCameraCount(*scene);
    const Ogre::Camera* minimapCamera = nullptr;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        module.activate();
        // Each battle's minimap finds the camera of the first one again.
        ASSERT_NE(nullptr, module.getMinimap());
        // Remembers the camera of the first battle's minimap. The later battles have to come up
        // with the same object, not with one of the same name made anew.
        if (minimapCamera == nullptr)
            minimapCamera = module.getMinimap()->getCamera();
        EXPECT_EQ(minimapCamera, module.getMinimap()->getCamera());
        module.getIndicatorManager()->createIndicator(Ogre::Vector3(1, 2, 3), "", 5, 0.1f, 0, "");
        module.getUnitRoot()->createChildSceneNode();
        module.deactivate();
        EXPECT_EQ(nullptr, module.getMinimap());
        EXPECT_EQ(0u, scene->getRootSceneNode()->numChildren());
        EXPECT_TRUE(scene->getMovableObjects("BillboardSet").empty());
        EXPECT_EQ(cameras, battleCameraCount(*scene));
    }
}

// The static object manager has to be reachable through the module and the global pointer, be
// listed among the unit manager's object sources, and be gone through both pointers after the
// battle.
TEST_F(TacticLevelActivationTest, everyBattleHasItsStaticObjectManagerStepsItPausedOrNotAndEndsIt)
{
    TacticLevelModule& module = env.make();
    // The frame lasts exactly one logic step, so one call is enough to make the module advance.
    const Ogre::FrameEvent step{0.0f, TacticLevelModule::LOGIC_STEP_SECONDS};
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.activate();
        TLStaticObjectManager* statics = module.getStaticObjectManager();
        ASSERT_NE(nullptr, statics);
        EXPECT_EQ(statics, theTLStaticObjectManager);
        const std::vector<TLObjectSource*>& sources = theTLUnitManager->getObjectSources();
        EXPECT_NE(sources.end(), std::find(sources.begin(), sources.end(), statics));
        const std::uint32_t before = statics->getFrameCounter();
        module.onFrameStarted(step);
        module.applyPause(true);
        module.onFrameStarted(step);
        // One step came from the running battle and one from the paused one. A counter that went
        // from 10 to 11 would mean that the pause also stops the static objects.
        EXPECT_EQ(before + 2, statics->getFrameCounter());
        module.applyPause(false);
        module.deactivate();
        EXPECT_EQ(nullptr, module.getStaticObjectManager());
        EXPECT_EQ(nullptr, theTLStaticObjectManager);
    }
}

// Three cases: trees that can burn, trees that cannot, and no trees while the fire switch is on.
// In the last one no manager may exist, so the switch alone does not bring one into being.
TEST_F(TacticLevelActivationTest, theTreeManagerComesWithTheShownTreesAfterTheBuildingsWithItsFireSwitch)
{
    TacticLevelModule& module = env.make();
    struct Case
    {
        bool showTrees;
        bool fireable;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(std::to_string(c.showTrees) + " " + std::to_string(c.fireable));
        getChildAttribute<BooleanAttribute>(tlevel(), "ShowTrees", true)->setValue(c.showTrees);
        getChildAttribute<BooleanAttribute>(tlevel(), "FireableTrees", true)->setValue(c.fireable);
        module.activate();
        TLTreeManager* trees = module.getTreeManager();
        ASSERT_EQ(c.showTrees, trees != nullptr);
        EXPECT_EQ(trees, theTLTreeManager);
        if (trees != nullptr)
        {
            EXPECT_EQ(c.fireable, trees->fireableTrees);
            // Offered map entries after the buildings.
            const std::vector<TLObjectSource*>& sources = theTLUnitManager->getObjectSources();
            const auto buildings = std::find(sources.begin(), sources.end(), module.getStaticObjectManager());
            const auto forests = std::find(sources.begin(), sources.end(), trees);
            // Comparing positions proves the order in the list. If the buildings were missing,
            // their iterator would be the end and not lie before the forests; the second half
            // catches missing trees.
            EXPECT_TRUE(buildings < forests && forests != sources.end());
            getChildAttribute<BooleanAttribute>(tlevel(), "FireableTrees", true)->setValue(!c.fireable);
            // The switch is turned over in the configuration while the battle runs. Applying the
            // options has to carry it to the existing manager, without a new activation.
            module.applyOptions();
            EXPECT_EQ(!c.fireable, trees->fireableTrees);
        }
        module.deactivate();
        EXPECT_EQ(nullptr, module.getTreeManager());
        EXPECT_EQ(nullptr, theTLTreeManager);
    }
}

// Only names that end in .svb or .sog may go. The survivors probe the edges: a file called svb
// without a dot, one with .svb in the middle, another extension, and a folder.
TEST_F(TacticLevelActivationTest, objectCacheLosesOnlyItsCacheFiles)
{
    const std::filesystem::path cache = scriptDir / "objectcache";
    std::filesystem::create_directories(cache / "keep.svb.d");
    for (const char* name : {"a.svb", "b.sog", "c.xml", "svb", "d.svb.bak"})
        std::ofstream(cache / name) << "x";
    // The working directory belongs to the whole process. It is compared after both calls, because
    // a changed one would break relative paths elsewhere.
    const std::filesystem::path before = std::filesystem::current_path();

    TacticLevelModule::clearObjectCache(cache.string() + "/");
    EXPECT_EQ(before, std::filesystem::current_path());
    for (const char* name : {"a.svb", "b.sog"})
        EXPECT_FALSE(std::filesystem::exists(cache / name)) << name;
    for (const char* name : {"c.xml", "svb", "d.svb.bak", "keep.svb.d"})
        EXPECT_TRUE(std::filesystem::exists(cache / name)) << name;

    // A folder that does not exist has to be accepted quietly, as an exception here would end the
    // test.
    TacticLevelModule::clearObjectCache((scriptDir / "missing/").string());
    EXPECT_EQ(before, std::filesystem::current_path());
}

// The test sets up no application of its own, and the name asked for is kept as it is. The test
// after it shows how a running application can replace the name.
TEST_F(TacticLevelActivationTest, nextModuleNameIsKept)
{
    TacticLevelModule& module = env.make();
    for (const char* name : {"MainMenu", "StrategLevel", "TacticLevel"})
    {
        module.deactivateOnNextFrame(name);
        EXPECT_EQ(name, module.getModuleToActivate());
    }
}

// With an application the request follows its state. An empty name turns into the default module,
// cache mode leads back to TacticLevel whatever was asked, and the handed-over data is dropped
// when MainMenu is asked for outside cache mode.
TEST_F(TacticLevelActivationTest, nextModuleRequestFollowsTheApplicationsRules)
{
    auto application = std::make_unique<QuillmarApplication>();
    // The default module name is a process-wide global, saved here and put back at the end for the
    // tests that follow.
    const std::string defaultModule = g_DefaultModuleName;
    g_DefaultModuleName = "StrategLevel";
    struct Case
    {
        const char* name;
        bool cacheMode;
        const char* requested;
        bool handedOverDataDropped;
    };
    const Case cases[] = {
        {"", false, "StrategLevel", false},
        {"MainMenu", false, "MainMenu", true},
        {"StrategLevel", false, "StrategLevel", false},
        {"MainMenu", true, "TacticLevel", false},
        {"", true, "TacticLevel", false},
    };
    TacticLevelModule& module = env.make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.cacheMode ? " in cache mode" : ""));
        application->makeCacheMode = c.cacheMode;
        // Filled again for each case, since the one that asks for MainMenu drops the data and
        // would leave the next without any to keep.
        application->getInterModuleData() = makeObjectAttribute("Battle");
        module.deactivateOnNextFrame(c.name);
        EXPECT_EQ(c.requested, module.getModuleToActivate());
        EXPECT_EQ(c.handedOverDataDropped, !application->getInterModuleData());
    }
    g_DefaultModuleName = defaultModule;
}

// A window name that matches nothing makes activation throw. The test checks number, text and
// source of the exception, and then that the module can still be deactivated after it stopped part
// way.
TEST_F(TacticLevelActivationTest, activationWithoutTheRenderWindowFails)
{
    TacticLevelModule& module = env.make();
    const std::string windowName = g_RenderWindowName;
    g_RenderWindowName = "No such window";
    try
    {
        module.activate();
        ADD_FAILURE() << "activated without a render window";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(7, failure.getNumber());
        EXPECT_EQ("Cannot find render window!!!", failure.getDescription());
        EXPECT_EQ("TacticLevelModule::activate", failure.getSource());
    }
    // Put back before the deactivation and on both paths: the failure reported inside the try
    // block does not leave the function.
    g_RenderWindowName = windowName;
    module.deactivate();
}

// The counters are logged only when a unit is still alive at the end. The first battle ends with
// none and must log nothing; the second ends while the test holds one.
TEST_F(TacticLevelActivationTest, unitsOutlivingTheBattleAreCountedInTheLog)
{
    TacticLevelModule& module = env.make();
    const std::string constructed = "TLUnit::mConstructorCalled = ";
    const std::string destroyed = "TLUnit::mDestructorCalled = ";
    module.activate();
    module.deactivate();
    EXPECT_FALSE(log().contains(constructed));
    EXPECT_FALSE(log().contains(destroyed));

    // The unit's nodes live in a scene of their own, out of the battle's reach.
    Ogre::SceneManager* elsewhere = Ogre::Root::getSingleton().createSceneManager();
    module.activate();
    // Made while the battle runs and kept past its end, so the constructor count stays ahead of
    // the destructor count when the module compares them.
    auto unit = std::make_unique<TLUnit>("Survivor", makeObjectAttribute("plain"), elsewhere->getRootSceneNode());
    module.deactivate();
    EXPECT_TRUE(log().contains(constructed + std::to_string(TLUnit::mConstructorCalled)));
    EXPECT_TRUE(log().contains(destroyed + std::to_string(TLUnit::mDestructorCalled)));
    // The unit goes before the scene that holds its nodes; the other way round it would be left
    // with nodes already destroyed.
    unit.reset();
    Ogre::Root::getSingleton().destroySceneManager(elsewhere);
}

// Activation works on materials that already exist, so each case makes its own before activating.
// Two cube maps surround one flat picture to show that the flat one is kept wherever it stands.
TEST_F(TacticLevelActivationTest, cubeMapsAndSpecularGoUnlessTheSettingKeepsThem)
{
    struct Case
    {
        int setting;   // -1: no key
        bool removed;
    };
    const Case cases[] = {{-1, true}, {1, true}, {0, false}};
    TacticLevelModule& module = env.make();
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        tlevel()->removeChild("DisableCubemapsAndSpecular");
        if (c.setting >= 0)
            getChildAttribute<BooleanAttribute>(tlevel(), "DisableCubemapsAndSpecular", true)->setValue(c.setting != 0);
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(
            "Test/Shiny" + std::to_string(index++), Ogre::RGN_DEFAULT);
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->createTextureUnitState()->setTextureName("sky.dds", Ogre::TEX_TYPE_CUBE_MAP);
        pass->createTextureUnitState()->setTextureName("hull.png", Ogre::TEX_TYPE_2D);
        pass->createTextureUnitState()->setTextureName("sea.dds", Ogre::TEX_TYPE_CUBE_MAP);
        pass->setSpecular(Ogre::ColourValue(0.9f, 0.8f, 0.7f));
        pass->setShininess(64.0f);

        module.activate();
        // With the cube maps gone, 1 of 3 texture units is left and hull.png moves from index 1 to
        // 0. The assert guards the lookup by index that follows.
        ASSERT_EQ(c.removed ? 1 : 3, pass->getNumTextureUnitStates());
        EXPECT_EQ("hull.png", pass->getTextureUnitState(c.removed ? 0 : 1)->getTextureName());
        EXPECT_EQ(c.removed ? Ogre::ColourValue::Black : Ogre::ColourValue(0.9f, 0.8f, 0.7f), pass->getSpecular());
        EXPECT_EQ(c.removed ? 0.0f : 64.0f, pass->getShininess());
        module.deactivate();
        Ogre::MaterialManager::getSingleton().remove(material);
    }
}

// The element's size is relative to the window, so the test multiplies it by the window's size to
// get pixels. For a window 800 wide the width would be 32 / 800 = 0.04.
TEST_F(TacticLevelActivationTest, battleCursorIsThirtyTwoPixelsInTheMiddle)
{
    // Created before the cursor overlay and the battle, so that the material of that name can be
    // found when the cursor is given it.
    Ogre::MaterialManager::getSingleton().createOrRetrieve("QM/Cursors/Default", Ogre::RGN_DEFAULT);
    OgreExt::CursorOverlay cursor;
    TacticLevelModule& module = env.make();
    module.activate();
    Ogre::OverlayContainer* element = cursor.getCursorGui();
    Ogre::RenderTarget* window = module.getMainRenderTarget();
    EXPECT_EQ("QM/Cursors/Default", element->getMaterialName());
    EXPECT_FLOAT_EQ(0.5f, element->getLeft());
    EXPECT_FLOAT_EQ(0.5f, element->getTop());
    EXPECT_FLOAT_EQ(32.0f, element->getWidth() * window->getWidth());
    EXPECT_FLOAT_EQ(32.0f, element->getHeight() * window->getHeight());
    EXPECT_TRUE(element->isVisible());
    module.deactivate();
}

// Places the camera by hand so that the screen position of an indicator can be worked out, then
// checks the centre of its label. A second indicator behind the camera covers the hidden case.
TEST_F(TacticLevelActivationTest, indicatorLabelSitsOverThePictureAndHidesOutOfView)
{
    env.window.loadFont();
    OgreExt::GuiElement* labelTemplate =
        OgreExt::GuiManager::getSingleton().createGuiElement("TextArea", "SL/Templates/ArialBold10", true);
    labelTemplate->getOverlayElement()->setParameter("font_name", "Test/Sans");
    labelTemplate->getOverlayElement()->setParameter("char_height", "0.03");
    TacticLevelModule& module = env.make();
    module.activate();
    Ogre::Camera* camera = module.getCamera();
    // At the origin without rotation the camera looks down the negative Z axis, so z = -100 lies
    // ahead and z = 500 lies behind.
    camera->getParentSceneNode()->setPosition(Ogre::Vector3::ZERO);
    camera->getParentSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
    camera->setFOVy(Ogre::Degree(45));
    Ogre::RenderTarget* window = module.getMainRenderTarget();
    const float aspect = static_cast<float>(window->getWidth()) / static_cast<float>(window->getHeight());
    camera->setAspectRatio(aspect);

    // The picture's top (15 above the point, plus the picture's height of 20)
    // lies 100 ahead, halfway between the middle and the right edge.
    const float halfWidth = 100.0f * aspect * std::tan(Ogre::Degree(22.5f).valueRadians());
    QMIndicatorManager* indicators = module.getIndicatorManager();
    const std::string name = indicators->createIndicator(Ogre::Vector3(0.5f * halfWidth, -35.0f, -100.0f), "", 0,
                                                         0, 5, "label");
    indicators->setText(name, utf8ToUtf16("Convoy"));
    indicators->update();
    const QMIndicatorManager::Indicator* indicator = indicators->getIndicator(name);
    ASSERT_NE(nullptr, indicator->label);
    Ogre::OverlayElement* label = indicator->label->getOverlayElement();
    EXPECT_TRUE(label->isVisible());
    // Compares the label's centre, because its width depends on the text and the font. Two pixels
    // of tolerance leave room for rounding.
    EXPECT_NEAR(0.75f * window->getWidth(), label->getLeft() + label->getWidth() * 0.5f, 2.0f);
    EXPECT_NEAR(0.5f * window->getHeight(), label->getTop() + label->getHeight() * 0.5f, 2.0f);

    indicators->createIndicator(Ogre::Vector3(0, 0, 500), "", 0, 0, 5, "behind");
    indicators->setText("behind", utf8ToUtf16("Behind"));
    indicators->update();
    EXPECT_FALSE(indicators->getIndicator("behind")->label->getOverlayElement()->isVisible());
    // The first label has to stay shown: hiding the one behind the camera must not touch the
    // others.
    EXPECT_TRUE(label->isVisible());
    module.deactivate();
    OgreExt::GuiManager::getSingleton().destroyGuiElement(labelTemplate, true);
}

// The element set before the battle has to come back afterwards as the same object, and the
// battle's own tooltip must be gone from the overlay manager. Otherwise the second pass would meet
// an element of that name.
TEST_F(TacticLevelActivationTest, battleTooltipStandsInForTheEnginesUntilTheBattleEnds)
{
    // Supplies the template the battle's tooltip is built from, as a small overlay script parsed
    // in place.
    GuiTestWindow::parse("template container Panel(Common/ToolTip)\n{\n    metrics_mode pixels\n    width 100\n"
                         "    height 20\n}\n",
                         "tooltip.overlay");
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    OgreExt::GuiElement* menuTooltip = gui.createGuiElement("Panel", "MenuTooltip");
    OgreExt::GuiSystem& system = OgreExt::GuiSystem::getSingleton();
    system.setTooltipGui(menuTooltip, nullptr);
    TacticLevelModule& module = env.make();
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.activate();
        ASSERT_NE(nullptr, system.getTooltipGui());
        EXPECT_EQ("Tooltip_default", system.getTooltipGui()->getOverlayElement()->getName());
        EXPECT_TRUE(system.getTooltipGui()->getOverlayElement()->isVisible());
        module.deactivate();
        EXPECT_EQ(menuTooltip, system.getTooltipGui());
        EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("Tooltip_default"));
    }
    // Taken out of the GUI system before the element is destroyed, so the system is not left
    // pointing at it.
    system.setTooltipGui(nullptr, nullptr);
    gui.destroyGuiElement(menuTooltip);
}

// Shows the pause and statistics overlays by hand during the battle, so that the checks afterwards
// prove the deactivation hides them and that they were not simply hidden all along.
TEST_F(TacticLevelActivationTest, battleHearsKeysAndShowsItsScreenOnlyWhileItRuns)
{
    OgreExt::EventProcessor& processor = env.window.startEvents();
    Ogre::Overlay* pause = env.window.overlay("TL/Pause");
    Ogre::Overlay* stats = env.window.overlay("TL/RenderStats");
    TacticLevelModule& module = env.make();
    // Converted once to the listener base, so the processor is asked about the same address it
    // would hold for the module.
    OgreExt::KeyListener* listener = &module;
    module.activate();
    EXPECT_TRUE(processor.hasKeyListener(listener));
    pause->show();
    stats->show();
    module.deactivate();
    EXPECT_FALSE(processor.hasKeyListener(listener));
    EXPECT_FALSE(pause->isVisible());
    EXPECT_FALSE(stats->isVisible());
    EXPECT_FALSE(module.isLoadingProgressVisible());
}

// The key group for adding units is active in a battle only when the editor flag is set. After the
// battle it has to be off in both cases, or its keys would still work outside.
TEST_F(TacticLevelActivationTest, debugControlsFollowTheEditorFlag)
{
    for (bool editor : {false, true})
    {
        SCOPED_TRACE(editor);
        TacticLevelModule& module = env.make();
        env.shell->editor = editor;
        module.activate();
        EXPECT_EQ(editor, env.groupActive(TacticLevelModule::ADD_UNITS_KEY_GROUP));
        module.deactivate();
        EXPECT_FALSE(env.groupActive(TacticLevelModule::ADD_UNITS_KEY_GROUP));
    }
}

namespace
{
// Counts how often a unit is attached and detached. The update does nothing, so the counts come
// from the controller changes alone.
struct CountingController : TLUnitController
{
    CountingController() : TLUnitController("Counting") {}
    void _notifyAdd(TLUnit*) override { ++added; }
    void _notifyRemove(TLUnit*) override { ++removed; }
    void update(TLUnit*, float) override {}
    int added = 0;
    int removed = 0;
};
}

// Slot 0 is the local player's here: its unit is detached once at the end, while units in slots 1
// and 8 keep their controller and see no removal.
TEST_F(TacticLevelActivationTest, onlyTheLocalPlayersUnitLosesItsControllerAtTheEnd)
{
    struct Case
    {
        int slot;
        bool released;
    };
    const Case cases[] = {{0, true}, {1, false}, {8, false}};
    // The unit's nodes live in a scene of their own, out of the battle's reach.
    Ogre::SceneManager* elsewhere = Ogre::Root::getSingleton().createSceneManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        TacticLevelModule& module = env.make();
        module.activate();
        auto unit = std::make_unique<TLUnit>("Flagship", makeObjectAttribute("plain"), elsewhere->getRootSceneNode());
        CountingController controller;
        unit->setController(&controller);
        module.setPlayerUnit(c.slot, unit.get());
        module.deactivate();
        EXPECT_EQ(c.released ? nullptr : &controller, unit->getController());
        EXPECT_EQ(c.released ? 1 : 0, controller.removed);
        // The controller is declared after the unit and so destroyed before it. Detaching it here
        // keeps the unit from holding a pointer to a dead controller; the counts above are read
        // before this adds another removal.
        unit->setController(nullptr);
    }
    Ogre::Root::getSingleton().destroySceneManager(elsewhere);
}

// Asked while the battle is still active, so it has to be the activation that leaves the loading
// screen hidden, not the deactivation.
TEST_F(TacticLevelActivationTest, singlePlayBattleHidesTheLoadingScreenOnceBuilt)
{
    Ogre::Overlay* splash = env.window.overlay("SplashScreen");
    splash->hide();
    TacticLevelModule& module = env.make();
    module.activate();
    EXPECT_FALSE(isSplashScreenVisible());
    module.deactivate();
}

// With the sample overlays loaded, the battle's tooltip is the sample control and not a plain
// panel. The delay of 0.25 is written to the shell's top configuration, not to the level's, and
// has to reach the control unchanged.
TEST_F(TacticLevelActivationTest, battleTooltipIsTheSampleControlWaitingForTheHintDelay)
{
    samplegui::load(env.window, {"Dialogs.overlay"});
    // With the sample's bar template the loading screen draws into the window.
    CProgressBar::setRenderWindowName(g_RenderWindowName);
    TacticLevelModule& module = env.make();
    getChildAttribute<FloatAttribute>(env.shell->config, "HintDelay", true)->setValue(0.25);
    module.activate();
    OgreExt::GuiElement* tooltip = OgreExt::GuiSystem::getSingleton().getTooltipGui();
    auto* control = dynamic_cast<QM::CTooltipGuiElement*>(tooltip);
    ASSERT_NE(nullptr, control);
    EXPECT_FLOAT_EQ(0.25f, control->getShowDelay());
    // The cast moves the pointer to the control's listener base, the form in which the GUI system
    // hands it back.
    EXPECT_EQ(static_cast<OgreExt::MouseMotionListener*>(control),
              OgreExt::GuiSystem::getSingleton().getTooltipListener());
    module.deactivate();
    EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getTooltipGui());
    // The progress bar keeps the window name statically, so it is cleared for the tests that
    // follow.
    CProgressBar::setRenderWindowName("");
}

// The facade exists as long as the module does, but it listens to the window only between
// activation and deactivation. A facade left listening would go on drawing over whatever follows
// the battle.
TEST_F(TacticLevelActivationTest, scriptFacadeDrawsOverTheWindowOnlyWhileTheBattleRuns)
{
    TacticLevelModule& module = env.make();
    TLScriptFunctions* facade = module.getScriptFunctions();
    ASSERT_NE(nullptr, facade);
    EXPECT_EQ(nullptr, facade->getListenedTarget()) << "before the first battle";
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        module.activate();
        EXPECT_EQ(module.getMainRenderTarget(), facade->getListenedTarget());
        // The frame activation drew went through the facade, which leaves
        // the battle's view clearing every later frame.
        EXPECT_TRUE(module.getMainRenderTarget()->getViewport(0)->getClearEveryFrame());
        module.deactivate();
        EXPECT_EQ(nullptr, facade->getListenedTarget());
    }
}

// After the battle a player is deploying exactly if the return flag was set, whether or not the
// player was deploying before. So {0, true, false} ends with the mode off, and {7, false, true}
// ends with it on.
TEST_F(TacticLevelActivationTest, deploymentEndsWithTheBattleUnlessThePlayerDeploysOnReturn)
{
    struct Case
    {
        int player;
        bool deploying;
        bool onReturn;
    };
    const Case cases[] = {
        {0, true, false}, {3, true, false}, {0, false, true}, {0, true, true}, {7, false, true}, {5, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.player) + (c.deploying ? " deploying" : "") + (c.onReturn ? " on return" : ""));
        TacticLevelModule& module = env.make();
        module.activate();
        if (c.deploying)
            module.setDeployMode(c.player, true, false, false);
        module.setDeployOnReturn(c.player, c.onReturn);
        module.deactivate();
        // Goes through all slots, to show that the other players are untouched and that the return
        // flag is used up. A flag that stayed set would bring deployment back after a later battle
        // too.
        for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        {
            EXPECT_EQ(player == c.player && c.onReturn, module.isDeployMode(player)) << player;
            EXPECT_FALSE(module.isDeployOnReturn(player)) << player;
        }
        EXPECT_FALSE(module.paused());
    }
}

// The pause sets the time factor of the engine's controller manager to 0. That manager is a
// singleton, so a factor left at 0 would also freeze controller-driven effects after the battle.
TEST_F(TacticLevelActivationTest, aPausedBattleEndsResumed)
{
    TacticLevelModule& module = env.make();
    module.activate();
    module.sendSetPause(true);
    ASSERT_TRUE(module.paused());
    ASSERT_EQ(0.0f, Ogre::ControllerManager::getSingleton().getTimeFactor());
    module.deactivate();
    EXPECT_FALSE(module.paused());
    EXPECT_EQ(1.0f, Ogre::ControllerManager::getSingleton().getTimeFactor());
}

namespace
{
// A bare unit component that can be made without a unit. It takes over the base's constructors and
// answers setDamagedSmokePercent with nothing.
struct KeptComponent : TLUnitComponent
{
    using TLUnitComponent::TLUnitComponent;
    void setDamagedSmokePercent(float) override {}
};
}

// Keeps one object of one kind alive past the end of a battle and checks that the log names that
// kind and no other. The first case keeps nothing and expects no lines, which also shows that the
// cases before have let go of theirs.
TEST_F(TacticLevelActivationTest, debugCountersNameWhatOutlivedTheBattle)
{
    Ogre::SceneManager* elsewhere = Ogre::Root::getSingleton().createSceneManager();
    const std::string prefix = "deactivateLogDebugInfo: ";
    struct Case
    {
        const char* label;
        // A shared_ptr to void still destroys the object as the type it was made with, so one
        // signature serves units, components, flashes and nodes.
        std::function<std::shared_ptr<void>()> keep;
        // A function rather than a fixed list: the totals grow over the whole process, so the
        // expected text can be put together only after the deactivation.
        std::function<std::vector<std::string>()> lines;
    };
    const Case cases[] = {
        {"nothing", [] { return std::shared_ptr<void>(); }, [] { return std::vector<std::string>(); }},
        {"unit",
         [elsewhere] {
             return std::make_shared<TLUnit>("Survivor", makeObjectAttribute("plain"), elsewhere->getRootSceneNode());
         },
         [&prefix] {
             return std::vector<std::string>{
                 prefix + "TLUnit::mConstructorCalled = " + std::to_string(TLUnit::mConstructorCalled),
                 prefix + "TLUnit::mDestructorCalled = " + std::to_string(TLUnit::mDestructorCalled)};
         }},
        {"component", [] { return std::make_shared<KeptComponent>(makeObjectAttribute("Turret2")); },
         [&prefix] {
             return std::vector<std::string>{
                 "",
                 prefix + "TLUnitComponent::mConstructorCalled = " + std::to_string(TLUnitComponent::mConstructorCalled),
                 prefix + "TLUnitComponent::mDestructorCalled = " + std::to_string(TLUnitComponent::mDestructorCalled),
                 prefix + "Turret2"};
         }},
        {"gun flash",
         [elsewhere] {
             return std::make_shared<TLUnitGunFlash>(elsewhere->getRootSceneNode(), Ogre::Vector3::ZERO,
                                                     Ogre::Quaternion::IDENTITY, 1.0f, false);
         },
         [&prefix] {
             return std::vector<std::string>{
                 "", prefix + "TLUnitGunFlash::mConstructorCalled = " + std::to_string(TLUnitGunFlash::mConstructorCalled),
                 prefix + "TLUnitGunFlash::mDestructorCalled = " + std::to_string(TLUnitGunFlash::mDestructorCalled)};
         }},
        {"AI node", [] { return std::make_shared<AINode>(); },
         [&prefix] {
             return std::vector<std::string>{
                 "", prefix + "AINode::mConstructorCalled = " + std::to_string(AINode::mConstructorCalled),
                 prefix + "AINode::mDestructorCalled = " + std::to_string(AINode::mDestructorCalled), ""};
         }},
    };
    TacticLevelModule& module = env.make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        module.activate();
        std::shared_ptr<void> kept = c.keep();
        // Cleared after the object is made, so that neither the activation nor the making adds
        // lines to the comparison.
        log().lines.clear();
        module.deactivate();
        std::vector<std::string> written;
        for (const std::string& line : log().lines)
            if (line.empty() || line.rfind(prefix, 0) == 0)
                written.push_back(line);
        EXPECT_EQ(c.lines(), written);
    }
    Ogre::Root::getSingleton().destroySceneManager(elsewhere);
}

// The default modifications are cached statically. The test fills the cache before the battle and
// checks that the activation replaced the tree, so changes between battles are picked up.
TEST_F(TacticLevelActivationTest, eachBattleReadsTheDefaultModificationsAfresh)
{
    env.level.env.provider.resources["OEModifications.xml"] =
        "<?xml version=\"1.0\" ?><root><object name=\"OEModifications\"><string name=\"Battle\" value=\"first\"/>"
        "</object></root>";
    TLAISupervisor::setCurrentMission("");
    // Holding this reference keeps the old tree alive. Were it freed, the new tree could land at
    // the same address and the comparison of pointers would say nothing.
    const ObjectAttributeRef first = TLAISupervisor::getDefaultModifications();
    ASSERT_TRUE(first);
    TacticLevelModule& module = env.make();
    module.activate();
    const ObjectAttributeRef during = TLAISupervisor::getDefaultModifications();
    ASSERT_TRUE(during);
    EXPECT_NE(first.get(), during.get()) << "the tree cached before the battle was kept";
    module.deactivate();
    // Drops the tree read from this test's own resource, so later tests do not find it in the
    // cache.
    TLAISupervisor::resetDefaultModifications();
}

namespace
{
// What a battle could leave behind: the scene's objects and the process's
// live units, unit parts and AI nodes.
std::map<std::string, long> leftovers(Ogre::SceneManager* scene)
{
    std::map<std::string, long> counts;
    counts["root children"] = static_cast<long>(scene->getRootSceneNode()->numChildren());
    counts["cameras"] = static_cast<long>(battleCameraCount(*scene));
    for (const char* type : {"Entity", "BillboardSet", "Light", "ParticleSystem", "ManualObject", "BillboardChain"})
        counts[type] = static_cast<long>(scene->getMovableObjects(type).size());
    // Live objects are those constructed less those destroyed: 8 and 5 would mean 3 alive. The
    // absolute numbers depend on the tests that ran before, so callers compare with a count taken
    // at the start.
    counts["units"] = static_cast<long>(TLUnit::mConstructorCalled - TLUnit::mDestructorCalled);
    counts["unit parts"] = static_cast<long>(TLUnitComponent::mConstructorCalled - TLUnitComponent::mDestructorCalled);
    counts["AI nodes"] = static_cast<long>(AINode::mConstructorCalled) - static_cast<long>(AINode::mDestructorCalled);
    return counts;
}

// A ship of one visible hull, kept in the battle's template store.
void storeShipTemplate(TLUnitManager& units)
{
    // Builds the template path by path under Components and Hull. The mesh is given by name, so
    // the caller has to create cycle_hull.mesh before a unit is made from this template.
    ObjectAttributeRef ship = makeObjectAttribute("cycle_ship");
    ObjectAttributeRef hull = getChildObject(getChildObject(ship, "Components", true), "Hull", true);
    getChildAttribute<StringAttribute>(hull, "Type", true)->setValue("MESH");
    getChildAttribute<StringAttribute>(hull, "Mesh", true)->setValue("cycle_hull.mesh");
    units.getTemplateStore()->addChild(ship);
}
}

// Takes one count before the first battle and expects exactly the same after each of three.
// Objects that pile up slowly show as a difference in the named entry of the map.
TEST_F(TacticLevelActivationTest, threeBattlesWithUnitsLeaveTheSceneAndTheLiveCountsWhereTheyStarted)
{
    Ogre::MeshManager::getSingleton().createPlane("cycle_hull.mesh", Ogre::RGN_DEFAULT,
                                                  Ogre::Plane(Ogre::Vector3::UNIT_Z, 0), 10, 10);
    TacticLevelModule& module = env.make();
    Ogre::SceneManager* scene = module.getSceneManager();
    const std::map<std::string, long> start = leftovers(scene);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        module.activate();
        storeShipTemplate(*module.getUnitManager());
        for (int i = 0; i < 3; ++i)
        {
            const std::string name = "Ship" + std::to_string(cycle) + std::to_string(i);
            // The reference ends with the loop body. Held until the deactivation, it would keep
            // the ship alive and spoil the count afterwards.
            const TLUnitRef unit = module.getUnitManager()->instantiate(module.getUnitRoot(), "cycle_ship", name, true);
            ASSERT_TRUE(unit) << name;
            // The index modulo 2 gives the ships to players 0, 1 and 0. Each ship accounts for two
            // nodes, the appended root and the one beneath it for the unit, which makes the 6
            // expected below.
            appendNewAINode(module.getPlayerData(i % 2).aiRoots)->addChild(unit.get());
        }
        module.getIndicatorManager()->createIndicator(Ogre::Vector3(1, 2, 3), "", 5, 0.1f, 0, "");
        const std::map<std::string, long> during = leftovers(scene);
        // These lower bounds prove that the battle really held the objects, so that equal counts
        // at the end mean something. They are not exact because the battle may add objects of its
        // own.
        EXPECT_GE(during.at("units"), start.at("units") + 3);
        EXPECT_GE(during.at("unit parts"), start.at("unit parts") + 3);
        EXPECT_GE(during.at("AI nodes"), start.at("AI nodes") + 6);
        EXPECT_GE(during.at("Entity"), start.at("Entity") + 3);
        module.deactivate();
        EXPECT_EQ(start, leftovers(scene));
    }
    Ogre::MeshManager::getSingleton().remove("cycle_hull.mesh", Ogre::RGN_DEFAULT);
}

namespace
{
// What of the battle still stood when the buildings' own entity went.
struct BuildingsEndWitness : Ogre::MovableObject::Listener
{
    explicit BuildingsEndWitness(const TacticLevelModule& level) : module(level) {}
    void objectDestroyed(Ogre::MovableObject*) override
    {
        ++heard;
        interface = module.getUserInterface() != nullptr;
        terrain = module.getTerrainManager() != nullptr && module.getRiverManager() != nullptr;
        trees = module.getTreeManager() != nullptr;
        units = module.getUnitManager() != nullptr && theTLUnitManager == module.getUnitManager();
        // Looked up only when the unit manager is known to stand, which keeps a null global from
        // being followed.
        ship = units && theTLUnitManager->getUnit("BuildingsEndShip", false);
    }
    const TacticLevelModule& module;
    int heard = 0;
    bool interface = false;
    bool terrain = false;
    bool trees = false;
    bool units = false;
    bool ship = false;
};
}

// Fixes an order of the teardown that the final state cannot show: the static object manager's
// entity has to go while the interface, the land, the trees and the units still exist. The
// listener catches the state in the middle of the deactivation.
TEST_F(TacticLevelActivationTest, theBuildingsGoFirstWhileTheInterfaceTheLandAndTheUnitsStillStand)
{
    Ogre::MeshManager::getSingleton().createPlane("cycle_hull.mesh", Ogre::RGN_DEFAULT,
                                                  Ogre::Plane(Ogre::Vector3::UNIT_Z, 0), 10, 10);
    TacticLevelModule& module = env.make();
    // Without shown trees there is no tree manager, and the witness could not tell whether it went
    // too early.
    getChildAttribute<BooleanAttribute>(tlevel(), "ShowTrees", true)->setValue(true);
    module.activate();
    ASSERT_NE(nullptr, module.getUserInterface());
    ASSERT_NE(nullptr, module.getTreeManager());
    storeShipTemplate(*module.getUnitManager());
    ASSERT_TRUE(module.getUnitManager()->instantiate(module.getUnitRoot(), "cycle_ship", "BuildingsEndShip", true));
    // An entity the static object manager holds itself, so its end marks the moment the buildings
    // go.
    Ogre::Entity* buildings = module.getStaticObjectManager()->getSharedEntity("cycle_hull.mesh");
    ASSERT_NE(nullptr, buildings);
    BuildingsEndWitness witness(module);
    buildings->setListener(&witness);
    module.deactivate();
    // Exactly one call: none would mean that the entity outlived the battle, and the flags below
    // would carry no meaning.
    EXPECT_EQ(1, witness.heard);
    EXPECT_TRUE(witness.interface);
    EXPECT_TRUE(witness.terrain);
    EXPECT_TRUE(witness.trees);
    EXPECT_TRUE(witness.units);
    EXPECT_TRUE(witness.ship);
    Ogre::MeshManager::getSingleton().remove("cycle_hull.mesh", Ogre::RGN_DEFAULT);
}

namespace
{
// A render target the engine finds by name, as the water's reflection.
class NamedTarget : public Ogre::RenderTarget
{
public:
    // Sets the inherited name directly, since that is what the render system finds targets by. The
    // two overrides below are the least that makes the class usable, as nothing is drawn to it.
    explicit NamedTarget(const std::string& name) { mName = name; }
    void copyContentsToMemory(const Ogre::Box&, const Ogre::PixelBox&, FrameBuffer) override {}
    bool requiresTextureFlipping() const override { return false; }
};
}

// The end of a battle has to unload a loaded texture and to strip the target called Reflection of
// its viewports and switch it off.
TEST_F(TacticLevelActivationTest, theEndOfABattleUnloadsPicturesAndStopsTheReflection)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    Ogre::TexturePtr picture = textures.createManual("Test/Picture2D", Ogre::RGN_DEFAULT, Ogre::TEX_TYPE_2D, 16, 16,
                                                     0, Ogre::PF_R8G8B8A8);
    picture->load();
    Ogre::RenderSystem* renderer = Ogre::Root::getSingleton().getRenderSystem();
    NamedTarget reflection("Reflection");
    renderer->attachRenderTarget(reflection);
    TacticLevelModule& module = env.make();
    module.activate();
    // Added after the activation, because it needs the battle's camera. That camera goes with the
    // battle, so a viewport left behind would refer to one that no longer exists.
    reflection.addViewport(module.getCamera());
    EXPECT_TRUE(picture->isLoaded());
    module.deactivate();
    EXPECT_FALSE(picture->isLoaded());
    EXPECT_EQ(0, reflection.getNumViewports());
    EXPECT_FALSE(reflection.isActive());
    // The target lives on the stack and the render system holds just a pointer to it, so it has to
    // be detached before the function returns.
    renderer->detachRenderTarget("Reflection");
    textures.remove(picture);
}

// The multiplier is static in the missile class. A script sets it to 1.5 during activation, and
// the end of the battle has to bring it back to -1, or the next battle would inherit it.
TEST_F(TacticLevelActivationTest, armourPiercingMultiplierOfAScriptLastsUntilTheBattleIsLeft)
{
    TacticLevelModule& module = env.make();
    TLMissileUnit::resetArmourPiercingMultiplier();
    configureScript("InitScript", "tl_set_armor_piercing_multiplier (1.5)");
    module.activate();
    EXPECT_EQ(1.5f, TLMissileUnit::getArmourPiercingMultiplier());
    module.deactivate();
    EXPECT_EQ(-1.0f, TLMissileUnit::getArmourPiercingMultiplier());
}

// In a battle behind the main menu no interface is made, and both the module's getter and the
// global are null. Otherwise both give the same object, with the action panel already in it.
TEST_F(TacticLevelActivationTest, theBattleScreensInterfaceLivesWithABattleOutsideTheMainMenu)
{
    for (bool mainMenu : {false, true})
    {
        SCOPED_TRACE(mainMenu);
        TacticLevelModule& module = env.make();
        env.shell->mainMenu = mainMenu;
        EXPECT_EQ(nullptr, theTLUserInterface);
        module.activate();
        TLUserInterface* registry = module.getUserInterface();
        EXPECT_EQ(registry, theTLUserInterface);
        EXPECT_EQ(mainMenu, registry == nullptr);
        if (registry != nullptr)
        {
            EXPECT_NE(nullptr, registry->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME));
        }
        module.deactivate();
        EXPECT_EQ(nullptr, module.getUserInterface());
        EXPECT_EQ(nullptr, theTLUserInterface);
    }
}

// Without ui.xml the interface throws in the middle of the activation. The module must not count
// as activated, and deactivating it has to clear away the part already built, including the global
// pointer.
TEST_F(TacticLevelActivationTest, aBattleWithoutItsInterfaceConfigurationDoesNotStart)
{
    env.level.env.provider.resources.erase("ui.xml");
    TacticLevelModule& module = env.make();
    try
    {
        module.activate();
        ADD_FAILURE() << "activated without the interface's configuration";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(8, failure.getNumber());
        EXPECT_EQ("Cannot find UI config", failure.getDescription());
        EXPECT_EQ("TLUserInterface::init", failure.getSource());
    }
    EXPECT_FALSE(module.isActivated());
    module.deactivate();
    EXPECT_EQ(nullptr, theTLUserInterface);
}
