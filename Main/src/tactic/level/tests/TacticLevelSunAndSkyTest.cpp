// The sky dome, the sun with its lens flares and occlusion probes, and the
// options a running battle re-applies.

#include "TLEnvironmentTestSupport.h"
#include "TLSceneChecks.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One entry of the "Flares" section. The values are kept as text so that nullptr can leave a key
// out; the size is turned back into a number where a width is expected.
struct FlareXml
{
    const char* name;
    const char* size;       // nullptr: no "Size"
    const char* material;   // nullptr: no "Material"
};

// Writes a "LensFlares" section, leaving out k1 or k2 when it is null. The flares keep the order
// of the vector, and the tests count on finding them in that order in getFlares ().
std::string lensFlaresXml(const char* k1, const char* k2, const std::vector<FlareXml>& flares)
{
    std::string xml = "<object name=\"LensFlares\"><string name=\"Sun\" value=\"Test/Sun\" />";
    if (k1 != nullptr)
        xml += std::string("<float name=\"k1\" value=\"") + k1 + "\" />";
    if (k2 != nullptr)
        xml += std::string("<float name=\"k2\" value=\"") + k2 + "\" />";
    xml += "<object name=\"Flares\">";
    for (const FlareXml& flare : flares)
    {
        xml += std::string("<object name=\"") + flare.name + "\">";
        if (flare.size != nullptr)
            xml += std::string("<float name=\"Size\" value=\"") + flare.size + "\" />";
        if (flare.material != nullptr)
            xml += std::string("<string name=\"Material\" value=\"") + flare.material + "\" />";
        xml += "</object>";
    }
    // Closes "Flares" first, then "LensFlares".
    return xml + "</object></object>";
}

const std::vector<FlareXml> THREE_FLARES = {{"F1", "1", "Test/FlareA"}, {"F2", "2", "Test/FlareB"},
                                            {"F3", "3", "Test/FlareC"}};

// A sun low in the south-east, so that it stands well inside a view.
const char* const LOW_SUN = "<object name=\"Light\"><object name=\"Direction\"><float name=\"X\" value=\"-1\" />"
                            "<float name=\"Y\" value=\"-0.2\" /><float name=\"Z\" value=\"1\" /></object></object>";

class TacticLevelSunAndSkyTest : public TacticLevelEnvironmentTest
{
protected:
    // Asks first because Ogre throws for an unknown name; the tests want a null pointer to compare
    // with.
    Ogre::BillboardSet* billboards(const std::string& name)
    {
        return scene().hasBillboardSet(name) ? scene().getBillboardSet(name) : nullptr;
    }
    // True if either probe exists, so expecting false demands that both are gone.
    bool hasProbes() { return billboards("OcclusionProbe1") != nullptr || billboards("OcclusionProbe2") != nullptr; }
    // The module's camera, looking from `eye` towards `target`.
    Ogre::Camera& camera(const Ogre::Vector3& eye, const Ogre::Vector3& target)
    {
        // The cameras are made at the first call; later calls turn and move the same one, so a
        // reference taken earlier shows the new view.
        if (module().getCamera() == nullptr)
            module().createCameras();
        look(*module().getCamera(), eye, target);
        return *module().getCamera();
    }
    // The light's direction points away from the sun, so the sun lies against it: light travelling
    // along (-1, -0.2, 1) puts the sun towards (1, 0.2, -1) from the eye.
    Ogre::Vector3 sunSeenFrom(const Ogre::Vector3& eye) { return eye - 12000.0f * module().getLightDirection(); }
};
}

TEST_F(TacticLevelSunAndSkyTest, theSkyDomeTakesItsMaterialInItsQueueOnTheSkyNode)
{
    const struct
    {
        const char* sky;
        const char* material;
    } cases[] = {
        {"<object name=\"Sky\" />", "SkyDome1"},
        {"<object name=\"Sky\"><string name=\"Material\" value=\"BaseWhiteNoLighting\" /></object>",
         "BaseWhiteNoLighting"},
    };
    for (const auto& c : cases)
    {
        build(c.sky);
        ASSERT_TRUE(scene().hasEntity("QMSkyDome")) << c.sky;
        const Ogre::Entity* dome = scene().getEntity("QMSkyDome");
        EXPECT_EQ(23, dome->getRenderQueueGroup()) << c.sky;
        EXPECT_FALSE(dome->getCastShadows()) << c.sky;
        EXPECT_EQ(module().getSkyNode(), dome->getParentSceneNode()) << c.sky;
        EXPECT_EQ(c.material, dome->getMesh()->getSubMesh(0)->getMaterialName()) << c.sky;
    }
    // Drops the lines of the earlier builds, so the error found below belongs to the build without
    // a "Sky" section. The dome of the build before must be gone after it too.
    log().lines.clear();
    build("<object name=\"Light\" />");
    EXPECT_TRUE(log().has("ERROR: In function TacticLevelModule::createSkies: Failed to create skies!"));
    EXPECT_FALSE(scene().hasEntity("QMSkyDome"));
}

