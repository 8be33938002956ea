// The minimap over a real window's scene: when it draws its two textures,
// what each pass lets through, what it leaves of the scene's fog, what a
// second battle finds again, and the two display buttons.

#include "TLMinimapFrustumRenderable.h"
#include "TLMinimapMarkerRenderable.h"
#include "TLUIDirectionsButton.h"
#include "TLUIHost.h"
#include "TLUIMinimap.h"
#include "TLUIRangeButton.h"
#include "TLUnitManager.h"
#include "TLUserInterface.h"

#include "GuiTestWindow.h"
#include "UnitTestScene.h"

#include <OgreHardwarePixelBuffer.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreOverlayElement.h>
#include <OgreRenderTarget.h>
#include <OgreRenderTexture.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace
{
// Stands in for the game's side of the minimap. Every map draw is expected to apply the lighting
// once and restore it once, so the two counters serve as a count of map draws; leftDown plays the
// held mouse button that puts off recentring.
class MinimapTestHost : public TLUIHost
{
public:
    void applyMinimapLighting() override { ++lightings; }
    void restoreMinimapLighting() override { ++restorings; }
    bool isLeftMouseButtonDown() const override { return leftDown; }

    int lightings = 0;
    int restorings = 0;
    bool leftDown = false;
};

// Counts the updates of a render target.
class CountingTargetListener : public Ogre::RenderTargetListener
{
public:
    // Ogre calls this once per update of the target, before its viewports are drawn, so the count
    // also rises for a target that has no viewport.
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent&) override { ++updates; }
    int updates = 0;
};

// Which render-queue groups each pass lets through, and the fog mode while
// they are drawn.
class RecordingQueueListener : public Ogre::RenderQueueListener
{
public:
    explicit RecordingQueueListener(Ogre::SceneManager& scene) : mScene(scene) {}
    void renderQueueStarted(Ogre::uint8 group, const Ogre::String&, bool& skip) override
    {
        // Ogre passes the same skip flag through the listeners in the order they were added. The
        // recorder therefore has to be registered last, or it would note a group that a later
        // listener still turns down.
        if (!skip)
            passed[phase].insert(int(group));
        // Noted for skipped groups too, so one wrong fog mode anywhere in the pass shows up as a
        // second entry in the set.
        fogModes[phase].insert(mScene.getFogMode());
    }
    // Set by the test before each pass; it is the key under which both maps file what they see.
    std::string phase;
    std::map<std::string, std::set<int>> passed;
    std::map<std::string, std::set<Ogre::FogMode>> fogModes;

private:
    Ogre::SceneManager& mScene;
};

// The smallest overlay the tests need. The element names must stay as they are, because the button
// test builds them from the prefix, the picture's name, the half's number and an optional "Dn".
const std::string PANEL_SCRIPT = "TL/MinimapTest\n{\n    zorder 300\n    container Panel(TL/Main/Minimap)\n    {\n"
                                 "        metrics_mode pixels\n        width 256\n        height 256\n"
                                 "        element Panel(TL/Main/Minimap/Circles1) {}\n"
                                 "        element Panel(TL/Main/Minimap/Circles2) {}\n"
                                 "        element Panel(TL/Main/Minimap/Circles1Dn) {}\n"
                                 "        element Panel(TL/Main/Minimap/Circles2Dn) {}\n"
                                 "        element Panel(TL/Main/Minimap/FireDirection1) {}\n"
                                 "        element Panel(TL/Main/Minimap/FireDirection2) {}\n"
                                 "        element Panel(TL/Main/Minimap/FireDirection1Dn) {}\n"
                                 "        element Panel(TL/Main/Minimap/FireDirection2Dn) {}\n"
                                 "    }\n}\n";

