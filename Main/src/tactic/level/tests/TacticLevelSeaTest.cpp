/*
 * Tests how the tactic level builds, draws, re-applies and takes down its sea, the reflection the
 * water shows, and the horizon band. The helpers write XML sections and config options, a fixture
 * feeds them to the module, and the tests read the result back through the module's getters, the
 * log and Ogre itself. Options are read at building and again at applyOptions, so a test sets them
 * first and then triggers one of the two. The later tests draw real frames or reflection updates
 * and judge them by pixel colours, or by listeners that record which render queue groups the
 * engine drew and which the module drew itself. State that outlives one sea, such as render system
 * capabilities, resource groups and the Lua hook, is put back by the fixtures and tests.
 */
#include "TacticLevelModule.h"

#include "ColourDifference.h"
#include "PGParameters.h"
#include "StagedGame.h"
#include "TLEnvironmentTestSupport.h"
#include "TLLeftoverChecks.h"
#include "TLSceneChecks.h"
#include "TLSimpleRenderable.h"
#include "TreeValues.h"

#include "OgreExt/ParticleSettings.h"

#include <OgreCamera.h>
#include <OgreCodec.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreRenderObjectListener.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderSystem.h>
#include <OgreRenderTargetListener.h>
#include <OgreRenderTexture.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreEntity.h>
#include <OgreRenderWindow.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// `skip` names one key to leave out, which makes a section faulty in just that point: with
// "AlphaFactor" the disc keeps Rings, Sides and Material only. The default empty text matches none
// of the four keys, so the disc is complete.
std::string discXml(const char* name, const char* material, const std::string& skip = "")
{
    std::string xml = std::string("<object name=\"") + name + "\">";
    if (skip != "Rings")
        xml += "<integer name=\"Rings\" value=\"3\" />";
    if (skip != "Sides")
        xml += "<integer name=\"Sides\" value=\"16\" />";
    if (skip != "AlphaFactor")
        xml += "<float name=\"AlphaFactor\" value=\"0.5\" />";
    if (skip != "Material")
        xml += std::string("<string name=\"Material\" value=\"") + material + "\" />";
    return xml + "</object>";
}

// An empty section, enough for the advanced technique to be attempted with the grid's default
// values.
const std::string GRID = "<object name=\"ProjectedGrid\" />";

// Both water discs are offered at once, so the material the sea ends up with tells which technique
// was chosen. `extra` lands inside the Sea object; sections that belong beside the sea are
// appended by the caller.
std::string seaXml(const std::string& extra = "")
{
    return "<object name=\"Sea\">" + discXml("Water/Reflection", "Test/WaterReflect") +
           discXml("Water/Simple", "Test/WaterSimple") + discXml("Bottom", "Test/Bottom") + extra + "</object>";
}

// The "Enabled" key is spelled out because a horizon section without it makes no band.
const std::string HORIZON = "<object name=\"Horizon\"><boolean name=\"Enabled\" value=\"true\" />"
                            "<string name=\"Material\" value=\"Test/Horizon\" /></object>";

// A material of one pass with `units` texture units.
void giveMaterial(const char* name, int units)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The material manager outlives a single test, and creating a second material of the same name
    // in the same group would throw.
    if (materials.getByName(name, Ogre::RGN_DEFAULT))
        return;
    Ogre::MaterialPtr material = materials.create(name, Ogre::RGN_DEFAULT);
    // A material fresh from Ogre's manager already has one technique with one pass, so only the
    // texture units have to be added.
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    for (int i = 0; i < units; ++i)
        pass->createTextureUnitState();
}

// What a sea was last built of; a rebuilt disc loses the mark.
const Ogre::uint32 MARK = 0x5EA;

// Records what the module shows while the reflection is being drawn.
struct PassWatch : Ogre::RenderTargetListener
{
    // Keeps a reference to the module, which must outlive the watch.
    explicit PassWatch(const TacticLevelModule& module) : level(module) {}
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent&) override
    {
        // Everything is copied now, while the target is about to be drawn. After the update the
        // pass is over, and asking the module then would give a different answer.
        inPass = level.isInReflectionPass();
        const Ogre::Camera* camera = level.getReflectionCamera();
        // Where it stands; what it sees is mirrored about the sea.
        position = camera->getParentSceneNode()->_getDerivedPosition();
        orientation = camera->getParentSceneNode()->_getDerivedOrientation();
        nearClip = camera->getNearClipDistance();
        farClip = camera->getFarClipDistance();
        // Lets the test tell a single update from none, in which case the other fields would still
        // hold their initial values.
        ++updates;
    }
    const TacticLevelModule& level;
    bool inPass = false;
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    int updates = 0;
};
}

// Fixture for the reflecting and simple seas. It supplies the materials the XML helpers name, a
// small reflection size and the module's cameras, and keeps a pointer to the module for its const
// helpers. A test sets its options, calls buildSea and then looks at the module.
class TacticLevelSeaTest : public TacticLevelEnvironmentTest
{
protected:
    void SetUp() override
    {
        TacticLevelEnvironmentTest::SetUp();
        // A skip in the base class only leaves the base's own SetUp. Without this check the lines
        // below would run with no environment prepared.
        if (IsSkipped())
            return;
        // The unit counts matter: the reflection goes into the second texture unit of the water's
        // material. "Test/WaterReflect" therefore has two, while "Test/WaterOneUnit" provokes the
        // error for a material that has no room for it.
        giveMaterial("Test/WaterReflect", 2);
        giveMaterial("Test/WaterSimple", 1);
        giveMaterial("Test/WaterOneUnit", 1);
        giveMaterial("Test/Bottom", 0);
        giveMaterial("Test/Horizon", 0);
        // The target comes out at twice the option in each direction, so 256 here means the 512 by
        // 512 that the tests expect.
        setNumber("ReflectionTexW", 256);
        setNumber("ReflectionTexH", 256);
        module().createCameras();
        // Stays null when the environment was skipped, which a derived TearDown has to check
        // before using it.
        mModuleRef = &module();
    }
    void TearDown() override
    {
        // A test that ends early between switching the capability off and on would otherwise pass
        // a crippled render system on to the tests after it. When nothing was switched off, this
        // call changes nothing.
        setFragmentPrograms(true);
        TacticLevelEnvironmentTest::TearDown();
    }
    // Changes the config only. A sea that already stands takes no notice until applyOptions or the
    // next building.
    void setNumber(const char* key, int value)
    {
        writeChildValue<IntegerAttribute>(getChildObject(env.shell->config, "TLevel", true), key, value);
    }
    // Imitates hardware without fragment programs by editing the render system's capabilities.
    // Switching off records what was there, and switching on restores only that. The calls must
    // alternate: a second switch-off in a row would record false, and the next switch-on would
    // then leave the capability off.
    static void setFragmentPrograms(bool on)
    {
        Ogre::RenderSystem* system = Ogre::Root::getSingleton().getRenderSystem();
        if (system == nullptr)
            return;
        // Hardware that had no fragment programs to begin with must not be given them here.
        if (on && !hadFragmentPrograms)
            return;
        if (on)
            system->getMutableCapabilities()->setCapability(Ogre::RSC_FRAGMENT_PROGRAM);
        else
        {
            // Has to be read before the next line clears the flag.
            hadFragmentPrograms = system->getCapabilities()->hasCapability(Ogre::RSC_FRAGMENT_PROGRAM);
            system->getMutableCapabilities()->unsetCapability(Ogre::RSC_FRAGMENT_PROGRAM);
        }
    }
    // The material the water disc draws with; empty without one.
    std::string waterMaterial() const
    {
        const TLSimpleRenderable* disc = mModuleRef->getWaterDisc();
        return disc != nullptr ? disc->getMaterial()->getName() : std::string();
    }
    // Needs a water disc in place. The visibility flags serve as the mark because applying options
    // to a standing disc leaves them alone. Comparing pointers instead would prove little, since a
    // new disc may land at the address of the old one.
    void markSea()
    {
        mModuleRef->getWaterDisc()->setVisibilityFlags(MARK);
    }
    // A disc that is gone counts as rebuilt too, so an expectation of "not rebuilt" also demands
    // that the water still exists.
    bool seaWasRebuilt() const
    {
        const TLSimpleRenderable* disc = mModuleRef->getWaterDisc();
        return disc == nullptr || disc->getVisibilityFlags() != MARK;
    }
    // Light and sky come along because the water node is a child of the sky node.
    void buildSea(const std::string& sea)
    {
        build("<object name=\"Light\" /><object name=\"Sky\" />" + sea);
    }