TEST_F(TacticLevelSunAndSkyTest, withFlaresDisabledOnlyTheSunIsMadeAndTheQueriesAreLeftAlone)
{
    // The queries are made before the build and the option is then switched off without applying
    // it. A build with flares applies the option itself; with the flares disabled it must not, so
    // the queries are still there at the end.
    setOption("OcclusionTest", true);
    module().updateOcclusionQueries();
    ASSERT_TRUE(module().hasOcclusionQueries()) << "the render system makes no occlusion query";
    setOption("OcclusionTest", false);
    build("<object name=\"LensFlares\"><boolean name=\"FlaresEnabled\" value=\"false\" />"
          "<float name=\"k1\" value=\"100\" /><float name=\"k2\" value=\"0.5\" /></object>");
    Ogre::BillboardSet* sun = billboards("THE_SUN");
    ASSERT_NE(nullptr, sun);
    // k1 and k2 are given but not used while the flares are disabled: the sun keeps its default
    // 1200 instead of 4 * 100 / 1.5.
    EXPECT_FLOAT_EQ(1200.0f, sun->getDefaultWidth());
    EXPECT_FLOAT_EQ(1200.0f, sun->getDefaultHeight());
    EXPECT_EQ(29, sun->getRenderQueueGroup());
    EXPECT_EQ(1, sun->getNumBillboards());
    ASSERT_NE(nullptr, module().getSunNode());
    EXPECT_EQ(module().getSunNode(), sun->getParentSceneNode());
    EXPECT_TRUE(module().getFlares().empty());
    EXPECT_TRUE(module().areFlaresDisabled());
    EXPECT_FALSE(hasProbes());
    EXPECT_TRUE(module().hasOcclusionQueries());
}

TEST_F(TacticLevelSunAndSkyTest, flaresTakeTheirSizesFromTheConstantsAndTheProbesStandWithTheSecond)
{
    // The probes hang on the second flare's node. With a single flare they are still made, but
    // stay without a parent.
    const struct
    {
        std::vector<FlareXml> flares;
        bool probesAttached;
    } cases[] = {{THREE_FLARES, true}, {{{"F1", "1", "Test/FlareA"}}, false}};
    for (const auto& c : cases)
    {
        build(lensFlaresXml("100", "0.5", c.flares));
        ASSERT_NE(nullptr, billboards("THE_SUN"));
        // The sun is 4 * k1 / (1 + k2) wide, here 400 / 1.5 or about 266.67.
        EXPECT_FLOAT_EQ(100.0f * 4.0f / 1.5f, billboards("THE_SUN")->getDefaultWidth());
        EXPECT_EQ("Test/Sun", billboards("THE_SUN")->getMaterialName());
        // Fatal on a mismatch, because the loop below indexes the module's flares by the test's
        // own count.
        ASSERT_EQ(c.flares.size(), module().getFlares().size());
        for (std::size_t i = 0; i < c.flares.size(); ++i)
        {
            // A flare is a pair of its scene node and its billboard set, both named after the
            // material. Ogre wants such names unique within a scene, so the test's flares all use
            // different materials.
            const auto& flare = module().getFlares()[i];
            EXPECT_EQ(c.flares[i].material, flare.first->getName());
            EXPECT_EQ(c.flares[i].material, flare.second->getName());
            EXPECT_EQ(module().getFlaresRootNode(), flare.first->getParent());
            EXPECT_EQ(99, flare.second->getRenderQueueGroup());
            const float size = std::stof(c.flares[i].size);
            // Flare i is k1 * size / (k2 * i + 1) wide. The three flares come to 100 / 1 = 100,
            // 200 / 1.5 = about 133.33 and 300 / 2 = 150.
            EXPECT_FLOAT_EQ(100.0f * size / (0.5f * static_cast<float>(i) + 1.0f), flare.second->getDefaultWidth());
        }
        ASSERT_TRUE(hasProbes());
        // The second flare is looked up only where there is one; otherwise the expected parent is
        // null.
        const Ogre::SceneNode* at = c.probesAttached ? module().getFlares()[1].first : nullptr;
        EXPECT_EQ(at, billboards("OcclusionProbe1")->getParentSceneNode());
        EXPECT_EQ(at, billboards("OcclusionProbe2")->getParentSceneNode());
        EXPECT_EQ(95, billboards("OcclusionProbe1")->getRenderQueueGroup());
        EXPECT_EQ(98, billboards("OcclusionProbe2")->getRenderQueueGroup());
        EXPECT_FLOAT_EQ(25.0f, billboards("OcclusionProbe2")->getDefaultWidth());
    }
}

