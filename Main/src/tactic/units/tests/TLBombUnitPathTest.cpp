/*
 * Checks the ribbon that a dropped bomb leaves behind it, from stored points to drawn pixels. Each
 * accepted point after the first adds a quad of six vertices; the strip is uploaded after every
 * few quads, and fade() ages the vertices until they are removed. The first tests drive
 * TLBombUnitPath directly, later ones go through the unit and the gravity controller, and the last
 * renders the ribbon in a window. The emission setting is remembered statically between paths, so
 * it has to be forgotten whenever a test changes it.
 */
#include "TLBombUnitPath.h"

#include "GuiTestWindow.h"

#include "OgreExt/ColourPacking.h"
#include "TLGravityUnitController.h"
#include "UnitManagerTestSupport.h"

#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// A host with two switches that a test can flip while units are alive, to see how a bomb reacts to
// the setting and to a pause.
class PathTestHost : public ManagerTestHost
{
public:
    bool isBombPathEnabled() const override { return enabled; }
    bool isBattlePaused() const override { return paused; }
    bool enabled = true;
    bool paused = false;
};

// A manager for the effects node, the path's material and a bomb to own
// the path; the emission setting is read afresh by every test.
class TLBombUnitPathTest : public UnitManagerFixture
{
protected:
    // The path host is installed before make(), so the manager and its units already work with it.
    // The material is only created if absent, because creating the same name twice in a group is
    // an error in Ogre.
    TLBombUnitPathTest()
    {
        TLUnitHost::install(&pathHost);
        make();
        if (!Ogre::MaterialManager::getSingleton().getByName("BombUnitPath"))
            Ogre::MaterialManager::getSingleton().create("BombUnitPath", Ogre::RGN_DEFAULT);
        bomb = unit("path_bomb", TLUnit::UF_DROPPED_ROUND);
        setEmission(1.0);
    }
    // The order matters. The bomb goes first, so its path leaves the effects node while the
    // manager still exists, and then the manager goes. The base's host is installed again last,
    // because pathHost is a member and is destroyed right after this body.
    ~TLBombUnitPathTest() override
    {
        bomb = TLUnitRef();
        manager.reset();
        TLBombUnitPath::forgetEmissionSetting();
        TLUnitHost::install(&host);
    }
    // Changes the value for paths made afterwards; forgetting the remembered one is what makes the
    // next path read the configuration again.
    void setEmission(double value)
    {
        TLBombUnitPath::forgetEmissionSetting();
        getChildAttribute<FloatAttribute>(getChildObject(pathHost.config, "TLevel", true), "ParticleSystemsEmission",
                                          true)
            ->setValue(value);
    }
    // The numbers set the scale of the tests below. With 10 as the least distance a point 9 away
    // is ignored, 1.5 is the reach of the strip to each side of the line, and 50 is the full
    // lifetime of a vertex.
    std::unique_ptr<TLBombUnitPath> makePath()
    {
        return std::make_unique<TLBombUnitPath>(bomb.get(), 10.0f, 1.5f, 50);
    }
    // Points 20 apart along x, the first at x = 0.
    static void addPoints(TLBombUnitPath& path, int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            path.addPoint(Ogre::Vector3(20.0f * static_cast<float>(i), 100.0f, 0.0f));
    }

    PathTestHost pathHost;
    TLUnitRef bomb;
};
}

// A quad needs two points, so the first one yields neither vertices nor a buffer.
TEST_F(TLBombUnitPathTest, theFirstPointOnlyStoresItself)
{
    auto path = makePath();
    path->addPoint(Ogre::Vector3(0, 100, 0));
    EXPECT_EQ(1u, path->getPoints().size());
    EXPECT_TRUE(path->getVertices().empty());
    EXPECT_EQ(0u, path->getUploadedCount());
    EXPECT_EQ(0u, path->getCapacity());
}

// Points at 0 and 20 give one quad, which waits because the period is 2. The point at 29 is only 9
// from the last and must change nothing. The point at 40 then makes the second quad, and 2 x 6 =
// 12 vertices are uploaded into a buffer with spare room.
TEST_F(TLBombUnitPathTest, aNearPointIsIgnoredAndLeavesTheCountdownAlone)
{
    auto path = makePath();
    addPoints(*path, 0, 2);
    path->addPoint(Ogre::Vector3(29.0f, 100.0f, 0.0f));
    EXPECT_EQ(2u, path->getPoints().size());
    EXPECT_EQ(0u, path->getUploadedCount()) << "the ignored point moved the countdown";
    addPoints(*path, 2, 1);
    EXPECT_EQ(12u, path->getUploadedCount());
    EXPECT_EQ(12u + TLBombUnitPath::CAPACITY_SPARE, path->getCapacity());
}