    // Static like the function that uses it: the capability belongs to the one render system and
    // not to a single test object.
    static bool hadFragmentPrograms;
    TacticLevelModule* mModuleRef = nullptr;
};

bool TacticLevelSeaTest::hadFragmentPrograms = false;

// Each row sets the technique, builds a complete sea, compares the water material, the log and the
// reflection, and destroys the sea again. Technique 0 gives the simple disc without a target; 1, a
// missing option and the unknown IDs 5 and -3 give the reflecting disc. Technique 2 with a grid
// section falls back to the reflecting disc when the hardware refuses or the surface cannot be
// made, and both cases log why.
TEST_F(TacticLevelSeaTest, theTechniqueChoosesTheDiscsAndTheReflection)
{
    const struct
    {
        int technique;   // -1: no option
        bool fragmentPrograms;
        std::string extra;
        const char* water;   // empty: no water
        bool target;
        // Texts that must turn up in the log. A row with an empty list makes no claim about it.
        std::vector<std::string> lines;
    } cases[] = {
        {0, true, "", "Test/WaterSimple", false, {}},
        {1, true, "", "Test/WaterReflect", true, {}},
        {-1, true, "", "Test/WaterReflect", true, {}},
        {5, true, "", "Test/WaterReflect", true,
         {"WARNING: In function TacticLevelModule::createSea: Unknown water technique ID (5). Using default (1)."}},
        {-3, true, "", "Test/WaterReflect", true, {"Unknown water technique ID (-3). Using default (1)."}},
        {2, false, GRID, "Test/WaterReflect", true,
         {"WARNING: In function TacticLevelModule::createSea: Hardware does not support ps_2_x shaders.",
          "WARNING: In function TacticLevelModule::createSea: Advanced water implementation will not work."}},
        {2, true, GRID, "Test/WaterReflect", true,
         {"ERROR: In function TacticLevelModule::createSea: Sea not initialized"}},
        // The advanced sea without its grid section makes no water at all.
        {2, true, "", "", false, {}},
    };
    for (const auto& c : cases)
    {
        log().lines.clear();
        // -1 stands for a missing key, so it is removed and not written. That is why the row for a
        // negative ID uses -3.
        if (c.technique != -1)
            setNumber("WaterTechnique", c.technique);
        else
            getChildObject(env.shell->config, "TLevel", true)->removeChild("WaterTechnique");
        // The capability is off only while the sea is being built, and is back before a check can
        // end the test.
        setFragmentPrograms(c.fragmentPrograms);
        buildSea(seaXml(c.extra));
        setFragmentPrograms(true);
        const std::string what = "technique " + std::to_string(c.technique) + c.extra;
        EXPECT_EQ(c.water, waterMaterial()) << what;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log().contains(line)) << what << ": " << line;
        // Target and viewport must appear together or not at all.
        EXPECT_EQ(c.target, module().getReflectionTarget() != nullptr) << what;
        EXPECT_EQ(c.target, module().getReflectionViewport() != nullptr) << what;
        if (c.water[0] == '\0')
        {
            EXPECT_EQ(nullptr, module().getWaterNode()) << what;
            continue;
        }
        ASSERT_NE(nullptr, module().getWaterDisc()) << what;
        ASSERT_NE(nullptr, module().getBottomDisc()) << what;
        // Ogre draws the queue groups in ascending order, so the bottom in 8 is on screen before
        // the water in 20 is laid over it.
        EXPECT_EQ(20, module().getWaterDisc()->getRenderQueueGroup()) << what;
        EXPECT_EQ(8, module().getBottomDisc()->getRenderQueueGroup()) << what;
        EXPECT_FALSE(module().getWaterDisc()->getCastShadows());
        Ogre::SceneNode* node = module().getWaterNode();
        ASSERT_NE(nullptr, node) << what;
        EXPECT_EQ("QMWaterNode", node->getName());
        EXPECT_EQ(module().getSkyNode(), node->getParent()) << what;
        EXPECT_EQ(Ogre::Vector3(1.2f, 1.0f, 1.2f), node->getScale());
        // The order of attaching is part of the expectation: the bottom first, then the water.
        ASSERT_EQ(2u, node->numAttachedObjects());
        EXPECT_EQ(module().getBottomDisc(), node->getAttachedObject(0)) << "the bottom is drawn under the water";
        EXPECT_EQ(module().getWaterDisc(), node->getAttachedObject(1));
        if (c.target)
        {
            Ogre::RenderTarget* target = module().getReflectionTarget();
            EXPECT_EQ(512u, target->getWidth()) << what;
            EXPECT_EQ(512u, target->getHeight()) << what;
            EXPECT_EQ(module().getReflectionCamera(), module().getReflectionViewport()->getCamera());
            EXPECT_FALSE(module().getReflectionViewport()->getOverlaysEnabled());
            // Follows the texture of the second unit back to its render target. This shows that
            // the disc samples the very target the module draws into, where equal names or sizes
            // would not.
            const Ogre::TextureUnitState* unit =
                module().getWaterDisc()->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(1);
            EXPECT_EQ(target, unit->_getTexturePtr()->getBuffer()->getRenderTarget()) << what;
        }
        // The sea is taken down inside the loop so that each row starts without one and the
        // removal is checked for every kind of sea that has water.
        module().destroySea();
        EXPECT_EQ(nullptr, module().getReflectionTarget());
        // The disc's material held the texture; its target went all the same.
        EXPECT_TRUE(leftovers::targetsEndingIn("/Reflection").empty()) << what;
        EXPECT_EQ(nullptr, module().getWaterNode());
    }
}