class TLUIMinimapTest : public testing::Test
{
protected:
    // A skip here leaves the test body out, but gtest still runs TearDown, which therefore has to
    // cope with a fixture that was never filled.
    void SetUp() override
    {
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        GuiTestWindow::parse(PANEL_SCRIPT, "MinimapTest.overlay");
        Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("TL/MinimapTest");
        window.own(overlay);
        overlay->show();
        // Both hosts go in before any minimap is made, since the constructor already draws a map
        // and applies the lighting through the UI host.
        TLUnitHost::install(&unitHost);
        TLUIHost::install(&uiHost);
        scene = window.sceneManager();
        playerNode = scene->getRootSceneNode()->createChildSceneNode();
        playerCamera = scene->createCamera("Player");
        playerNode->attachObject(playerCamera);
        unitHost.camera = playerCamera;
    }
    void TearDown() override
    {
        // The minimap goes first, while the hosts are still installed and the listeners alive.
        // Left to the members' own destruction it would outlive both listeners, which are declared
        // after it.
        minimap.reset();
        TLUIHost::install(nullptr);
        TLUnitHost::install(nullptr);
    }

    // The player's camera, moved without a frame drawn.
    void movePlayerTo(float x, float z)
    {
        playerNode->setPosition(x, 3000.0f, z);
        // Brings the derived transform of the node and its children up to date, as the scene would
        // do at the start of a frame, so the new place counts without a render.
        playerNode->_update(true, false);
    }
    void make()
    {
        // Call minimap.reset() before a second make(): the assignment builds the new minimap
        // before it destroys the old one, so the two would overlap. The listeners are added after
        // construction and so miss the map drawn there.
        minimap = std::make_unique<TLUIMinimap>(scene);
        minimap->getMapTarget()->addListener(&mapUpdates);
        minimap->getFrustumTarget()->addListener(&frustumUpdates);
    }
    // A manual object of one quad at sea level in render-queue group `group`.
    void quadInGroup(int group)
    {
        Ogre::ManualObject* quad = scene->createManualObject();
        quad->begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST);
        // Three corners make one triangle, which is all a group needs to have something in it. The
        // first pair gives the element type and the bare braces convert to it.
        for (const auto& [x, z] : {std::pair{-100, -100}, {100, -100}, {0, 100}})
            quad->position(float(x), 0.0f, float(z));
        quad->end();
        quad->setRenderQueueGroup(Ogre::uint8(group));
        scene->getRootSceneNode()->attachObject(quad);
    }

    // Declared first so that it is destroyed last, after the members that point into its scene.
    GuiTestWindow window;
    FakeUnitHost unitHost;
    MinimapTestHost uiHost;
    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* playerNode = nullptr;
    Ogre::Camera* playerCamera = nullptr;
    std::unique_ptr<TLUIMinimap> minimap;
    CountingTargetListener mapUpdates;
    CountingTargetListener frustumUpdates;
};
}