// Six points give five quads, 30 vertices. A quad's start lives 10 ticks per quad counted from
// one, its end 10 more, and both stop at 50: quad 0 has 10 and 20, quad 3 has 40 and 50, quad 4
// has 50 and 50.
TEST_F(TLBombUnitPathTest, earlyQuadsFadeSoonerAndFromTheSixthPointBothEndsLiveFully)
{
    auto path = makePath();
    addPoints(*path, 0, 6);
    const auto& vertices = path->getVertices();
    ASSERT_EQ(30u, vertices.size());
    struct Case
    {
        std::size_t quad;
        std::int32_t start;
        std::int32_t end;
    };
    for (const Case& c : {Case{0, 10, 20}, Case{1, 20, 30}, Case{3, 40, 50}, Case{4, 50, 50}})
    {
        SCOPED_TRACE(c.quad);
        // Six vertices per quad: the first two lie on its starting edge, while the third and the
        // sixth lie on its far edge.
        const std::size_t at = c.quad * 6;
        EXPECT_EQ(c.start, vertices[at].remaining);
        EXPECT_EQ(c.start, vertices[at + 1].remaining);
        EXPECT_EQ(c.end, vertices[at + 2].remaining);
        EXPECT_EQ(c.end, vertices[at + 5].remaining);
        EXPECT_EQ(50, vertices[at].lifetime);
    }
}

// The period is a count of quads for uploading and a count of calls for fading. A lower emission
// means a longer period, so the strip is updated less often but in larger steps.
TEST_F(TLBombUnitPathTest, theEmissionSettingSetsHowOftenTheStripIsSentAndFaded)
{
    struct Case
    {
        double emission;
        std::int32_t period;
    };
    for (const Case& c : {Case{1.0, 2}, Case{0.3, 6}})
    {
        SCOPED_TRACE(c.emission);
        // Comes before makePath() because the period expected here belongs to the new setting.
        setEmission(c.emission);
        auto path = makePath();
        EXPECT_EQ(c.period, path->getPeriod());
        path->addPoint(Ogre::Vector3(0, 100, 0));
        for (int quads = 1; quads <= 2 * c.period; ++quads)
        {
            addPoints(*path, quads, 1);
            // Integer division rounds down to whole periods before the factor 6 is applied. With
            // period 6, five quads give 0 and seven give 7 / 6 * 6 * 6 = 36, so the newest quad is
            // not uploaded yet.
            const std::size_t sent = static_cast<std::size_t>(quads / c.period * c.period * 6);
            EXPECT_EQ(sent, path->getUploadedCount()) << quads;
        }
        const std::int32_t before = path->getVertices().back().remaining;
        // The calls before the last one of a period must leave the vertex untouched. The last call
        // then takes off the whole period at once, so the average loss stays one tick per call.
        for (int call = 1; call < c.period; ++call)
            path->fade();
        EXPECT_EQ(before, path->getVertices().back().remaining);
        path->fade();
        EXPECT_EQ(before - c.period, path->getVertices().back().remaining);
    }
    // Samples between the two table rows. The shortest period is already lost slightly below full
    // emission, at 0.98.
    EXPECT_EQ(3, TLBombUnitPath::periodFor(0.98f));
    EXPECT_EQ(4, TLBombUnitPath::periodFor(0.75f));
    EXPECT_EQ(5, TLBombUnitPath::periodFor(0.5f));
}

// A vertical step has no horizontal direction from which to take the strip's sideways offset. Both
// edges must then fall onto the points themselves: a quad without width, but with its six vertices
// and finite positions.
TEST_F(TLBombUnitPathTest, aPointStraightBelowMakesAQuadOnItsTwoPoints)
{
    auto path = makePath();
    path->addPoint(Ogre::Vector3(5, 100, 5));
    path->addPoint(Ogre::Vector3(5, 80, 5));
    const auto& vertices = path->getVertices();
    ASSERT_EQ(6u, vertices.size());
    for (std::size_t i : {0u, 1u, 4u})
        EXPECT_EQ(Ogre::Vector3(5, 100, 5), vertices[i].position);
    for (std::size_t i : {2u, 3u, 5u})
        EXPECT_EQ(Ogre::Vector3(5, 80, 5), vertices[i].position);
}