// Each row holds one kind of defect. The two discs are judged separately, so a faulty bottom
// leaves the water standing and a faulty water disc leaves the bottom. The water alone decides
// whether there is a water node.
TEST_F(TacticLevelSeaTest, aFaultySeaSectionBuildsWhatItCanAndSaysWhy)
{
    setNumber("WaterTechnique", 1);
    // A Sea entry that is text and not an object is treated like an absent one. A value of the
    // wrong type counts as lacking, as with AlphaFactor given as text. A side count of 100000000
    // is refused for lying outside 3 to 1024. With the material of one unit both discs are made,
    // and only the reflection complains.
    const struct
    {
        std::string sea;
        bool water;
        bool bottom;
        const char* line;
    } cases[] = {
        {"<string name=\"Sea\" value=\"blue\" />", false, false,
         "ERROR: In function TacticLevelModule::createSea: Failed to create sea!"},
        {"", false, false, "ERROR: In function TacticLevelModule::createSea: Failed to create sea!"},
        {"<object name=\"Sea\">" + discXml("Water/Reflection", "Test/WaterReflect") + "</object>", true, false,
         "The sea has no 'Bottom'; that disc is not made."},
        {"<object name=\"Sea\">" + discXml("Water/Reflection", "Test/WaterReflect") +
             discXml("Bottom", "Test/Bottom", "AlphaFactor") + "</object>",
         true, false, "The sea's 'Bottom' lacks 'AlphaFactor'; that disc is not made."},
        {"<object name=\"Sea\">" + discXml("Water/Reflection", "Test/WaterReflect", "Rings") +
             discXml("Bottom", "Test/Bottom") + "</object>",
         false, true, "The sea's 'Water/Reflection' lacks 'Rings'; that disc is not made."},
        {"<object name=\"Sea\">" + discXml("Water/Reflection", "Test/Nowhere") + discXml("Bottom", "Test/Bottom") +
             "</object>",
         false, true, "names the unknown material 'Test/Nowhere'"},
        {"<object name=\"Sea\"><object name=\"Water/Reflection\"><integer name=\"Rings\" value=\"3\" />"
         "<integer name=\"Sides\" value=\"100000000\" /><float name=\"AlphaFactor\" value=\"1\" />"
         "<string name=\"Material\" value=\"Test/WaterReflect\" /></object>" +
             discXml("Bottom", "Test/Bottom") + "</object>",
         false, true, "has 100000000 sides, not 3 to 1024"},
        {"<object name=\"Sea\"><object name=\"Water/Reflection\"><integer name=\"Rings\" value=\"-4\" />"
         "<integer name=\"Sides\" value=\"8\" /><string name=\"AlphaFactor\" value=\"1\" />"
         "<string name=\"Material\" value=\"Test/WaterReflect\" /></object>" +
             discXml("Bottom", "Test/Bottom") + "</object>",
         false, true, "lacks 'AlphaFactor'"},
        {"<object name=\"Sea\">" + discXml("Water/Reflection", "Test/WaterOneUnit") + discXml("Bottom", "Test/Bottom") +
             "</object>",
         true, true, "ERROR: In function TacticLevelModule::initReflection: InitReflection error - only one "
                     "textureunitstate"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, since several rows expect similar wording and an older line could
        // satisfy a later one.
        log().lines.clear();
        buildSea(c.sea);
        EXPECT_TRUE(log().contains(c.line)) << c.sea;
        EXPECT_EQ(c.water, module().getWaterDisc() != nullptr) << c.sea;
        EXPECT_EQ(c.bottom, module().getBottomDisc() != nullptr) << c.sea;
        // Without water there is nothing to hang the bottom on.
        EXPECT_EQ(c.water, module().getWaterNode() != nullptr) << c.sea;
        module().destroySea();
    }
}

// The accepted range is 1 to 2048 and the target is twice the option: 1 gives 2, and 300 gives 600
// without being rounded to a power of two. The values 0, -256 and 2049 lie outside, so the width
// becomes 1024, as an option of 512 would give, and a warning is logged.
TEST_F(TacticLevelSeaTest, reflectionSizesBeyondWhatAGpuDrawsTakeTheDefault)
{
    setNumber("WaterTechnique", 1);
    const struct
    {
        int option;
        unsigned width;
        bool warned;
    } cases[] = {{1, 2, false}, {300, 600, false}, {0, 1024, true}, {-256, 1024, true}, {2049, 1024, true}};
    for (const auto& c : cases)
    {
        log().lines.clear();
        setNumber("ReflectionTexW", c.option);
        buildSea(seaXml());
        ASSERT_NE(nullptr, module().getReflectionTarget()) << c.option;
        EXPECT_EQ(c.width, module().getReflectionTarget()->getWidth()) << c.option;
        // The height keeps its own option of 256, so a refused width does not drag it to the
        // default.
        EXPECT_EQ(512u, module().getReflectionTarget()->getHeight()) << c.option;
        EXPECT_EQ(c.warned, log().contains("'ReflectionTexW' " + std::to_string(c.option) + " is not 1 to 2048"))
            << c.option;
        module().destroySea();
    }
}

// Updates the target once by hand with a listener that notes the reflection camera's state. The
// camera must take over the battle camera's place, direction and near clip, while its far clip
// reaches further.
TEST_F(TacticLevelSeaTest, theReflectionCameraStandsInForTheBattleCameraOnlyWhileTheReflectionIsDrawn)
{
    setNumber("WaterTechnique", 1);
    buildSea(seaXml());
    Ogre::Camera& camera = *module().getMainCamera();
    // The camera is moved after the sea was built, so the values can match only if the reflection
    // camera is set up at the update and not at building.
    look(camera, Ogre::Vector3(300.0f, 150.0f, -200.0f), Ogre::Vector3(1000.0f, 0.0f, 400.0f));
    camera.setNearClipDistance(7.0f);
    camera.setFarClipDistance(9000.0f);
    Ogre::RenderTarget* target = module().getReflectionTarget();
    ASSERT_NE(nullptr, target);
    PassWatch watch(module());
    // Added once the sea stands, since the target exists only from then on.
    target->addListener(&watch);
    EXPECT_FALSE(module().isInReflectionPass());
    target->update();
    // The watch is a local object and the target lives on, so it is taken off before the checks
    // below can leave the test.
    target->removeListener(&watch);
    EXPECT_FALSE(module().isInReflectionPass());
    ASSERT_EQ(1, watch.updates);
    EXPECT_TRUE(watch.inPass);
    EXPECT_TRUE(watch.position.positionEquals(camera.getDerivedPosition(), 1e-3f));
    EXPECT_TRUE(watch.orientation.equals(camera.getDerivedOrientation(), Ogre::Degree(0.01f)));
    EXPECT_FLOAT_EQ(7.0f, watch.nearClip);
    // Half as far again as the battle camera sees: 9000 * 1.5 = 13500.
    EXPECT_FLOAT_EQ(13500.0f, watch.farClip);
}

// The steps build on each other: each row is applied to the sea the row before it left. A changed
// technique rebuilds the discs, while a changed width only remakes the target. So 256 to 128 keeps
// the disc and shrinks the target from 512 to 256.
TEST_F(TacticLevelSeaTest, reappliedOptionsRebuildTheSeaOnlyWhereItsOptionsChanged)
{
    setNumber("WaterTechnique", 0);
    TacticLevelModule& level = module();
    level.activate();
    ASSERT_TRUE(level.isActivated());
    buildSea(seaXml(GRID));
    ASSERT_EQ("Test/WaterSimple", waterMaterial());
    // After the refused technique 2 the sea in force is technique 1. Setting 1 therefore rebuilds
    // nothing, while setting 2 once more does.
    const struct
    {
        const char* key;
        int value;
        bool fragmentPrograms;
        bool rebuilt;
        const char* water;
        unsigned width;   // 0: no reflection
    } steps[] = {
        {"WaterTechnique", 0, true, false, "Test/WaterSimple", 0},
        {"WaterTechnique", 1, true, true, "Test/WaterReflect", 512},
        {"ReflectionTexW", 256, true, false, "Test/WaterReflect", 512},
        {"ReflectionTexW", 128, true, false, "Test/WaterReflect", 256},
        // Refused by the hardware, the advanced sea counts as the
        // reflecting one: every re-application tries again.
        {"WaterTechnique", 2, false, true, "Test/WaterReflect", 256},
        {"WaterTechnique", 2, false, true, "Test/WaterReflect", 256},
        {"WaterTechnique", 1, true, false, "Test/WaterReflect", 256},
        {"WaterTechnique", 0, true, true, "Test/WaterSimple", 0},
    };
    for (const auto& step : steps)
    {
        const std::string what = std::string(step.key) + " " + std::to_string(step.value);
        setNumber(step.key, step.value);
        // Marked afresh before each step, because a rebuilt disc has lost the mark of the step
        // before.
        markSea();
        setFragmentPrograms(step.fragmentPrograms);
        EXPECT_TRUE(level.applyOptions());
        setFragmentPrograms(true);
        EXPECT_EQ(step.rebuilt, seaWasRebuilt()) << what;
        EXPECT_EQ(step.water, waterMaterial()) << what;
        Ogre::RenderTarget* target = level.getReflectionTarget();
        // Counts as zero if either the target or its viewport is absent, so one comparison covers
        // both the size and the lack of a reflection.
        EXPECT_EQ(step.width, target != nullptr && level.getReflectionViewport() != nullptr ? target->getWidth() : 0u)
            << what;
        if (step.width == 0)
            continue;
        // The disc in place shows the target made now.
        const Ogre::TextureUnitState* unit =
            level.getWaterDisc()->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(1);
        // Matters most where the disc was kept and only the target was remade: its material must
        // not go on pointing at the old texture.
        EXPECT_EQ(target, unit->_getTexturePtr()->getBuffer()->getRenderTarget()) << what;
        EXPECT_EQ(std::int32_t(step.width), level.getReflectionWidth()) << what;
    }
    // Leaving the level takes down the water node and the horizon without a call to destroySea.
    level.deactivate();
    EXPECT_EQ(nullptr, level.getWaterNode());
    EXPECT_EQ(nullptr, level.getHorizon());
}

// Without "ReflectionTexW" the reflection is made and re-applied at the same
// default width, so re-applying the options leaves the target as it is.
TEST_F(TacticLevelSeaTest, aReflectionWidthLeftOutIsTheSameDefaultWhenMadeAndWhenReapplied)
{
    setNumber("WaterTechnique", 1);
    TacticLevelModule& level = module();
    level.activate();
    ASSERT_TRUE(level.isActivated());
    // SetUp writes a width of 256, so the key has to be removed before the first building for the
    // default to be used at all.
    const auto removeWidth = [&] { getChildObject(env.shell->config, "TLevel", true)->removeChild("ReflectionTexW"); };
    removeWidth();
    buildSea(seaXml());
    ASSERT_NE(nullptr, level.getReflectionViewport());
    EXPECT_EQ(1024, level.getReflectionWidth());
    const struct
    {
        // Traced through: the first two steps keep the 1024 the sea was built with. Setting 256
        // remakes the target at 512, removing the key remakes it at 1024, and the last step finds
        // nothing changed.
        int option;   // -1: the key removed
        bool remade;
        int width;
    } steps[] = {{-1, false, 1024}, {-1, false, 1024}, {256, true, 512}, {-1, true, 1024}, {-1, false, 1024}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.option);
        if (step.option < 0)
            removeWidth();
        else
            setNumber("ReflectionTexW", step.option);
        // A texture made anew takes a handle no texture had.
        const auto textureHandle = [] {
            const Ogre::TexturePtr texture =
                Ogre::TextureManager::getSingleton().getByName("Reflection", Ogre::RGN_INTERNAL);
            // Zero stands for "no such texture", which keeps the comparison below meaningful when
            // the lookup finds nothing.
            return texture ? texture->getHandle() : Ogre::ResourceHandle(0);
        };
        // Taken before the options are applied, as the old texture may be gone afterwards.
        const Ogre::ResourceHandle before = textureHandle();
        markSea();
        EXPECT_TRUE(level.applyOptions());
        // Holds for the steps that remake the target too: a new width exchanges the texture under
        // a disc that stays.
        EXPECT_FALSE(seaWasRebuilt());
        ASSERT_NE(nullptr, level.getReflectionViewport());
        EXPECT_EQ(step.remade, textureHandle() != before);
        EXPECT_EQ(step.width, level.getReflectionWidth());
        EXPECT_EQ(static_cast<unsigned>(step.width), level.getReflectionTarget()->getWidth());
    }
    level.deactivate();
}