// An incomplete section counts as no flares at all: the sun is made in its default size, and
// neither flares nor probes remain. A k2 of -1 is refused like a missing one, since 1 + k2 would
// be the zero divisor of the sun's width.
TEST_F(TacticLevelSunAndSkyTest, aMissingKeyLeavesTheFlaresOutWithOneWarningNamingIt)
{
    const struct
    {
        const char* k1;
        const char* k2;
        std::vector<FlareXml> flares;
        // What the warning must contain. The quotes belong to it, so that the key is matched as a
        // whole word.
        const char* key;
    } cases[] = {
        {nullptr, "0.5", THREE_FLARES, "'k1'"},
        {"100", nullptr, THREE_FLARES, "'k2'"},
        {"100", "0.5", {{"F1", "1", "Test/FlareA"}, {"F2", nullptr, "Test/FlareB"}}, "'Size'"},
        {"100", "0.5", {{"F1", "1", "Test/FlareA"}, {"F2", "2", nullptr}}, "'Material'"},
        // Present, but the sun would have no size.
        {"100", "-1", THREE_FLARES, "'k2'"},
    };
    for (const auto& c : cases)
    {
        // The warnings are counted per build, so those of the row before must go.
        log().lines.clear();
        build(lensFlaresXml(c.k1, c.k2, c.flares));
        ASSERT_NE(nullptr, billboards("THE_SUN")) << c.key;
        EXPECT_FLOAT_EQ(1200.0f, billboards("THE_SUN")->getDefaultWidth()) << c.key;
        EXPECT_TRUE(module().getFlares().empty()) << c.key;
        EXPECT_FALSE(hasProbes()) << c.key;
        // In two rows the first flare is complete and the second is not. The first must not be
        // left behind in the scene.
        EXPECT_FALSE(scene().hasBillboardSet("Test/FlareA")) << c.key;
        std::vector<std::string> warnings;
        // rfind with position 0 can match only at the start of the line, so this is a test for the
        // prefix.
        for (const std::string& line : log().lines)
            if (line.rfind("WARNING: In function TacticLevelModule::createSunAndFlares", 0) == 0)
                warnings.push_back(line);
        ASSERT_EQ(1u, warnings.size()) << c.key << ::testing::PrintToString(warnings);
        EXPECT_NE(std::string::npos, warnings[0].find(c.key)) << warnings[0];
    }
}

TEST_F(TacticLevelSunAndSkyTest, withoutTheSunInTheOptionsNoBattleOfTheRunHasSunOrFlares)
{
    // Must come before the first build, which reads the option. The section itself is complete, so
    // a missing sun can be due to the option alone.
    setOption("HaveSun", false);
    build(lensFlaresXml("100", "0.5", THREE_FLARES));
    EXPECT_EQ(nullptr, module().getSunNode());
    EXPECT_FALSE(scene().hasBillboardSet("THE_SUN"));
    EXPECT_TRUE(module().getFlares().empty());
    // The option is read once for the run: switched on later, it still counts as off.
    setOption("HaveSun", true);
    build(lensFlaresXml("100", "0.5", THREE_FLARES));
    EXPECT_EQ(nullptr, module().getSunNode());
    EXPECT_FALSE(scene().hasBillboardSet("Test/FlareA"));
}

TEST_F(TacticLevelSunAndSkyTest, aSecondBuildLeavesOneSkyOneSunAndOneFlareSet)
{
    build("<object name=\"Sky\" />" + lensFlaresXml("100", "0.5", THREE_FLARES));
    // Counts after the first build. The second must replace its objects, so a leftover node,
    // billboard set or entity would show as a higher count.
    const std::size_t nodes = scene().getRootSceneNode()->numChildren();
    const std::size_t sets = scene().getMovableObjects("BillboardSet").size();
    const std::size_t entities = scene().getMovableObjects("Entity").size();
    build("<object name=\"Sky\" />" + lensFlaresXml("100", "0.5", THREE_FLARES));
    EXPECT_EQ(nodes, scene().getRootSceneNode()->numChildren());
    EXPECT_EQ(sets, scene().getMovableObjects("BillboardSet").size());
    EXPECT_EQ(entities, scene().getMovableObjects("Entity").size());
    // Equal counts would also result if both builds made too few or too many, so the number itself
    // is checked: six sets.
    EXPECT_EQ(3u + 1u + 2u, sets) << "the sun, three flares and two probes";
    EXPECT_EQ(3u, module().getFlares().size());
}