// The table is one run of frames, not separate cases: each step starts from the centre, zoom,
// button state and frame count that the step before left behind.
TEST_F(TLUIMinimapTest, theMapIsDrawnOnlyWhenTheViewMovesFarOrIsInvalidatedTheMarkersEveryFrame)
{
    movePlayerTo(0, 0);
    make();
    EXPECT_EQ(1, uiHost.lightings);    // the construction's map
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int mapDraws;          // during this update
        // In these steps the unit layer is redrawn on every other frame, and also whenever the map
        // is. Steps 1, 3 and 5 fall on the odd frames and 2, 4 and 10 are passed over, while 6 and
        // 8 are even frames drawn only because the map was.
        bool unitLayerDrawn;
        Ogre::Vector2 centre;
    };
    // The distance is measured from the map's centre, not from the last frame, and the limit
    // shrinks with the zoom. At scale 1 a move of 9999 is kept and 10001 redraws. At scale 2, 5001
    // redraws and moves the centre to z 5001; going on to 9001 is just 4000 from there, so nothing
    // happens.
    const Step steps[] = {
        {"first frame recentres", [] {}, 1, true, {0, 0}},
        {"still", [] {}, 0, false, {0, 0}},
        {"still, second frame", [] {}, 0, true, {0, 0}},
        {"moved 9999", [&] { movePlayerTo(9999, 0); }, 0, false, {0, 0}},
        {"moved 10001, button held", [&] {
             // Far enough to recentre, but the held button puts it off. The move is not forgotten:
             // the next step changes nothing but the button and gets the redraw.
             movePlayerTo(10001, 0);
             uiHost.leftDown = true;
         }, 0, true, {0, 0}},
        {"button released", [&] { uiHost.leftDown = false; }, 1, true, {10001, 0}},
        {"invalidated", [&] { minimap->invalidate(); }, 1, true, {10001, 0}},
        {"zoom 2 redraws", [&] { minimap->setScale(2.0f); }, 1, true, {10001, 0}},
        {"zoom 2: moved 5001", [&] { movePlayerTo(10001, 5001); }, 1, true, {10001, 5001}},
        {"zoom 2: moved 4000 more", [&] { movePlayerTo(10001, 9001); }, 0, false, {10001, 5001}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The counts are taken before the step acts, so a map drawn by setScale() or invalidate()
        // itself would be counted as well, and a second one in update() would fail the step.
        const int lightings = uiHost.lightings;
        const int frustums = frustumUpdates.updates;
        const int layers = minimap->getUnitLayerRedraws();
        step.act();
        minimap->update();
        EXPECT_EQ(step.mapDraws, uiHost.lightings - lightings);
        // The listener came after the construction's map, so it stays one behind the lightings:
        // after the first step they stand at 1 and 2.
        EXPECT_EQ(uiHost.lightings, mapUpdates.updates + 1);
        EXPECT_EQ(1, frustumUpdates.updates - frustums);
        EXPECT_EQ(step.unitLayerDrawn ? 1 : 0, minimap->getUnitLayerRedraws() - layers);
        // Without a battle zone the centre is where the camera was.
        EXPECT_EQ(step.centre.x, minimap->getCentre().x);
        EXPECT_EQ(step.centre.y, minimap->getCentre().z);
        // The centre is a point in the world at the camera's fixed height, so the map's second
        // coordinate is z, and y does not change with zoom or movement.
        EXPECT_EQ(TLUIMinimap::CAMERA_HEIGHT, minimap->getCentre().y);
    }
}