// The first round builds the sea with the switches set, and the later rounds flip them on the
// standing sea. Both ways of reading the options are therefore checked with the same expectations.
TEST_F(TacticLevelSeaTest, theReflectionSwitchesAreReadAtBuildingAndAgainWithTheOptions)
{
    setNumber("WaterTechnique", 1);
    TacticLevelModule& level = module();
    level.activate();
    bool first = true;
    for (bool particles : {true, false, true})
    {
        setOption("ReflectExplosionsAndOtherShit", particles);
        // The two switches are set opposite to each other, so a mix-up between them could not go
        // unnoticed.
        setOption("ReflectLandscape", !particles);
        if (first)
            buildSea(seaXml());
        else
        {
            markSea();
            level.applyOptions();
            EXPECT_FALSE(seaWasRebuilt()) << "the switches alone rebuild nothing";
        }
        first = false;
        EXPECT_EQ(particles, level.areParticlesReflected());
        EXPECT_EQ(!particles, level.isLandscapeReflected());
        ASSERT_NE(nullptr, level.getReflectionViewport());
        // The particle switch has to reach the viewport's visibility mask, for it is the mask that
        // decides what Ogre draws into the reflection.
        const std::uint32_t mask = level.getReflectionViewport()->getVisibilityMask();
        EXPECT_EQ(particles, (mask & OgreExt::ParticleSettings::PARTICLE_VISIBILITY_FLAG) != 0) << particles;
    }
    level.deactivate();
}

// Tells a horizon that is switched off from one that is faulty. Without "Enabled", or with it
// false, there is no band and no word in the log; a missing section, a bad side count or an
// unknown material gives no band but a reason.
TEST_F(TacticLevelSeaTest, theHorizonIsOneBandInItsQueueOrNothing)
{
    const struct
    {
        std::string section;
        int bands;
        const char* line;
    } cases[] = {
        {HORIZON, 1, nullptr},
        {"", 0, "ERROR: In function TacticLevelModule::createHorizon: Failed to create horizon!"},
        {"<object name=\"Horizon\"><string name=\"Material\" value=\"Test/Horizon\" /></object>", 0, nullptr},
        {"<object name=\"Horizon\"><boolean name=\"Enabled\" value=\"false\" /></object>", 0, nullptr},
        {"<object name=\"Horizon\"><boolean name=\"Enabled\" value=\"true\" />"
         "<integer name=\"Sides\" value=\"-2\" /></object>",
         0, "it is not made"},
        {"<object name=\"Horizon\"><boolean name=\"Enabled\" value=\"true\" />"
         "<string name=\"Material\" value=\"Test/Nowhere\" /></object>",
         0, "it is not made"},
    };
    for (const auto& c : cases)
    {
        log().lines.clear();
        // Twice: the second environment replaces the first one's band.
        for (int i = 0; i < 2; ++i)
            build(c.section);
        int bands = 0;
        // Walks everything attached to the root node. After two buildings a band left over from
        // the first would be counted as a second one and would differ from getHorizon.
        for (const Ogre::MovableObject* object : scene().getRootSceneNode()->getAttachedObjects())
        {
            EXPECT_EQ(module().getHorizon(), object) << c.section;
            EXPECT_EQ(25, object->getRenderQueueGroup());
            ++bands;
        }
        EXPECT_EQ(c.bands, bands) << c.section;
        // The pattern leaves out the first letter, so it finds "Horizon" as well as "horizon" when
        // silence is expected.
        if (c.line != nullptr)
            EXPECT_TRUE(log().contains(c.line)) << c.section;
        else
            EXPECT_FALSE(log().contains("orizon")) << c.section;
    }
}

// Loses and restores the device with the occlusion option off and on. The loss must stop the
// target and drop the queries; the restoring starts the target again but makes queries only where
// the option asks for them.
TEST_F(TacticLevelSeaTest, aLostDevicePausesTheReflectionUntilItIsRestored)
{
    setNumber("WaterTechnique", 1);
    buildSea(seaXml());
    Ogre::RenderTarget* target = module().getReflectionTarget();
    ASSERT_NE(nullptr, target);
    for (bool occlusion : {false, true})
    {
        setOption("OcclusionTest", occlusion);
        // The option alone makes no queries; this call brings them in line with it before the
        // device is lost.
        module().updateOcclusionQueries();
        module()._onDeviceLost();
        EXPECT_TRUE(log().contains("TacticLevelModule::_onDeviceLost: Oooops..."));
        EXPECT_FALSE(target->isActive());
        EXPECT_TRUE(module().isReflectionPaused());
        EXPECT_FALSE(module().hasOcclusionQueries());
        module()._onDeviceRestored();
        EXPECT_TRUE(log().contains("TacticLevelModule::_onDeviceRestored: Restoring device."));
        EXPECT_TRUE(target->isActive()) << occlusion;
        EXPECT_EQ(occlusion, module().hasOcclusionQueries());
    }
    // Without a reflection there is nothing to pause.
    module().destroySea();
    // Both events must also get by with no reflection at all, and the module must not report one
    // as paused.
    module()._onDeviceLost();
    EXPECT_FALSE(module().isReflectionPaused());
    module()._onDeviceRestored();
}

namespace
{
// Off the island's east coast; the test mast stands in the open sea ahead.
const Ogre::Vector3 SEA_EYE(6000.0f, 150.0f, 1500.0f);
// Stands at the height of the sea, so the mirror image of a point on the mast is found by negating
// its y. It shares the z of SEA_EYE and lies 2000 away along x.
const Ogre::Vector3 MAST_FOOT(8000.0f, 0.0f, 1500.0f);
const float MAST_HEIGHT = 400.0f;
// Nothing of the sample battle has this colour.
const Ogre::ColourValue MAST_COLOUR(1.0f, 0.0f, 1.0f);

// A tall cross of two unlit quads, seen alike from every side, opaque in the
// reflection too.
void raiseMast(Ogre::SceneManager& scene)
{
    // Material, node and objects have fixed names, so this can run once for a scene; a second call
    // would meet names already taken.
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Test/Mast", Ogre::RGN_DEFAULT);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // Lighting, culling and the scene's fog are all kept off this pass, so the colour arrives on
    // screen unchanged at any distance and from either side.
    pass->setLightingEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setFog(true, Ogre::FOG_NONE);
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    // Takes the manual colour as it is and ignores what the pass has computed so far. The alpha
    // below is fixed at 1 in the same way.
    unit->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, MAST_COLOUR);
    unit->setAlphaOperation(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, 1.0f);
    // The mast and, like every unit, a copy of it in the mirrored group that
    // only the reflection draws.
    Ogre::SceneNode* node = scene.getRootSceneNode()->createChildSceneNode("TestMastNode", MAST_FOOT);
    for (const char* name : {"TestMast", "TestMastMirrored"})
    {
        Ogre::ManualObject* mast = scene.createManualObject(name);
        mast->begin("Test/Mast", Ogre::RenderOperation::OT_TRIANGLE_LIST);
        // Half the width: each quad runs from -40 to 40, so it is 80 wide.
        const float w = 40.0f;
        for (const Ogre::Vector3& side : {Ogre::Vector3(w, 0, 0), Ogre::Vector3(0, 0, w)})
        {
            // Index of the quad's first corner: 0 for the first side and 4 for the second, as four
            // vertices are added each time.
            const Ogre::uint32 base = Ogre::uint32(mast->getCurrentVertexCount());
            mast->position(-side);
            mast->position(side);
            mast->position(side + Ogre::Vector3(0, MAST_HEIGHT, 0));
            mast->position(-side + Ogre::Vector3(0, MAST_HEIGHT, 0));
            mast->quad(base, base + 1, base + 2, base + 3);
        }
        mast->end();
        // Group 61 is held back from the main view and drawn in the reflection. Without this copy
        // the water would show no mast at all.
        if (std::string(name) == "TestMastMirrored")
            mast->setRenderQueueGroup(61);
        node->attachObject(mast);
    }
}