// The flight goes along x and also drops by 10. The edges lie 1.5 to either side in z at the
// height of their own point, so the slope of the fall does not tilt the strip.
TEST_F(TLBombUnitPathTest, theStripLiesFlatAcrossTheFlight)
{
    auto path = makePath();
    path->addPoint(Ogre::Vector3(0, 100, 0));
    path->addPoint(Ogre::Vector3(20, 90, 0));
    const auto& vertices = path->getVertices();
    EXPECT_TRUE(vertices[0].position.positionEquals(Ogre::Vector3(0, 100, -1.5f)));
    EXPECT_TRUE(vertices[1].position.positionEquals(Ogre::Vector3(0, 100, 1.5f)));
    EXPECT_TRUE(vertices[5].position.positionEquals(Ogre::Vector3(20, 90, 1.5f)));
    EXPECT_EQ(1.0f, vertices[5].u);
    EXPECT_EQ(1.0f, vertices[5].v);
}

// Nine points give eight quads, and with period 2 all 48 vertices are sent. Sixty calls take 60
// ticks, more than the longest lifetime of 50, so the list empties. The uploaded count stays at 48
// because only new quads trigger an upload, not fading.
TEST_F(TLBombUnitPathTest, verticesLeaveInWholeTriplesAndStayDrawnUntilTheNextUpload)
{
    auto path = makePath();
    addPoints(*path, 0, 9);
    const std::size_t sent = path->getUploadedCount();
    ASSERT_EQ(48u, sent);
    bool shrank = false;
    for (int call = 0; call < 60; ++call)
    {
        path->fade();
        // Three vertices form one triangle, so removing any other number would make the rest
        // combine into wrong triangles.
        EXPECT_EQ(0u, path->getVertices().size() % 3);
        shrank = shrank || path->getVertices().size() < sent;
    }
    EXPECT_TRUE(shrank);
    EXPECT_TRUE(path->getVertices().empty());
    EXPECT_EQ(sent, path->getUploadedCount());
    // Two points are needed because the period is 2. The upload they bring replaces the old strip
    // with the vertices alive at that moment.
    addPoints(*path, 9, 2);
    EXPECT_EQ(path->getVertices().size(), path->getUploadedCount());
}

// Two calls complete one period and take 2 ticks from the last vertex, which started at the full
// 50. Its alpha is then 48 / 50 = 0.96, with the colour still white.
TEST_F(TLBombUnitPathTest, fadingLowersTheAlpha)
{
    auto path = makePath();
    addPoints(*path, 0, 6);
    path->fade();
    path->fade();
    const std::uint32_t colour = path->getVertices().back().colour;
    EXPECT_NE(colour, OgreExt::ColourPacking::pack(Ogre::ColourValue::White));
    EXPECT_EQ(colour, OgreExt::ColourPacking::pack(Ogre::ColourValue(1, 1, 1, 48.0f / 50.0f)));
}

TEST_F(TLBombUnitPathTest, itDrawsInItsQueueWithItsMaterial)
{
    auto path = makePath();
    // The queue is compared with the constant and then with the plain number, so a change to the
    // constant alone is noticed too.
    EXPECT_EQ(TLBombUnitPath::RENDER_QUEUE, path->getRenderQueueGroup());
    EXPECT_EQ(89, path->getRenderQueueGroup());
    EXPECT_EQ(100, path->getRenderPriority());
    EXPECT_EQ("BombUnitPath", path->getMaterial()->getName());
    EXPECT_EQ(manager->getEffectsNode(), path->getPathNode()->getParentSceneNode());
}

// Counts scene nodes to show that a path adds exactly one and gives it back. Turning the setting
// off does not merely stop new points: the next update returns false and removes the existing
// path.
TEST_F(TLBombUnitPathTest, theUnitMakesItsPathOnlyWhileTheSettingIsOnAndTakesItAlong)
{
    Ogre::SceneNode* effects = manager->getEffectsNode();
    const std::size_t nodes = world.scene->nodeCount();
    EXPECT_TRUE(bomb->updateBombPath(Ogre::Vector3(0, 100, 0)));
    ASSERT_NE(nullptr, bomb->getBombPath());
    EXPECT_EQ(1u, effects->numChildren());
    EXPECT_EQ(nodes + 1, world.scene->nodeCount());
    pathHost.enabled = false;
    EXPECT_FALSE(bomb->updateBombPath(Ogre::Vector3(0, 80, 0)));
    EXPECT_EQ(nullptr, bomb->getBombPath());
    EXPECT_EQ(0u, effects->numChildren());
    EXPECT_EQ(nodes, world.scene->nodeCount());
    pathHost.enabled = true;
    // The first bomb is not updated again after the setting returns, so it still has no path. The
    // two additional nodes therefore belong to this bomb alone, and dropping its last reference
    // must remove both.
    TLUnitRef other = unit("path_other", TLUnit::UF_DROPPED_ROUND);
    other->updateBombPath(Ogre::Vector3(0, 100, 0));
    EXPECT_EQ(nodes + 2, world.scene->nodeCount()) << "the other bomb's node and its path's";
    other = TLUnitRef();
    EXPECT_EQ(0u, effects->numChildren());
    EXPECT_EQ(nodes, world.scene->nodeCount());
}