TEST_F(TLUIMinimapTest, theScaleSetsRangeNearClipAndLayerScaleAndRefusesWhatIsNotPositive)
{
    make();
    EXPECT_EQ(1.0f, minimap->getScale());
    EXPECT_EQ(12500.0f, minimap->getRange());
    EXPECT_FLOAT_EQ(0.01024f, minimap->getPixelsPerUnit());
    EXPECT_EQ(19000.0f, minimap->getCamera()->getNearClipDistance());
    minimap->setScale(2.0f);
    EXPECT_EQ(2.0f, minimap->getScale());
    EXPECT_EQ(6250.0f, minimap->getRange());
    EXPECT_EQ(9500.0f, minimap->getCamera()->getNearClipDistance());
    EXPECT_FLOAT_EQ(0.02048f, minimap->getPixelsPerUnit());
    // setScale() leaves the map marked for redrawing, and the drawing itself is done by the next
    // update().
    EXPECT_TRUE(minimap->isDirty());
    // Infinity is greater than zero and NaN fails every ordering comparison, so a plain test for
    // "zero or less" would let both through. A refused value must leave the scale and the range
    // derived from it as they were.
    for (float refused : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
    {
        minimap->setScale(refused);
        EXPECT_EQ(2.0f, minimap->getScale());
        EXPECT_EQ(6250.0f, minimap->getRange());
    }
}

TEST_F(TLUIMinimapTest, eachPassDrawsOnlyItsOwnGroupsWithoutFogAndTheScenesFogComesBack)
{
    // Gives every group that is asked about something to draw, including 22 and 90, which neither
    // minimap pass may show.
    for (int group : {10, 22, 30, 80, 81, 82, 90})
        quadInGroup(group);
    scene->setFog(Ogre::FOG_LINEAR, Ogre::ColourValue(0.1f, 0.2f, 0.3f), 0.002f, 150.0f, 7000.0f);
    make();
    RecordingQueueListener recorder(*scene);
    // Registered after make(), so that it comes behind any listener the minimap's construction
    // adds and sees the final skip decision.
    scene->addRenderQueueListener(&recorder);
    recorder.phase = "map";
    minimap->renderMap();
    recorder.phase = "frustum";
    minimap->getFrustumTarget()->update();
    recorder.phase = "window";
    window.render();
    // The recorder is a local, and the scene would otherwise keep a pointer to it after the test
    // returns.
    scene->removeRenderQueueListener(&recorder);

    EXPECT_EQ((std::set<int>{10, 30, 80}), recorder.passed["map"]);
    EXPECT_EQ((std::set<int>{81, 82}), recorder.passed["frustum"]);
    // Checked group by group and not as a whole set, because the window may draw further groups of
    // its own, such as those of the overlays.
    for (int group : {10, 22, 30, 80, 81, 82, 90})
        EXPECT_EQ(1u, recorder.passed["window"].count(group)) << group;
    EXPECT_EQ((std::set<Ogre::FogMode>{Ogre::FOG_NONE}), recorder.fogModes["map"]);
    // Only the map pass turns the fog off; the marker pass runs with the scene's fog mode as it
    // stands.
    EXPECT_EQ((std::set<Ogre::FogMode>{Ogre::FOG_LINEAR}), recorder.fogModes["frustum"]);
    EXPECT_FALSE(minimap->isRenderingOwnView());
    // All five fog settings are compared, since setFog() writes them together and restoring the
    // mode alone would lose the colour, the density and the distances.
    EXPECT_EQ(Ogre::FOG_LINEAR, scene->getFogMode());
    EXPECT_EQ(Ogre::ColourValue(0.1f, 0.2f, 0.3f), scene->getFogColour());
    EXPECT_EQ(0.002f, scene->getFogDensity());
    EXPECT_EQ(150.0f, scene->getFogStart());
    EXPECT_EQ(7000.0f, scene->getFogEnd());
    // Each lighting applied has been undone, the one from the construction included.
    EXPECT_EQ(uiHost.lightings, uiHost.restorings);
}

TEST_F(TLUIMinimapTest, theSquareShownIsTheUnitLayersSoTheTerrainAndTheUnitPixelsLineUp)
{
    make();
    minimap->setScale(2.0f);
    // The map is rendered directly after this, without update(), which would move the centre back
    // to the player's camera.
    minimap->setCentre(3000.0f, -1000.0f);
    minimap->renderMap();
    const Ogre::Camera& camera = *minimap->getCamera();
    // A point at the layer's pixel (row, column) projects to the same place
    // of the texture, whatever its height between the sea floor and the
    // range circles above the ships.
    for (float height : {-2000.0f, 0.0f, 5500.0f})
    {
        SCOPED_TRACE(height);
        // At scale 2 the range is 6250, so an offset of 3125 is half of it and lands at 0.5. From
        // the middle pixel 128 that is 64 columns to the right and 64 rows up, because smaller z
        // lies higher on the map.
        const Ogre::Vector3 point(3000.0f + 3125.0f, height, -1000.0f - 3125.0f);
        const Ogre::Vector3 clip = camera.getProjectionMatrix() * (camera.getViewMatrix() * point);
        EXPECT_NEAR(0.5f, clip.x, 1e-4f);       // column 192 of 256
        EXPECT_NEAR(0.5f, clip.y, 1e-4f);       // row 64: above the middle
        // Strictly between -1 and 1 means the point lies between the near and far planes, so
        // neither the sea floor nor the high circles are cut off.
        EXPECT_GT(clip.z, -1.0f);
        EXPECT_LT(clip.z, 1.0f);
    }
}

TEST_F(TLUIMinimapTest, aSecondMinimapFindsTheTexturesAndCameraAgainAndAddsViewportsOnlyWhereNoneIs)
{
    make();
    // These pointers are kept past the reset to compare with the second minimap. They stay valid
    // because the textures, the camera and the blinkers' root outlive the minimap; its viewports,
    // its frustum node and the root's children do not.
    Ogre::RenderTarget* map = minimap->getMapTarget();
    Ogre::RenderTarget* frustum = minimap->getFrustumTarget();
    Ogre::Camera* camera = minimap->getCamera();
    Ogre::SceneNode* blinkers = scene->getSceneNode(TLUIMinimap::BLINKERS_ROOT);
    blinkers->createChildSceneNode("Blinker1");
    EXPECT_TRUE(scene->hasSceneNode(TLUIMinimap::FRUSTUM_NODE));
    minimap.reset();
    EXPECT_FALSE(scene->hasSceneNode(TLUIMinimap::FRUSTUM_NODE));
    EXPECT_FALSE(scene->hasSceneNode("Blinker1"));
    EXPECT_EQ(0u, map->getNumViewports());
    EXPECT_EQ(0u, frustum->getNumViewports());
    // What stays must not reach the minimap that is gone.
    map->update();
    frustum->update();
    window.render();

    // A viewport that is already there when the minimap is made must be kept and not doubled. The
    // frustum target has none, so that one gets a new viewport with the minimap's camera.
    Ogre::Viewport* kept = map->addViewport(playerCamera);
    make();
    EXPECT_EQ(map, minimap->getMapTarget());
    EXPECT_EQ(frustum, minimap->getFrustumTarget());
    EXPECT_EQ(camera, minimap->getCamera());
    EXPECT_EQ(blinkers, scene->getSceneNode(TLUIMinimap::BLINKERS_ROOT));
    ASSERT_EQ(1u, map->getNumViewports());
    EXPECT_EQ(kept, map->getViewport(0));
    ASSERT_EQ(1u, frustum->getNumViewports());
    EXPECT_EQ(camera, frustum->getViewport(0)->getCamera());
    // With overlays on, Ogre would draw the visible overlays, the minimap's own panel among them,
    // into the marker texture.
    EXPECT_FALSE(frustum->getViewport(0)->getOverlaysEnabled());
}

// The panel's materials may name the game's textures by a unit's name
// alone, since the textures do not exist while the scripts are read: each
// minimap shows its textures there, in a material read after the first one
// too.
TEST_F(TLUIMinimapTest, unitsNamedForTheTexturesShowThemFromEveryMinimap)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    const auto unitNamed = [&](const std::string& material, const char* texture) {
        Ogre::TextureUnitState* unit =
            materials.create(material, Ogre::RGN_DEFAULT)->getTechnique(0)->getPass(0)->createTextureUnitState();
        // Sets the unit's name and no texture, so the unit has nothing to show until a minimap
        // fills it.
        unit->setName(texture);
        return unit;
    };
    const auto shows = [](const Ogre::TextureUnitState* unit, Ogre::RenderTarget* target) {
        const Ogre::TexturePtr& texture = unit->_getTexturePtr();
        // Compares the render target behind the texture, which proves that the unit shows the very
        // surface the minimap draws on and not just a texture of the same name.
        return texture && texture->getBuffer()->getRenderTarget() == target;
    };
    Ogre::TextureUnitState* map = unitNamed("MinimapTest/NamedMap", TLUIMinimap::MAP_TEXTURE);
    Ogre::TextureUnitState* frustum = unitNamed("MinimapTest/NamedFrustum", TLUIMinimap::FRUSTUM_TEXTURE);
    make();
    EXPECT_TRUE(shows(map, minimap->getMapTarget()));
    EXPECT_TRUE(shows(frustum, minimap->getFrustumTarget()));
    minimap.reset();
    // Made while no minimap exists, so only the second construction can fill it. This fails if the
    // units are looked up just once per run.
    Ogre::TextureUnitState* later = unitNamed("MinimapTest/NamedLater", TLUIMinimap::MAP_TEXTURE);
    make();
    EXPECT_TRUE(shows(later, minimap->getMapTarget()));
    // The material manager is shared by the whole process, and creating a second material of the
    // same name and group throws, so the names are freed for a repeated run.
    for (const char* name : {"MinimapTest/NamedMap", "MinimapTest/NamedFrustum", "MinimapTest/NamedLater"})
        materials.remove(name, Ogre::RGN_DEFAULT);
}