// Writes the option only; it takes effect when the level is activated or when applyOptions runs.
void setTechnique(StagedGame& game, int technique)
{
    const ObjectAttributeRef config = game.application->getConfig();
    writeChildValue<IntegerAttribute>(getChildObject(config, "TLevel", true), "WaterTechnique", technique);
}
}

// Plays a real battle frame and judges single points of the picture. With the reflecting sea the
// mast must show twice, above the water and in it; after the change to the simple sea the mirrored
// place must show plain water. The camera stays where it is, so both pictures can be read at the
// same points.
TEST(TacticLevelSampleSea, theWaterMirrorsWhatStandsOnItAndTheHorizonRingsTheScene)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    // Set before the activation, so the battle's first sea is already the reflecting one.
    setTechnique(game, 1);
    game.activate();
    ASSERT_TRUE(game.frame());
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    raiseMast(scene);
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, SEA_EYE, MAST_FOOT);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame reflecting(game.window());
    // The environment variable lets a person choose where the picture is saved; otherwise it goes
    // into the installation's folder.
    const char* wanted = std::getenv("QM_SEA_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("sea.png").string());

    // The middle of the mast is (8000, 200, 1500) and its mirror image (8000, -200, 1500). On a
    // flat sea the reflection of a point appears on screen exactly where that image below the
    // water would be seen.
    const Ogre::Vector3 mastMiddle = MAST_FOOT + Ogre::Vector3(0.0f, MAST_HEIGHT * 0.5f, 0.0f);
    const Ogre::Vector3 mirrored(mastMiddle.x, -mastMiddle.y, mastMiddle.z);
    // Beside the mast on the side where no land stands in front and no panel
    // of the interface covers the horizon.
    const float bandZ = SEA_EYE.z - 1500.0f;
    // A point on the circle of radius 12000 around the scene's origin, 300 above the sea. With
    // bandZ = 0 the root gives 12000, so it is (12000, 300, 0).
    const Ogre::Vector3 band(std::sqrt(12000.0f * 12000.0f - bandZ * bandZ), 300.0f, bandZ);
    EXPECT_TRUE(shows(reflecting.at(camera, mastMiddle), MAST_COLOUR)) << "the mast itself";
    EXPECT_TRUE(shows(reflecting.at(camera, mirrored), MAST_COLOUR)) << "the mast in the water";
    EXPECT_TRUE(shows(reflecting.at(camera, band), HORIZON_COLOUR)) << "the horizon band";
    // Beside the mast's reflection the water shows its own colour.
    EXPECT_TRUE(shows(reflecting.at(camera, mirrored + Ogre::Vector3(0.0f, 0.0f, 300.0f)), SEA_COLOUR));
    // Nothing of the sky is mirrored: the water itself turns toward the
    // horizon's haze with distance, here along the band's bearing, near and
    // far on this side of the band and of the fog.
    const Ogre::Vector3 bearing = Ogre::Vector3(band.x - SEA_EYE.x, 0.0f, band.z - SEA_EYE.z).normalisedCopy();
    // The eye dropped to sea level. From there the band is about 6185 away along the bearing, so
    // the samples at 1000 and 6000 both lie on the water in front of it.
    const Ogre::Vector3 below(SEA_EYE.x, 0.0f, SEA_EYE.z);
    const Ogre::ColourValue nearSea = reflecting.at(camera, below + bearing * 1000.0f);
    const Ogre::ColourValue farSea = reflecting.at(camera, below + bearing * 6000.0f);
    EXPECT_TRUE(shows(nearSea, SEA_COLOUR)) << "the near sea";
    // The far water has to be nearer to the haze by a clear margin of 0.05, so that rounding or a
    // small ripple of colour cannot decide the result.
    EXPECT_LT(colour_difference::largest(farSea, HORIZON_COLOUR) + 0.05f, colour_difference::largest(nearSea, HORIZON_COLOUR))
        << nearSea << " near, " << farSea << " far";

    // As the options menu re-applies the player's choice: the simple sea
    // mirrors nothing.
    setTechnique(game, 0);
    game.level->applyOptions();
    ASSERT_EQ(nullptr, game.level->getReflectionViewport());
    ASSERT_TRUE(game.frame());
    const Frame simple(game.window());
    // The mirrored copy of the mast is still in the scene, so plain water here proves that it is
    // shown through the reflection alone.
    EXPECT_TRUE(shows(simple.at(camera, mirrored), SEA_COLOUR)) << "the simple sea";
    EXPECT_TRUE(shows(simple.at(camera, mastMiddle), MAST_COLOUR));
    setTechnique(game, 1);
    // Goes back to the reflecting sea, so that the deactivation below has a reflection to remove.
    game.level->applyOptions();
    ASSERT_NE(nullptr, game.level->getReflectionTarget());

    // The test's own objects leave first; otherwise the check for an empty scene would find them
    // and blame the level.
    scene.destroySceneNode("TestMastNode");
    scene.destroyManualObject("TestMast");
    scene.destroyManualObject("TestMastMirrored");
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(scene));
    EXPECT_EQ(nullptr, game.level->getReflectionTarget()) << "the reflection leaves with its battle";
}

namespace
{
// A group of its own, so that the parsed materials and the added folders can be removed together
// after each test.
const char* const SEA_GRID_GROUP = "TacticLevelSeaGridTest";

std::string gridXml(const std::string& keys)
{
    return "<object name=\"ProjectedGrid\">" + keys + "</object>";
}

// std::to_string writes six decimals, so 0.2 becomes "0.200000"; finer values would be lost.
std::string floatXml(const char* name, float value)
{
    return std::string("<float name=\"") + name + "\" value=\"" + std::to_string(value) + "\" />";
}

// Needs an advanced sea in force, since getSeaParameters gives null without one. The tests assert
// that first.
float seaValue(const TacticLevelModule& level, PGParameters::Index index)
{
    return level.getSeaParameters()->getFloat(index);
}
}

// The advanced sea with the effects and the Fresnel ramp as the game ships
// them (the ramp only where a test offers it).
class TacticLevelSeaGridTest : public TacticLevelSeaTest
{
protected:
    void SetUp() override
    {
        TacticLevelSeaTest::SetUp();
        if (IsSkipped())
            return;
        // The ramp is a BMP, which the game reads through this codec.
        if (!Ogre::Codec::isCodecRegistered("bmp"))
            Ogre::Root::getSingleton().loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(QM_DATA_DIR "/arch0000/tactic", "FileSystem", SEA_GRID_GROUP);
        // This one script is opened and parsed directly, without initialising the whole group and
        // whatever else lies in the folder.
        Ogre::DataStreamPtr script = groups.openResource("water.material", SEA_GRID_GROUP);
        Ogre::MaterialManager::getSingleton().parseScript(script, SEA_GRID_GROUP);
        // The ramp is not offered here. Unless a test calls offerRamp before building, technique 2
        // ends in the fallback.
        setNumber("WaterTechnique", 2);
    }
    void TearDown() override
    {
        // The sea goes before the resource group, because its surface uses materials that belong
        // to that group. The pointer is null when the environment was skipped.
        if (mModuleRef != nullptr)
            mModuleRef->destroySea();
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // The group exists only if SetUp got past its skip check.
        if (groups.resourceGroupExists(SEA_GRID_GROUP))
            groups.destroyResourceGroup(SEA_GRID_GROUP);
        TacticLevelSeaTest::TearDown();
    }
    // Must be called before the sea is built. The last argument makes Ogre search the subfolders
    // of the location as well.
    static void offerRamp()
    {
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem",
                                                                       SEA_GRID_GROUP, true);
    }
    void buildGrid(const std::string& keys)
    {
        buildSea(seaXml(gridXml(keys)));
    }
};