// Two bombs fall alike, and only the one without UnitWhoThrowBombIsAir may get a path. Points come
// from the gravity steps, while ageing comes from graphUpdate(), so the two can be checked apart.
TEST_F(TLBombUnitPathTest, theFallingBombFeedsItsPathAndItsGraphicsFadeIt)
{
    TLGravityUnitController gravity;
    TLUnitRef dropped = unit("path_dropped", TLUnit::UF_DROPPED_ROUND);
    dropped->UnitWhoThrowBombIsAir = true;
    for (TLUnit* falling : {bomb.get(), dropped.get()})
    {
        falling->setPosition(Ogre::Vector3(0, 500, 0));
        falling->Speed = Ogre::Vector3(300, 0, 0);
    }
    for (int step = 0; step < 10; ++step)
    {
        gravity.update(bomb.get(), 0.03f);
        gravity.update(dropped.get(), 0.03f);
    }
    EXPECT_EQ(nullptr, dropped->getBombPath());
    ASSERT_NE(nullptr, bomb->getBombPath());
    EXPECT_GT(bomb->getBombPath()->getPoints().size(), 1u);
    const std::int32_t before = bomb->getBombPath()->getVertices().front().remaining;
    // Two calls are needed for a visible change because the period is 2 at emission 1. The same
    // pair of calls during the pause must then change nothing.
    bomb->graphUpdate();
    bomb->graphUpdate();
    EXPECT_EQ(before - 2, bomb->getBombPath()->getVertices().front().remaining);
    pathHost.paused = true;
    bomb->graphUpdate();
    bomb->graphUpdate();
    EXPECT_EQ(before - 2, bomb->getBombPath()->getVertices().front().remaining);
}

namespace
{
// Used both as the viewport's background and as the base for judging pixels. Each channel stays
// below 1, which keeps the divisions in whiteOverSea defined.
const Ogre::ColourValue SEA(0.05f, 0.25f, 0.45f);

// How much of the ribbon's white a pixel shows over the sea, channel by
// channel; a pixel of another colour gives channels that disagree.
Ogre::ColourValue whiteOverSea(const Ogre::ColourValue& pixel)
{
    // Inverts the blend pixel = sea + cover x (1 - sea). The pixel (0.525, 0.625, 0.725) gives
    // 0.475 / 0.95, 0.375 / 0.75 and 0.275 / 0.55, so 0.5 in each channel and hence white at half
    // cover.
    return Ogre::ColourValue((pixel.r - SEA.r) / (1.0f - SEA.r), (pixel.g - SEA.g) / (1.0f - SEA.g),
                             (pixel.b - SEA.b) / (1.0f - SEA.b));
}

// White pixels under half cover count as covered but neither as white nor as foreign, so covered
// can be larger than the other two together.
struct RibbonProbe
{
    // Pixels of the material's white laid over the sea at half cover or more.
    int white = 0;
    // Pixels of another colour than white over the sea, whatever the cover.
    int foreign = 0;
    // Pixels that are not the bare sea.
    int covered = 0;
};

// The pixels around the one where a world point shows.
RibbonProbe probeRibbonAround(const GuiTestWindow& window, const Ogre::Vector3& point)
{
    const Ogre::Camera* camera = window.camera();
    // Ogre divides by w when a 4x4 matrix multiplies a Vector3, so the result already runs from -1
    // to 1 across the view.
    const Ogre::Vector3 ndc = camera->getProjectionMatrix() * camera->getViewMatrix() * point;
    const int x = int((ndc.x * 0.5f + 0.5f) * float(window.width()));
    // The vertical axis is flipped: it points up in the view, while pixel rows count downwards. A
    // value of 1 gives row 0.
    const int y = int((0.5f - ndc.y * 0.5f) * float(window.height()));
    RibbonProbe probe;
    for (int py = y - 4; py <= y + 4; ++py)
        for (int px = x - 4; px <= x + 4; ++px)
        {
            // A point near the border has part of its 9 by 9 block outside the window, and those
            // pixels are left out.
            if (px < 0 || py < 0 || px >= window.width() || py >= window.height())
                continue;
            const Ogre::ColourValue p = window.pixel(px, py);
            if (GuiTestWindow::near(p, SEA, 0.03f))
                continue;
            ++probe.covered;
            const Ogre::ColourValue cover = whiteOverSea(p);
            const float least = std::min({cover.r, cover.g, cover.b});
            const float most = std::max({cover.r, cover.g, cover.b});
            // The colour is judged before the strength, so a strongly covering pixel of a wrong
            // colour is counted as foreign and never as white.
            if (most - least >= 0.05f)
                ++probe.foreign;
            else if (least >= 0.5f)
                ++probe.white;
        }
    return probe;
}
}