TEST_F(TacticLevelSunAndSkyTest, theSunStandsBehindItsLightAndTheFlaresRunFromItAcrossTheView)
{
    // Set ahead of the build, which makes the queries when it creates the flares.
    setOption("OcclusionTest", true);
    build(std::string(LOW_SUN) + lensFlaresXml("100", "0.5", THREE_FLARES));
    ASSERT_TRUE(module().hasOcclusionQueries());
    // Towards the sun and away from it: with the queries the flares are
    // placed wherever the sun is, the queries decide what shows.
    const Ogre::Vector3 eye(300.0f, 80.0f, -200.0f);
    // 2 * eye - sun is the sun's mirror image through the eye, so the second view looks exactly
    // away from it.
    for (const Ogre::Vector3& target : {sunSeenFrom(eye), 2.0f * eye - sunSeenFrom(eye)})
    {
        const Ogre::Camera& view = camera(eye, target);
        module().placeSunAndFlares();
        const Ogre::Vector3 sun = sunSeenFrom(eye);
        EXPECT_TRUE(module().getSunNode()->getPosition().positionEquals(sun, 0.01f));
        // The line of flares starts at the sun and runs through the point 8000 ahead of the
        // camera, so it turns with the view.
        const Ogre::Vector3 axis = (eye + view.getDerivedDirection() * 8000.0f - sun).normalisedCopy();
        for (std::size_t i = 0; i < module().getFlares().size(); ++i)
        {
            // The flares stand at -1200, 0 and 1200 along the axis. The second one is therefore
            // exactly at the sun, and the probes on its node test the sun's own place.
            const Ogre::Vector3 expected = sun + axis * ((static_cast<float>(i) - 1.0f) * 1200.0f);
            EXPECT_TRUE(module().getFlares()[i].first->getPosition().positionEquals(expected, 0.01f)) << i;
        }
        EXPECT_NE(nullptr, module().getFlaresRootNode()->getParent());
    }
}

// With no queries to decide what shows, placeSunAndFlares detaches the flares' root node while the
// camera looks away and attaches it again when the sun returns. The sun itself is placed in both
// cases.
TEST_F(TacticLevelSunAndSkyTest, withoutQueriesTheFlaresGoWhileTheSunIsOutOfView)
{
    setOption("OcclusionTest", false);
    build(std::string(LOW_SUN) + lensFlaresXml("100", "0.5", THREE_FLARES));
    ASSERT_FALSE(module().hasOcclusionQueries());
    const Ogre::Vector3 eye(0.0f, 50.0f, 0.0f);
    // Away, towards and away again, so that both the attaching and a detaching after it are seen.
    const struct
    {
        bool towardsSun;
        bool attached;
    } cases[] = {{false, false}, {true, true}, {false, false}};
    for (const auto& c : cases)
    {
        const Ogre::Vector3 sun = sunSeenFrom(eye);
        camera(eye, c.towardsSun ? sun : 2.0f * eye - sun);
        module().placeSunAndFlares();
        EXPECT_EQ(c.attached, module().getFlaresRootNode()->getParent() != nullptr) << c.towardsSun;
        EXPECT_TRUE(module().getSunNode()->getPosition().positionEquals(sun, 0.01f)) << c.towardsSun;
    }
}

TEST_F(TacticLevelSunAndSkyTest, theSkyFollowsTheCameraOnlyOnceItIsMoreThanTenAway)
{
    build("<object name=\"Sky\" />");
    Ogre::SceneNode* sky = module().getSkyNode();
    ASSERT_NE(nullptr, sky);
    const Ogre::Vector3 start(1000.0f, 200.0f, -500.0f);
    camera(start, Ogre::Vector3::ZERO);
    module().followCameraWithSky();
    ASSERT_TRUE(sky->getPosition().positionEquals(start, 0.001f));
    // The moves are measured from where the sky stands, not from the last camera. After the second
    // row the sky is at height 211, and the third camera is 9.5 from it, so it stays; from the
    // start it would be about 14.5 away.
    const struct
    {
        Ogre::Vector3 move;
        bool follows;
    } cases[] = {{{9.0f, 0.0f, 0.0f}, false}, {{0.0f, 11.0f, 0.0f}, true}, {{0.0f, 0.0f, -9.5f}, false}};
    for (const auto& c : cases)
    {
        const Ogre::Vector3 before = sky->getPosition();
        const Ogre::Vector3 eye = before + c.move;
        camera(eye, Ogre::Vector3::ZERO);
        module().followCameraWithSky();
        EXPECT_TRUE(sky->getPosition().positionEquals(c.follows ? eye : before, 0.001f)) << c.move;
    }
}