// The surface is tried and given up for want of its texture. The module must then hold neither a
// surface nor parameters, and must not call the advanced water active, while the reflecting disc
// and its viewport take its place.
TEST_F(TacticLevelSeaGridTest, withoutTheRampTheSeaFallsBackToTheReflectingDisc)
{
    buildGrid("");
    EXPECT_TRUE(log().contains("ERROR: In function PGSurface::PGSurface: textures/fresnel_water_linear.bmp is not found."));
    EXPECT_TRUE(log().contains("ERROR: In function TacticLevelModule::createSea: Sea not initialized"));
    EXPECT_FALSE(module().isAdvancedWaterActive());
    EXPECT_EQ(nullptr, module().getSeaSurface());
    EXPECT_EQ(nullptr, module().getSeaParameters());
    EXPECT_EQ("Test/WaterReflect", waterMaterial());
    EXPECT_NE(nullptr, module().getReflectionViewport());
}

TEST_F(TacticLevelSeaGridTest, theAdvancedSeaStaysInForceUntilTheSeaIsDestroyed)
{
    // Offered before the building; otherwise the fallback disc would stand here and the assertion
    // on the surface would fail.
    offerRamp();
    TacticLevelModule& level = module();
    level.activate();
    ASSERT_TRUE(level.isActivated());
    buildGrid("");
    ASSERT_NE(nullptr, level.getSeaSurface()) << testing::PrintToString(log().lines);
    EXPECT_TRUE(level.getSeaSurface()->isReady());
    EXPECT_TRUE(level.isAdvancedWaterActive());
    EXPECT_NE(nullptr, level.getReflectionViewport()) << "the surface mirrors the reflection";
    ASSERT_NE(nullptr, level.getBottomDisc());
    // The technique in force counts 2: applying the same options keeps the sea.
    markSea();
    EXPECT_TRUE(level.applyOptions());
    EXPECT_FALSE(seaWasRebuilt());
    EXPECT_NE(nullptr, level.getSeaSurface());
    // The device events reach the surface.
    level._onDeviceLost();
    // The surface still exists but cannot be drawn until the device is back. The event must not
    // destroy it.
    EXPECT_FALSE(level.getSeaSurface()->isReady());
    level._onDeviceRestored();
    EXPECT_TRUE(level.getSeaSurface()->isReady());
    // Done while the level is still active, so the deactivation at the end also has to manage
    // without a sea.
    level.destroySea();
    EXPECT_EQ(nullptr, level.getSeaSurface());
    EXPECT_EQ(nullptr, level.getSeaParameters());
    EXPECT_EQ(nullptr, level.getSeaCamera());
    EXPECT_FALSE(level.isAdvancedWaterActive());
    level.deactivate();
}

// The first row gives the defaults. The others change some keys and expect the rest to keep those
// defaults: in the last row Elevation is 3 while Strength stays 0.9.
TEST_F(TacticLevelSeaGridTest, theGridKeysReachTheirTargets)
{
    offerRamp();
    const struct
    {
        std::string keys;
        Ogre::ColourValue water;
        float strength;
        float elevation;
        bool adjust;
    } cases[] = {
        {"", Ogre::ColourValue(0.01f, 0.12f, 0.16f, 0.75f), 0.9f, 7.0f, false},
        {floatXml("WaterColourR", 0.2f) + floatXml("WaterColourG", 0.3f) + floatXml("WaterColourB", 0.4f) +
             floatXml("WaterColourA", 0.5f) + floatXml("Strength", 2.0f),
         Ogre::ColourValue(0.2f, 0.3f, 0.4f, 0.5f), 2.0f, 7.0f, false},
        // The colour as one object wins over its four parts.
        {colourXml("WaterColour", 0.6f, 0.5f, 0.4f, 0.3f) + floatXml("WaterColourR", 0.9f) +
             floatXml("Elevation", 3.0f) + "<boolean name=\"AdjustSunShininess\" value=\"true\" />",
         Ogre::ColourValue(0.6f, 0.5f, 0.4f, 0.3f), 0.9f, 3.0f, true},
    };
    for (const auto& c : cases)
    {
        buildGrid(c.keys);
        ASSERT_NE(nullptr, module().getSeaParameters()) << c.keys << testing::PrintToString(log().lines);
        // Relies on the four water channels following one another in the enumeration in the order
        // of ColourValue's own index: red, green, blue, alpha.
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(c.water[k], seaValue(module(), PGParameters::Index(PGParameters::P_WATER_RED + k)))
                << c.keys << " channel " << k;
        EXPECT_FLOAT_EQ(c.strength, seaValue(module(), PGParameters::P_STRENGTH)) << c.keys;
        EXPECT_FLOAT_EQ(c.elevation, seaValue(module(), PGParameters::P_ELEVATION)) << c.keys;
        // No row sets the shininess, so all of them expect the same 84. The adjust switch alone
        // does not change it; that takes a call to adjustSunShininess.
        EXPECT_FLOAT_EQ(84.0f, seaValue(module(), PGParameters::P_SUN_SHININESS)) << c.keys;
        EXPECT_EQ(c.adjust, module().isSunShininessAdjusted()) << c.keys;
        module().destroySea();
    }
}

// With the adjustment on, the shininess is divided by 1 + 0.05 * height. At a height of 200 the
// divisor is 11, so 84 becomes about 7.64. With the switch off the same call leaves 84.
TEST_F(TacticLevelSeaGridTest, theSunsShininessFollowsTheCameraHeightWhileAdjusted)
{
    offerRamp();
    for (bool adjust : {false, true})
    {
        buildGrid(std::string("<boolean name=\"AdjustSunShininess\" value=\"") + (adjust ? "true" : "false") +
                  "\" />");
        ASSERT_NE(nullptr, module().getSeaParameters());
        module().getCamera()->getParentSceneNode()->setPosition(0.0f, 200.0f, 0.0f);
        // Moving a node only marks it as changed. The update brings its derived position up to
        // date before the module reads the camera's height.
        module().getCamera()->getParentSceneNode()->_update(true, false);
        module().adjustSunShininess();
        EXPECT_FLOAT_EQ(adjust ? 84.0f / (1.0f + 0.05f * 200.0f) : 84.0f,
                        seaValue(module(), PGParameters::P_SUN_SHININESS))
            << adjust;
        module().destroySea();
    }
}

// The hook receives the parameters as a table, along with the cyclone and cloud distances, and
// returns the table to use. A hook that returns nothing or a string, or that raises an error,
// leaves the environment's values in force and logs why.
TEST_F(TacticLevelSeaGridTest, theMissionAdjustsTheSeaThroughItsHook)
{
    offerRamp();
    const std::string environment = floatXml("Strength", 1.5f) + floatXml("Scale", 0.5f);
    // Some expectations are derived: doubling the strength gives 1.5 * 2 = 3, and a scale set to
    // nil arrives as 0. A water colour with only r given gets 1 for its blue. With battle info the
    // distances are 1200 and 300; without it both are -1.
    const struct
    {
        const char* script;   // null: no hook
        bool battleInfo;
        float strength;
        float scale;
        float blue;
        const char* line;
    } cases[] = {
        {nullptr, false, 1.5f, 0.5f, 0.16f, nullptr},
        {"function tl_adjust_sea_params(p, cyclone, clouds) end", false, 1.5f, 0.5f, 0.16f,
         "ERROR: In function TacticLevelModule::createSea: tl_adjust_sea_params must return value!!!"},
        {"function tl_adjust_sea_params(p, cyclone, clouds) p.scale = nil; p.strength = p.strength * 2 return p end",
         false, 3.0f, 0.0f, 0.16f, nullptr},
        {"function tl_adjust_sea_params(p, cyclone, clouds) p.watercolour = {r = 0.3} return p end", false, 1.5f,
         0.5f, 1.0f, nullptr},
        {"function tl_adjust_sea_params(p) return 'calm' end", false, 1.5f, 0.5f, 0.16f,
         "tl_adjust_sea_params returned a string, not a table."},
        {"function tl_adjust_sea_params(p) error('no sea today') end", false, 1.5f, 0.5f, 0.16f, "no sea today"},
        {"function tl_adjust_sea_params(p, cyclone, clouds) p.strength = cyclone p.scale = clouds return p end", true,
         1200.0f, 300.0f, 0.16f, nullptr},
        {"function tl_adjust_sea_params(p, cyclone, clouds) p.strength = cyclone p.scale = clouds return p end", false,
         -1.0f, -1.0f, 0.16f, nullptr},
    };
    for (const auto& c : cases)
    {
        const std::string what = c.script != nullptr ? c.script : "no hook";
        log().lines.clear();
        // All rows share one Lua context, so the hook of the row before has to be removed or the
        // rows without a hook would still run it.
        env.level.context->doString("tl_adjust_sea_params = nil");
        if (c.script != nullptr)
        {
            ASSERT_EQ(0, env.level.context->doString(c.script)) << what;
        }
        ObjectAttributeRef info;
        if (c.battleInfo)
        {
            info = makeObjectAttribute("CommonInfo");
            writeChildValue<FloatAttribute>(info, "CycloneDist", 1200.0);
            writeChildValue<FloatAttribute>(info, "CloudsDist", 300.0);
        }
        // Handed over before the building, because the hook is called while the sea is being made.
        // An empty reference clears the info of an earlier row.
        module().setBattleInfo(info);
        buildGrid(environment);
        ASSERT_NE(nullptr, module().getSeaParameters()) << what;
        EXPECT_FLOAT_EQ(c.strength, seaValue(module(), PGParameters::P_STRENGTH)) << what;
        EXPECT_FLOAT_EQ(c.scale, seaValue(module(), PGParameters::P_SCALE)) << what;
        EXPECT_FLOAT_EQ(c.blue, seaValue(module(), PGParameters::P_WATER_BLUE)) << what;
        if (c.line != nullptr)
        {
            EXPECT_TRUE(log().contains(c.line)) << what << ": " << testing::PrintToString(log().lines);
        }
        module().destroySea();
    }
    // Leaves the context without a hook for whoever uses it next.
    env.level.context->doString("tl_adjust_sea_params = nil");
}