// Lets a bomb fall for 20 steps, looks for white near the ribbon's start, and after 50 more steps
// expects the start to be gone and the newer part still drawn.
TEST(TLBombUnitPathRender, aFallingBombDrawsItsRibbonAndItsStartFadesFirst)
{
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    // The game's image codec: without it the ribbon's texture cannot load and
    // the engine binds its yellow and black stand-in.
    options.plugins = {"Codec_STBI"};
    GuiTestWindow window(options);
    if (!window.available())
        GTEST_SKIP() << "no display";
    window.engine.window->getViewport(0)->setBackgroundColour(SEA);
    // The folder is added before the group is initialised, since that is when Ogre parses the
    // material scripts found in it.
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_DATA_DIR "/arch0000/tactic", "FileSystem",
                                                                   "General");
    Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
    ASSERT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists("BombUnitPath"));
    PathTestHost pathHost;
    getChildAttribute<FloatAttribute>(getChildObject(pathHost.config, "TLevel", true), "ParticleSystemsEmission", true)
        ->setValue(1.0);
    // A value remembered from an earlier test would otherwise decide the period instead of the 1.0
    // just written.
    TLBombUnitPath::forgetEmissionSetting();
    TLUnitHost::install(&pathHost);
    Ogre::Camera* camera = window.camera();
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(5000.0f);
    camera->setAspectRatio(float(window.width()) / float(window.height()));
    // The eye hangs above the middle of the flight: 70 steps of 0.03 at speed 100 cover 210 along
    // x, and half of that is 105. Turning by -90 degrees about x points the camera, which looks
    // along -z, straight down.
    Ogre::SceneNode* eye = window.sceneManager()->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(105, 800, 0));
    eye->attachObject(camera);
    eye->setOrientation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_X));
    {
        // The inner scope destroys the bomb and the manager while pathHost is still installed.
        TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(),
                              window.sceneManager()->getRootSceneNode());
        Ogre::SceneNode* root = window.sceneManager()->getRootSceneNode();
        TLUnitRef bomb(new TLUnit("ribbon_bomb", makeObjectAttribute("plain"), root));
        bomb->Flags = TLUnit::UF_DROPPED_ROUND;
        bomb->setPosition(Ogre::Vector3(0, 500, 0));
        bomb->Speed = Ogre::Vector3(100, 0, 0);
        TLGravityUnitController gravity;
        for (int step = 0; step < 20; ++step)
            gravity.update(bomb.get(), 0.03f);
        ASSERT_NE(nullptr, bomb->getBombPath());
        // The second stored point, not the first, so the probed block lies along the ribbon
        // instead of at its very end. It is copied because the path goes on changing.
        const Ogre::Vector3 start = bomb->getBombPath()->getPoints()[1];
        window.render();
        const RibbonProbe fresh = probeRibbonAround(window, start);
        EXPECT_GT(fresh.white, 0);
        EXPECT_EQ(0, fresh.foreign);
        // Unlike in the first loop, graphUpdate() runs with each step, so the ribbon now ages
        // while it grows. The early quads have the shorter lives and are the first to vanish.
        for (int step = 0; step < 50; ++step)
        {
            gravity.update(bomb.get(), 0.03f);
            bomb->graphUpdate();
        }
        // At least three points are needed for the indices below. The middle between two
        // neighbouring points lies in the centre of their quad, away from its edges.
        const auto& points = bomb->getBombPath()->getPoints();
        // The quad before the last: sent to the card whichever of the two was last.
        const Ogre::Vector3 newest = (points[points.size() - 3] + points[points.size() - 2]) * 0.5f;
        window.render();
        EXPECT_EQ(0, probeRibbonAround(window, start).covered);
        const RibbonProbe latest = probeRibbonAround(window, newest);
        EXPECT_GT(latest.white, 0);
        EXPECT_EQ(0, latest.foreign);
    }
    // pathHost is a local object, so the host pointer must be taken back before it goes out of
    // scope.
    TLUnitHost::install(nullptr);
    TLBombUnitPath::forgetEmissionSetting();
}