TEST_F(TacticLevelSunAndSkyTest, aHiddenSunStaysHiddenThroughANewEnvironmentAndHiddenFlaresStayInPlace)
{
    const std::string sections = std::string(LOW_SUN) + lensFlaresXml("100", "0.5", THREE_FLARES);
    build(sections);
    // Hiding is a state of the module and not just of the billboard set: the build below makes the
    // environment anew, and the sun must come out of it hidden until showSun is called.
    module().hideSun();
    EXPECT_FALSE(billboards("THE_SUN")->isVisible());
    build(sections);
    EXPECT_FALSE(billboards("THE_SUN")->isVisible()) << "the rain still falls";
    module().showSun();
    EXPECT_TRUE(billboards("THE_SUN")->isVisible());

    setOption("OcclusionTest", true);
    // Applies the changed option to the running battle without another build.
    module().updateOcclusionQueries();
    const Ogre::Vector3 eye(0.0f, 50.0f, 0.0f);
    camera(eye, sunSeenFrom(eye));
    module().placeSunAndFlares();
    // Copied by value, because the node's position is compared with it after the camera has moved
    // on.
    const Ogre::Vector3 placed = module().getFlares()[0].first->getPosition();
    module().hideFlares();
    EXPECT_TRUE(module().areFlaresDisabled());
    EXPECT_FALSE(module().getFlares()[0].second->isVisible());
    // Hidden flares are left where they were while the camera moves on.
    camera(eye + Ogre::Vector3(500.0f, 0.0f, 0.0f), sunSeenFrom(eye));
    module().placeSunAndFlares();
    EXPECT_TRUE(module().getFlares()[0].first->getPosition().positionEquals(placed, 0.01f));
    module().showFlares();
    EXPECT_FALSE(module().areFlaresDisabled());
    EXPECT_TRUE(module().getFlares()[0].second->isVisible());
}

// Renders real frames, as the answer comes from what the probes' queries counted. The sun is seen
// in an open view, lost behind a wall and seen again once the wall is gone.
TEST_F(TacticLevelSunAndSkyTest, theProbesTellWhetherTheSunIsSeenAndTheFlaresFollow)
{
    setOption("OcclusionTest", true);
    build(std::string(LOW_SUN) + lensFlaresXml("100", "0.5", THREE_FLARES));
    if (!module().hasOcclusionQueries())
        GTEST_SKIP() << "the render system makes no occlusion query";
    const Ogre::Vector3 eye(0.0f, 50.0f, 0.0f);
    Ogre::Camera& view = camera(eye, sunSeenFrom(eye));
    Ogre::RenderWindow& window = *env.window.engine.window;
    // The window may already have a viewport, and Ogre throws when a second one is added at the
    // same depth order.
    if (window.getNumViewports() == 0)
        window.addViewport(&view);
    // The module must hear the render queues start and end to run its queries around the probes.
    // It is taken off again at the end, so the scene does not go on calling it.
    scene().addRenderQueueListener(&module());
    // One frame of the battle. The sun and probes are placed before the window is drawn, and the
    // answer is asked for after it, when the queries have run.
    const auto frame = [&] {
        module().placeSunAndFlares();
        window.update();
        return module().isSunVisible();
    };
    EXPECT_TRUE(frame());
    // The flares show only after a frame that saw the sun.
    bool skip = false;
    // 99 is the flares' render queue. The call is made by hand to read the module's decision: skip
    // left false means the flares are drawn, true means they are left out.
    module().renderQueueStarted(99, "", skip);
    EXPECT_FALSE(skip);
    // The wall rises between the camera and the sun and covers the probes.
    Ogre::SceneNode* island = raiseWallAhead(scene(), view, "TestIsland", 100.0f, 500.0f, Ogre::ColourValue::Green);
    EXPECT_FALSE(frame());
    module().renderQueueStarted(99, "", skip);
    EXPECT_TRUE(skip);
    // With the wall and its node gone the view is open again, so the next frame must find the sun.
    scene().destroyManualObject("TestIsland");
    scene().destroySceneNode(island);
    EXPECT_TRUE(frame());
    module().hideFlares();
    // Nothing covers the sun here: with the flares hidden the module reports it as not visible all
    // the same.
    EXPECT_FALSE(frame());
    scene().removeRenderQueueListener(&module());
}