namespace
{
// Counts the single objects the scene draws of one entity.
struct DrawCount : Ogre::RenderObjectListener
{
    // Holds a reference, so the entity must outlive the counter.
    explicit DrawCount(const Ogre::Entity& watched) : entity(watched) {}
    void notifyRenderSingleObject(Ogre::Renderable* renderable, const Ogre::Pass*, const Ogre::AutoParamDataSource*,
                                  const Ogre::LightList*, bool) override
    {
        // Ogre reports a renderable once for every pass it draws, so an entity adds the passes of
        // all its parts and not just one per frame.
        for (size_t i = 0; i < entity.getNumSubEntities(); ++i)
            if (renderable == entity.getSubEntity(i))
                ++draws;
    }
    const Ogre::Entity& entity;
    int draws = 0;
};

// Counts pixels whose red, green and blue each lie within 0.1 of the wanted colour and ignores the
// fourth byte. For magenta this means red and blue of at least 230 and green of at most 25.
int pixelsOf(Ogre::RenderTarget& target, const Ogre::ColourValue& colour)
{
    const std::vector<unsigned char> pixels = targetPixels(target);
    int count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        if (std::abs(pixels[i] / 255.0f - colour.r) < 0.1f && std::abs(pixels[i + 1] / 255.0f - colour.g) < 0.1f &&
            std::abs(pixels[i + 2] / 255.0f - colour.b) < 0.1f)
            ++count;
    return count;
}
}

TEST_F(TacticLevelSeaTest, theReflectionDrawsTheMirroredObjectsAndTheSkyOnceAndTheMainViewNeither)
{
    setNumber("WaterTechnique", 1);
    buildSea(seaXml());
    // The dome is fetched by name below, and Ogre throws when asked for an entity it does not
    // have.
    ASSERT_TRUE(scene().hasEntity("QMSkyDome"));
    Ogre::Camera& camera = *module().getMainCamera();
    look(camera, Ogre::Vector3(0.0f, 60.0f, 0.0f), Ogre::Vector3(0.0f, 0.0f, 600.0f));
    const Ogre::ColourValue magenta(1.0f, 0.0f, 1.0f);
    // Standing on the sea ahead, in the group only the reflection shows.
    Ogre::SceneNode* wallNode = scene().getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0.0f, 0.0f, 300.0f));
    wallNode->attachObject(makeFlatWall(scene(), "TestMirroredWall", 61, Ogre::Vector2(-400.0f, 0.0f),
                                        Ogre::Vector2(400.0f, 150.0f), magenta));
    Ogre::RenderTarget* target = module().getReflectionTarget();
    ASSERT_NE(nullptr, target);
    DrawCount sky(*scene().getEntity("QMSkyDome"));
    // The module's queue hook decides what the reflection draws, so it has to be on the scene for
    // the updates below.
    scene().addRenderQueueListener(&module());
    scene().addRenderObjectListener(&sky);
    // Each pass of each part of the dome once per reflection.
    int perReflection = 0;
    for (size_t i = 0; i < sky.entity.getNumSubEntities(); ++i)
        perReflection += int(sky.entity.getSubEntity(i)->getTechnique()->getNumPasses());
    // With a count of zero the comparisons in the loop would hold without anything being drawn.
    ASSERT_GT(perReflection, 0);
    // Two updates, so that a dome drawn twice, or only the first time, shows up in the running
    // total.
    for (int update = 1; update <= 2; ++update)
    {
        target->update();
        EXPECT_EQ(update * perReflection, sky.draws) << update;
    }
    EXPECT_GT(pixelsOf(*target, magenta), 100);
    const int skyInReflections = sky.draws;
    Ogre::RenderWindow& window = *env.window.engine.window;
    // The window may have come without a viewport, and updating it would then draw nothing and
    // prove nothing.
    if (window.getNumViewports() == 0)
        window.addViewport(&camera);
    window.update();
    // The wall stands right in front of this camera too, so only its group can keep it out of the
    // main view.
    EXPECT_EQ(0, pixelsOf(window, magenta));
    // The main view draws the dome itself, in its own group.
    EXPECT_GE(sky.draws, skyInReflections);
    // The counter is a local object, so the scene must let go of it before the test ends.
    scene().removeRenderObjectListener(&sky);
    scene().removeRenderQueueListener(&module());
    scene().destroyManualObject("TestMirroredWall");
    scene().destroySceneNode(wallNode);
}

// Calls the module's hooks by hand, without drawing. During the reflection the engine must be told
// to skip every group from 0 to 105, except group 30 when the landscape is reflected.
TEST_F(TacticLevelSeaTest, theReflectedLandscapeAloneReachesTheEngineInTheReflection)
{
    setNumber("WaterTechnique", 1);
    ObjectAttributeRef tlevel = getChildObject(env.shell->config, "TLevel", true);
    for (const bool landscape : {false, true})
    {
        getChildAttribute<BooleanAttribute>(tlevel, "ReflectLandscape", true)->setValue(landscape);
        buildSea(seaXml());
        ASSERT_EQ(landscape, module().isLandscapeReflected());
        // Puts the module into its reflection pass; outside the pass the queue hook would answer
        // for the main view.
        module().preRenderTargetUpdate(Ogre::RenderTargetEvent());
        for (int id = 0; id <= 105; ++id)
        {
            bool skip = false;
            module().renderQueueStarted(static_cast<Ogre::uint8>(id), "", skip);
            EXPECT_EQ(!(landscape && id == 30), skip) << id << " " << landscape;
        }
        // Ends the pass, so that the next round does not build its sea in the middle of one.
        module().postRenderTargetUpdate(Ogre::RenderTargetEvent());
    }
}