TEST_F(TLUIMinimapTest, blinkersTakeIdsFromOneNeverGivenTwiceAndKeepTheirSizeOnTheMinimap)
{
    make();
    Ogre::SceneNode* root = minimap->getBlinkersRoot();
    EXPECT_EQ(1, minimap->addBlinker(Ogre::Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(2, minimap->addBlinker(Ogre::Vector3(10.0f, 0.0f, 0.0f)));
    EXPECT_EQ(3, minimap->addBlinker(Ogre::Vector3(20.0f, 0.0f, 0.0f)));
    // The name is copied out first, because removing the blinker destroys the node that holds it.
    const std::string second = minimap->getBlinker(2)->getParentSceneNode()->getName();
    minimap->removeBlinker(2);
    EXPECT_EQ(nullptr, minimap->getBlinker(2));
    EXPECT_FALSE(scene->hasSceneNode(second));
    // One id already removed, zero, a negative one and one never given: each is ignored. The next
    // blinker then gets 4, so a freed id is not handed out again.
    for (int unknown : {2, 0, -1, 99})
        minimap->removeBlinker(unknown);
    EXPECT_EQ(4, minimap->addBlinker(Ogre::Vector3(300.0f, 250.0f, -400.0f)));
    EXPECT_EQ(3u, root->numChildren());
    for (int id : {1, 3, 4})
    {
        const Ogre::SceneNode* node = minimap->getBlinker(id)->getParentSceneNode();
        ASSERT_NE(nullptr, node) << id;
        EXPECT_EQ(root, node->getParentSceneNode());
        // A search backwards from position 0 can match only at the start, so this asks whether the
        // name begins with the prefix.
        EXPECT_EQ(0u, node->getName().rfind("blinker_", 0)) << node->getName();
        // The node's size is 1500 divided by the scale, across the map only. At scale 1 that is
        // 1500 * 0.01024 = 15.36 pixels, and at scale 2 it is 750 * 0.02048, the same 15.36.
        EXPECT_EQ(Ogre::Vector3(1500.0f, 1.0f, 1500.0f), node->getScale());
        EXPECT_EQ(TLMinimapMarkerRenderable::RENDER_GROUP, minimap->getBlinker(id)->getRenderQueueGroup());
    }
    EXPECT_NE(minimap->getBlinker(1)->getParentSceneNode()->getName(),
              minimap->getBlinker(3)->getParentSceneNode()->getName());

    minimap->setScale(2.0f);
    const Ogre::SceneNode* fourth = minimap->getBlinker(4)->getParentSceneNode();
    // The 3-D view leaves the blinkers alone: they are the minimap's.
    window.render();
    EXPECT_EQ(Ogre::Vector3(1500.0f, 1.0f, 1500.0f), fourth->getScale());
    // The resizing belongs to the marker pass: neither setScale() nor the window's frame changed
    // the node before this.
    minimap->getFrustumTarget()->update();
    EXPECT_EQ(Ogre::Vector3(750.0f, 1.0f, 750.0f), fourth->getScale());
    // The height of 250 given to addBlinker() is dropped, so the marker lies at sea level.
    EXPECT_EQ(Ogre::Vector3(300.0f, 0.0f, -400.0f), fourth->getPosition());

    minimap.reset();
    EXPECT_EQ(0u, root->numChildren());
}

TEST_F(TLUIMinimapTest, theFrustumFollowsThePlayersCameraAndTheOverviewSwitchShowsItsFootprint)
{
    playerCamera->setFOVy(Ogre::Degree(90.0f));
    playerCamera->setAspectRatio(1.0f);
    playerCamera->setNearClipDistance(1.0f);
    // Turns the camera to look straight down. With 90 degrees of view, an aspect of 1 and a height
    // of 3000, its corner rays all meet sea level, 3000 units out along x and z. The orientation
    // is set before movePlayerTo(), whose node update then covers both.
    playerNode->setOrientation(Ogre::Quaternion(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X));
    movePlayerTo(500.0f, -700.0f);
    make();
    minimap->update();
    const Ogre::SceneNode* node = scene->getSceneNode(TLUIMinimap::FRUSTUM_NODE);
    EXPECT_EQ(Ogre::Vector3(500.0f, 3000.0f, -700.0f), node->getPosition());
    EXPECT_EQ(playerCamera->getDerivedOrientation(), node->getOrientation());
    EXPECT_EQ(8u, minimap->getFrustumRenderable()->getDrawnCount());
    // The footprint adds 8 to the drawn count on top of the 8 that are there without it, and
    // switching it off takes the count back to 8.
    minimap->setFrustumVisible(true);
    minimap->update();
    EXPECT_EQ(16u, minimap->getFrustumRenderable()->getDrawnCount());
    minimap->setFrustumVisible(false);
    minimap->update();
    EXPECT_EQ(8u, minimap->getFrustumRenderable()->getDrawnCount());
}

TEST_F(TLUIMinimapTest, nothingIsDrawnInTheEditorOrWhileThePanelIsHidden)
{
    make();
    Ogre::OverlayElement* panel = Ogre::OverlayManager::getSingleton().getOverlayElement(TLUIMinimap::PANEL);
    struct Case
    {
        bool editor;
        bool panelVisible;
        bool shown;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false},
                          Case{true, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.editor) + " " + std::to_string(c.panelVisible));
        unitHost.editor = c.editor;
        c.panelVisible ? panel->show() : panel->hide();
        // Makes a map redraw due in every case, so a count of 0 shows that the hidden state held
        // it back and not that there was nothing to draw.
        minimap->invalidate();
        const int frustums = frustumUpdates.updates;
        const int maps = mapUpdates.updates;
        minimap->update();
        EXPECT_EQ(c.shown, minimap->isShown());
        EXPECT_EQ(c.shown ? 1 : 0, frustumUpdates.updates - frustums);
        EXPECT_EQ(c.shown ? 1 : 0, mapUpdates.updates - maps);
    }
}