namespace
{
// Ogre's highest queue group, so the markers cover 0 to 105, which makes 106 of them.
constexpr int LAST_OFFERED_GROUP = 105;
// The sky dome's key among the markers: its own group holds a marker too.
const int SKY_DOME_MARKER = 1000;

// What the render really draws of the markers: by the engine, while the
// marker's own group is under way and was not held back, or by the hook's
// hand at any other moment.  Heard after the battle's hook.
// The render system keeps its user clip planes to itself; a class derived
// from it may name them, and the pointer to the member reads any instance.
struct ClipPlanesOf : Ogre::RenderSystem
{
    // Returns a copy, so the planes noted at one draw are not altered when the render system
    // changes its own list.
    static Ogre::PlaneList of(const Ogre::RenderSystem& system) { return system.*(&ClipPlanesOf::mClipPlanes); }
};

// Must be added to the scene after the module, for it reads the skip flag as the module left it.
// Fill `markers` first, draw, then compare `byEngine` and `byHand`; call forget between two
// drawings.
class DrawnMarkers : public Ogre::RenderQueueListener, public Ogre::RenderObjectListener
{
public:
    // A group that is held back counts as not under way. A marker drawn while it is skipped must
    // therefore have been drawn by hand.
    void renderQueueStarted(Ogre::uint8 id, const Ogre::String&, bool& skip) override { mCurrent = skip ? -1 : id; }
    void renderQueueEnded(Ogre::uint8, const Ogre::String&, bool&) override { mCurrent = -1; }
    void notifyRenderSingleObject(Ogre::Renderable* renderable, const Ogre::Pass*, const Ogre::AutoParamDataSource*,
                                  const Ogre::LightList*, bool) override
    {
        // The sky, the sea and the rest of the scene also come through here; only registered
        // renderables are counted.
        const auto found = markers.find(renderable);
        if (found == markers.end())
            return;
        const auto [key, group] = found->second;
        // For a marker the key and the group are the same number. The dome has a key of its own
        // but is compared by its real queue group.
        if (group == mCurrent)
            byEngine.insert(key);
        else
            ++byHand[key];
        // Overwritten at each draw, so the last one stands.
        clipPlanes[key] = ClipPlanesOf::of(*Ogre::Root::getSingleton().getRenderSystem());
    }
    // Forgets what was drawn but keeps the registered markers, so the same set can be watched
    // through another view.
    void forget()
    {
        byEngine.clear();
        byHand.clear();
        clipPlanes.clear();
    }
    // The user clip planes in force when each key was last drawn.
    std::map<int, Ogre::PlaneList> clipPlanes;
    // Renderable → (key, its queue group).
    std::map<const Ogre::Renderable*, std::pair<int, int>> markers;
    std::set<int> byEngine;
    std::map<int, int> byHand;

private:
    // -1 is no group number, so a draw between two groups matches none and counts as drawn by
    // hand.
    int mCurrent = -1;
};

std::set<int> offeredGroupsBut(const std::set<int>& left)
{
    std::set<int> groups;
    for (int id = 0; id <= LAST_OFFERED_GROUP; ++id)
        if (left.count(id) == 0)
            groups.insert(id);
    return groups;
}
}

// One marker in every group the engine may offer, in view of the battle's
// camera and of its mirror; what the engine and the hook draw of them, in
// the main view and in the reflection, for the sun's set-ups and with and
// without the mirrored landscape.
TEST_F(TacticLevelSeaTest, theEngineDrawsOnlyTheGroupsTheHookLetsThroughAndTheHookDrawsTheRest)
{
    // Groups 61, 80, 81, 82, 91 and 96 are held back in every row. Flares let 99 through, and
    // running probes let 95 and 98 through as well.
    const struct
    {
        const char* what;
        const char* flares;
        bool queries;
        bool landscape;
        // Held back from the engine in the main view.
        std::set<int> heldBack;
    } cases[] = {
        {"without flares", "", false, false, {61, 80, 81, 82, 91, 95, 96, 98, 99}},
        {"flares without probes", ONE_FLARE, false, true, {61, 80, 81, 82, 91, 95, 96, 98}},
        // The markers of the probes' groups stand in view: the sun is seen,
        // the second probe runs and the flares show.
        {"flares with probes", ONE_FLARE, true, false, {61, 80, 81, 82, 91, 96}},
    };
    setNumber("WaterTechnique", 1);
    ObjectAttributeRef tlevel = getChildObject(env.shell->config, "TLevel", true);
    Ogre::Camera& camera = *module().getMainCamera();
    Ogre::RenderWindow& window = *env.window.engine.window;
    DrawnMarkers drawn;
    // The order counts: the module sets the skip flag first and the recorder then sees the
    // decision.
    scene().addRenderQueueListener(&module());
    scene().addRenderQueueListener(&drawn);
    scene().addRenderObjectListener(&drawn);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        getChildAttribute<BooleanAttribute>(tlevel, "ReflectLandscape", true)->setValue(c.landscape);
        setOption("OcclusionTest", c.queries);
        // The flares are a section beside the sea, so they are appended after it and not passed as
        // its extra part.
        buildSea(seaXml() + c.flares);
        module().updateOcclusionQueries();
        // A render system without occlusion queries cannot show the last case.
        if (c.queries != module().hasOcclusionQueries())
            continue;
        ASSERT_TRUE(scene().hasEntity("QMSkyDome"));
        look(camera, Ogre::Vector3(0.0f, 60.0f, 0.0f), Ogre::Vector3(0.0f, 0.0f, 600.0f));
        Ogre::SceneNode* node =
            scene().getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0.0f, 0.0f, 300.0f));
        // The markers of the last row have been destroyed. Their old addresses must go, or a new
        // object placed at one of them would be taken for a marker.
        drawn.markers.clear();
        for (int id = 0; id <= LAST_OFFERED_GROUP; ++id)
        {
            Ogre::ManualObject* marker =
                makeFlatWall(scene(), "TestMarker" + std::to_string(id), Ogre::uint8(id), Ogre::Vector2(-50.0f, 10.0f),
                             Ogre::Vector2(50.0f, 60.0f), Ogre::ColourValue::Red);
            node->attachObject(marker);
            // Ogre reports the section of a manual object as the renderable, not the object
            // itself, so the section is the key.
            drawn.markers[marker->getSections().front()] = {id, id};
        }
        if (window.getNumViewports() == 0)
            window.addViewport(&camera);

        drawn.forget();
        window.update();
        EXPECT_EQ(offeredGroupsBut(c.heldBack), drawn.byEngine) << "the main view";
        // Group 91 is withheld from the engine and yet drawn once, so it is the hook that draws
        // it.
        EXPECT_EQ((std::map<int, int>{{91, 1}}), drawn.byHand) << "the main view";
        // The main group alone is cut 7500 ahead of the camera; the groups
        // around it keep the far clip alone.
        const Ogre::Vector3 ahead = camera.getDerivedDirection();
        // The normal points back at the camera, so what lies nearer than 7500 is kept. For a
        // camera at (0, 60, 0) facing (0, 0, 600) the distance d comes to about 7494.03.
        const Ogre::Plane cut(-ahead, camera.getDerivedPosition() + ahead * 7500.0f);
        ASSERT_EQ(1u, drawn.clipPlanes[50].size()) << "the main group";
        EXPECT_TRUE(drawn.clipPlanes[50].front().normal.positionEquals(cut.normal, 1e-4f));
        EXPECT_NEAR(cut.d, drawn.clipPlanes[50].front().d, 0.05f);
        for (const int around : {30, 49, 51, 60})
            EXPECT_TRUE(drawn.clipPlanes[around].empty()) << "group " << around;

        // Each pass of each part of the dome once.
        Ogre::Entity* dome = scene().getEntity("QMSkyDome");
        int domePasses = 0;
        for (size_t i = 0; i < dome->getNumSubEntities(); ++i)
        {
            // Registered only after the main view was judged, because the engine draws the dome
            // there and its key would upset that comparison.
            drawn.markers[dome->getSubEntity(i)] = {SKY_DOME_MARKER, int(dome->getRenderQueueGroup())};
            domePasses += int(dome->getSubEntity(i)->getTechnique()->getNumPasses());
        }
        // Drops what the main view drew, so the sets below speak of the reflection alone.
        drawn.forget();
        Ogre::RenderTarget* target = module().getReflectionTarget();
        ASSERT_NE(nullptr, target);
        target->update();
        EXPECT_EQ((c.landscape ? std::set<int>{30} : std::set<int>{}), drawn.byEngine) << "the reflection";
        // The cockpit's tracers are drawn over whatever the view holds, the
        // mirrored view too.
        EXPECT_EQ((std::map<int, int>{{61, 1}, {91, 1}, {SKY_DOME_MARKER, domePasses}}), drawn.byHand)
            << "the reflection";
        // Only what stands above the sea is mirrored: the plane at sea level
        // is on while group 61 is drawn by hand, off for the dome before it
        // and gone once the reflection is drawn.
        EXPECT_TRUE(drawn.clipPlanes[SKY_DOME_MARKER].empty());
        // The plane y = 0 with its normal upward keeps what stands above the sea. Without it,
        // parts below the surface would turn up in the mirrored picture.
        EXPECT_EQ((Ogre::PlaneList{Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f)}), drawn.clipPlanes[61]);
        EXPECT_TRUE(ClipPlanesOf::of(*Ogre::Root::getSingleton().getRenderSystem()).empty());

        // The names are used again in the next row, so markers and node have to be gone before it
        // creates its own.
        for (int id = 0; id <= LAST_OFFERED_GROUP; ++id)
            scene().destroyManualObject("TestMarker" + std::to_string(id));
        scene().destroySceneNode(node);
    }
    // The recorder is a local object and the scene outlives it, so it is taken off both lists
    // here.
    scene().removeRenderObjectListener(&drawn);
    scene().removeRenderQueueListener(&drawn);
    scene().removeRenderQueueListener(&module());
}