TEST_F(TLUIMinimapTest, eachButtonShowsItsPressedLookWhileItsDisplayIsOn)
{
    TLSelectionMarkManager marks;
    TLUnitManager units(makeObjectAttribute("UnitManager"), scene, scene->getRootSceneNode());
    TLUserInterface registry;
    for (TLUIElement* button : std::initializer_list<TLUIElement*>{new TLUIRangeButton(), new TLUIDirectionsButton()})
    {
        registry.addElement(TLUIElementRef(button));
        button->init(AttributeRef());
    }
    struct Case
    {
        bool ranges, rangesHeld, directions, directionsHeld;
        bool rangesPressed, directionsPressed;
    };
    // A button looks pressed while its display is switched on or momentarily held, and neither
    // button follows the other's flags. The last row repeats the first, to show that the pressed
    // look is also taken back.
    const Case cases[] = {
        {false, false, false, false, false, false}, {true, false, false, false, true, false},
        {false, true, false, false, true, false},   {false, false, true, false, false, true},
        {false, false, false, true, false, true},   {false, true, false, true, true, true},
        {false, false, false, false, false, false},
    };
    auto visible = [](const std::string& name) {
        return Ogre::OverlayManager::getSingleton().getOverlayElement("TL/Main/Minimap/" + name)->isVisible();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ranges) + std::to_string(c.rangesHeld) + std::to_string(c.directions) +
                     std::to_string(c.directionsHeld));
        units.ShowRanges = c.ranges;
        units.ShowRangesMomentary = c.rangesHeld;
        units.ShowDirections = c.directions;
        units.ShowDirectionsMomentary = c.directionsHeld;
        // The flags are only plain values until this call, in which the buttons read them and
        // change their panels.
        registry.update();
        // Each button is drawn as two panels, and each half has a normal and a "Dn" picture.
        // Exactly one picture of the pair may be visible, or both halves would not show the same
        // state.
        for (const char* half : {"1", "2"})
        {
            EXPECT_EQ(c.rangesPressed, visible(std::string("Circles") + half + "Dn"));
            EXPECT_EQ(!c.rangesPressed, visible(std::string("Circles") + half));
            EXPECT_EQ(c.directionsPressed, visible(std::string("FireDirection") + half + "Dn"));
            EXPECT_EQ(!c.directionsPressed, visible(std::string("FireDirection") + half));
        }
    }
}
