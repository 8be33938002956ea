/*
 * Checks the cloud layer from three sides: the static arithmetic of TLCloud, clouds built from
 * known draws, and the draw list, vertex buffer and queueing of TLCloudManager. Puff counts and
 * radii come from the C library's generator, which fixedRand replaces here, while centres come
 * from the table of OgreExt::Math. The fixture sets both afresh, together with the run's step
 * counter, because they outlive a single manager. A typical case sets the ranges, calls
 * createClouds, moves clouds with setCentre and then calls rebuildGeometry, since draw list and
 * buffer keep their old content until a rebuild.
 */
#include "TLCloudManager.h"
#include "RenderQueueWatch.h"
#include "UnitTestScene.h"

#include "OgreExt/ColourPacking.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreHardwareBuffer.h>
#include <OgreRenderOperation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The C library's generator as the clouds see it: a fixed cycle of values.
std::vector<int> randValues;
// Place in the cycle, shared by all clouds of a test. Set it back to 0 before createClouds where a
// case relies on which draw goes to which cloud.
std::size_t randNext = 0;
// Starts over at the end of the list, so {0} yields 0 for ever. The list must hold at least one
// value, or the remainder below divides by zero.
int fixedRand()
{
    const int value = randValues[randNext % randValues.size()];
    ++randNext;
    return value;
}

// Unit draws in a fixed order, for a cloud built by hand.
TLCloud::UnitDraw scripted(std::vector<float> draws)
{
    // The counter lives on the heap so that copies of the returned function go on from one common
    // place instead of each starting at the first draw. at() throws once the list is used up, so a
    // cloud that takes more draws than its case wrote down fails the test instead of reading past
    // the end.
    auto next = std::make_shared<std::size_t>(0);
    return [draws, next]() { return draws.at((*next)++); };
}

// One vertex as read back from the buffer. All six vertices of a puff share its position; corner
// holds the offset that spreads them into a square, and quarter the puff's u and v.
struct ReadVertex
{
    Ogre::Vector3 position;
    std::uint32_t colour;
    Ogre::Vector2 corner;
    Ogre::Vector2 quarter;
};

class TLCloudManagerTest : public ::testing::Test
{
protected:
    // The camera gets no scene node yet and so stands at the origin until placeCamera is called.
    // The single draw of 0 picks the minimum of each configured range, which gives tests that
    // don't care about draws a known start.
    TLCloudManagerTest()
    {
        scene.host.camera = scene.scene->createCamera("CloudCamera");
        TLCloudManager::resetRunCounter();
        OgreExt::Math::buildRandTableNoNet(1234);
        randValues = {0};
        randNext = 0;
        TLCloudManager::setRandFunction(&fixedRand);
    }
    // A null function brings the C library's own generator back, so no later test in the same
    // process draws from the fixed cycle.
    ~TLCloudManagerTest() override { TLCloudManager::setRandFunction(nullptr); }

    void placeCamera(const Ogre::Vector3& position)
    {
        // The camera is attached on the first call; later calls move that same node, as an Ogre
        // object can hang on one node at a time.
        if (scene.host.camera->getParentSceneNode() == nullptr)
            scene.root()->createChildSceneNode()->attachObject(scene.host.camera);
        scene.host.camera->getParentSceneNode()->setPosition(position);
    }
    // One manager at a time: the node's name is the manager's.
    TLCloudManager& make()
    {
        // Assigning alone would build the new manager while the old one still holds the node's
        // name, so the old one has to go first. References from an earlier make() are dead after
        // this.
        manager.reset();
        manager = std::make_unique<TLCloudManager>(scene.scene);
        return *manager;
    }
    // The configured clouds, all moved onto the camera's square so that none
    // is skipped.
    TLCloudManager& makeVisibleClouds(int clouds, int puffs)
    {
        // Equal minimum and maximum make counts and radii independent of the draws. The centres
        // stand 100 apart in x; the fiftieth, at (4900, 1500, 3000), is about 5940 from the
        // origin, well within the 12000 of sight and also nearer than 7500, where fading begins.
        TLCloudManager& clouds50 = make();
        clouds50.setNumberOfClouds(clouds);
        clouds50.setCloudDensity(puffs, puffs);
        clouds50.setCloudSize(1500, 1500);
        clouds50.createClouds();
        for (std::size_t i = 0; i < clouds50.getClouds().size(); ++i)
            clouds50.getCloud(i).setCentre(Ogre::Vector3(100.0f * static_cast<float>(i), 1500, 3000));
        // The clouds were moved after their creation, and this call carries the new centres into
        // the draw list and the buffer.
        clouds50.rebuildGeometry();
        return clouds50;
    }
    std::vector<ReadVertex> readVertices() const
    {
        // Sized by the vertices in use, not by the capacity, so the unused tail of a doubled
        // buffer is never read.
        std::vector<ReadVertex> vertices(manager->getVertexCount());
        const auto& buffer = manager->getVertexBuffer();
        const auto* data = static_cast<const unsigned char*>(buffer->lock(Ogre::HardwareBuffer::HBL_READ_ONLY));
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            // The offsets 0, 12, 16 and 24 are spelled out here on purpose of checking the layout:
            // if the manager wrote its fields in another order, the values compared by the tests
            // would be wrong.
            const unsigned char* at = data + i * TLCloudManager::VERTEX_SIZE;
            std::memcpy(&vertices[i].position, at, 12);
            std::memcpy(&vertices[i].colour, at + 12, 4);
            std::memcpy(&vertices[i].corner, at + 16, 8);
            std::memcpy(&vertices[i].quarter, at + 24, 8);
        }
        buffer->unlock();
        return vertices;
    }

    // Declared before the manager, so it is destroyed after it and the manager can still take its
    // node out of a living scene.
    UnitTestScene scene;
    std::unique_ptr<TLCloudManager> manager;
};
}

// A centre up to 12000 from the camera stays. Beyond that it moves by one half-square more than
// fit into the distance: 24500 holds two, so it moves three, to 36000, and ends 11500 from the
// camera on the far side. From 18000 with the camera at 5000 the distance is 13000, so it moves
// two back, to -6000.
TEST(TLCloudWrap, movesTheCentreByWholeHalfSquaresTowardsTheCamera)
{
    struct Case
    {
        float camera;
        float centre;
        float expected;
    };
    for (const Case& c : std::initializer_list<Case>{{13000, 0, 24000},
                                                     {24500, 0, 36000},
                                                     {-13000, 0, -24000},
                                                     {-24500, 0, -36000},
                                                     {12000, 0, 0},
                                                     {12001, 0, 24000},
                                                     {5000, 18000, -6000},
                                                     {0, 0, 0}})
        EXPECT_FLOAT_EQ(c.expected, TLCloud::wrapCoordinate(c.camera, c.centre))
            << "camera " << c.camera << ", centre " << c.centre;
}

// update wraps x and z first and judges the distance afterwards, which is why a cloud 13000 away
// sideways is drawn, at 11000 after the wrap, while one 12001 below the camera is not. Exactly
// 12000 still counts as in sight.
TEST_F(TLCloudManagerTest, eachAxisWrapsOnItsOwnAndAFarCloudIsSkipped)
{
    struct Case
    {
        Ogre::Vector3 camera;
        Ogre::Vector3 expectedCentre;
        bool drawn;
    };
    const Ogre::Vector3 centre(0, 1500, 0);
    for (const Case& c : std::initializer_list<Case>{
             {{13000, 1500, 0}, {24000, 1500, 0}, true},
             {{24500, 1500, 0}, {36000, 1500, 0}, true},
             {{0, 1500, 13000}, {0, 1500, 24000}, true},
             {{0, 1500, -24500}, {0, 1500, -36000}, true},
             // Heights never wrap: 12001 straight up is out of sight.
             {{0, 13501, 0}, {0, 1500, 0}, false},
             {{0, 13500, 0}, {0, 1500, 0}, true},
         })
    {
        // A new cloud for each case, because update changes the centre for good and the next case
        // expects to start from x and z of 0.
        TLCloud cloud(1500, 5, 1.75);
        cloud.setCentre(centre);
        std::vector<const TLCloudPuff*> drawList;
        EXPECT_EQ(c.drawn, cloud.update(c.camera, drawList));
        EXPECT_EQ(c.drawn ? 5u : 0u, drawList.size());
        EXPECT_EQ(c.expectedCentre, cloud.getCentre()) << "camera " << c.camera;
    }
}

TEST_F(TLCloudManagerTest, fixedSettingsGiveFixedCountsAndCentresStayInTheirBox)
{
    TLCloudManager& clouds = make();
    clouds.setNumberOfClouds(20);
    clouds.setCloudDensity(50, 50);
    clouds.setCloudSize(1500, 1500);
    // Both ends of the generator's range and some values between, to show that with equal bounds
    // none of them has an influence.
    randValues = {0, 32767, 12345, 77, 32000};
    clouds.createClouds();
    ASSERT_EQ(20u, clouds.getClouds().size());
    for (const auto& cloud : clouds.getClouds())
    {
        EXPECT_EQ(50u, cloud->getPuffs().size());
        EXPECT_FLOAT_EQ(1500.0f, cloud->getRadius());
    }
    // Centres straight from the table, before any wrap.
    for (unsigned seed : {1u, 2u, 99u})
    {
        OgreExt::Math::buildRandTableNoNet(seed);
        for (int i = 0; i < 50; ++i)
        {
            // Built without a draw function, the cloud takes its centre from the table. The limits
            // in x and z are the same 12000 that decide about wrapping.
            const TLCloud cloud(1500, 1, 1.75);
            EXPECT_GE(cloud.getCentre().y, 1000.0f);
            EXPECT_LE(cloud.getCentre().y, 2000.0f);
            EXPECT_LE(std::abs(cloud.getCentre().x), 12000.0f);
            EXPECT_LE(std::abs(cloud.getCentre().z), 12000.0f);
        }
    }
}

// Each cloud takes two draws, first p for its puffs, then q for its radius, each scaled as minimum
// + draw × (maximum - minimum) / 32767. The radius is not truncated: 1000 + 16384 × 1000 / 32767
// gives 1500.0153. With the bounds reversed, p = 32767 gives 20 - 10 = 10 puffs.
TEST_F(TLCloudManagerTest, puffCountsAndRadiiFollowTheDrawsOfTheCLibrary)
{
    struct Case
    {
        int densityMin, densityMax;
        double sizeMin, sizeMax;
        std::vector<int> draws;  // p, q of each cloud
        std::vector<std::size_t> puffs;
        std::vector<float> radii;
    };
    for (const Case& c : std::vector<Case>{
             {10, 20, 1000, 2000, {0, 0, 32767, 32767}, {10, 20}, {1000, 2000}},
             // Truncated in integer arithmetic: 16383 × 10 / 32767 is 4.
             {10, 20, 1000, 2000, {16383, 16384}, {14}, {1500.0153f}},
             // A maximum below the minimum keeps its negative range.
             {20, 10, 2000, 1000, {32767, 32767}, {10}, {1000}},
         })
    {
        TLCloudManager& clouds = make();
        clouds.setNumberOfClouds(static_cast<std::int32_t>(c.puffs.size()));
        clouds.setCloudDensity(c.densityMin, c.densityMax);
        clouds.setCloudSize(c.sizeMin, c.sizeMax);
        randValues = c.draws;
        // Rewound so that the first draw of the case belongs to the first cloud; the previous case
        // left the position somewhere in its own list.
        randNext = 0;
        clouds.createClouds();
        ASSERT_EQ(c.puffs.size(), clouds.getClouds().size());
        for (std::size_t i = 0; i < c.puffs.size(); ++i)
        {
            EXPECT_EQ(c.puffs[i], clouds.getClouds()[i]->getPuffs().size()) << "cloud " << i;
            EXPECT_FLOAT_EQ(c.radii[i], clouds.getClouds()[i]->getRadius()) << "cloud " << i;
        }
    }
}

TEST_F(TLCloudManagerTest, theCLibrarysDrawsStayWithinTheConfiguredRanges)
{
    // The C standard guarantees a RAND_MAX of at least 32767 but allows far more, which the fixed
    // cycle never returns. Real draws show that the scaling keeps to the ranges on the platform at
    // hand.
    TLCloudManager::setRandFunction(nullptr);
    for (unsigned seed : {1u, 7u, 12345u})
    {
        std::srand(seed);
        TLCloudManager& clouds = make();
        clouds.setNumberOfClouds(40);
        clouds.setCloudDensity(10, 20);
        clouds.setCloudSize(1000, 2000);
        clouds.createClouds();
        for (const auto& cloud : clouds.getClouds())
        {
            EXPECT_GE(cloud->getPuffs().size(), 10u) << "seed " << seed;
            EXPECT_LE(cloud->getPuffs().size(), 20u) << "seed " << seed;
            EXPECT_GE(cloud->getRadius(), 1000.0f) << "seed " << seed;
            EXPECT_LE(cloud->getRadius(), 2000.0f) << "seed " << seed;
        }
    }
}

TEST_F(TLCloudManagerTest, aRadiusOfZeroOrLessGivesCloudsWithoutPuffsAndOneWarning)
{
    TLCloudManager& clouds = make();
    clouds.setNumberOfClouds(3);
    clouds.setCloudDensity(5, 5);
    clouds.setCloudSize(100, -100);
    // Pairs of p and q. The second values give radii of 100, then 100 - 200 × 16384 / 32767, which
    // is about -0.003, and finally -100. The middle one lies just below zero, and its clouds must
    // still exist, merely without puffs.
    randValues = {0, 0, 0, 16384, 0, 32767};
    clouds.createClouds();
    ASSERT_EQ(3u, clouds.getClouds().size());
    EXPECT_EQ(5u, clouds.getClouds()[0]->getPuffs().size());
    EXPECT_TRUE(clouds.getClouds()[1]->getPuffs().empty());
    EXPECT_TRUE(clouds.getClouds()[2]->getPuffs().empty());
    // The first radius of a kind is named, once.
    EXPECT_EQ(1, scene.log.countContaining("radius"));
    EXPECT_EQ(1, scene.log.countContaining("radius -0.003"));
}

TEST_F(TLCloudManagerTest, hostileSettingsEndInBoundedWork)
{
    // A tiny radius accepts almost no offset: the cloud gives up.  One
    // beyond a float accepts none.
    for (float radius : {1e-6f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        // The constructor must come to an end although it can't place the three puffs it was asked
        // for; a loop that waited for three accepted offsets would hang here.
        const TLCloud cloud(radius, 3, 1.75);
        EXPECT_LT(cloud.getPuffs().size(), 3u) << radius;
    }
    TLCloudManager& clouds = make();
    clouds.setNumberOfClouds(3);
    clouds.setCloudDensity(2000000000, 2000000000);
    clouds.setCloudSize(1500, 1500);
    clouds.createClouds();
    std::size_t total = 0;
    for (const auto& cloud : clouds.getClouds())
        total += cloud->getPuffs().size();
    // Three clouds of 2000000000 puffs ask for 6000000000, more than 32 bits can hold. The cap
    // applies to the sum over all clouds, not to each one, and its warning appears once.
    EXPECT_EQ(static_cast<std::size_t>(TLCloudManager::MAX_TOTAL_PUFFS), total);
    EXPECT_EQ(1, scene.log.countContaining("Too many cloud puffs"));
    // Far too many clouds, and a size range beyond a double.
    clouds.setNumberOfClouds(2000000000);
    clouds.setCloudDensity(1, 1);
    // The difference of these bounds is 2e308, past the largest double of about 1.8e308, so the
    // range itself becomes infinite. No usable radius can come from it, and the clouds stay empty
    // with one warning for all of them.
    clouds.setCloudSize(-1e308, 1e308);
    clouds.createClouds();
    EXPECT_EQ(static_cast<std::size_t>(TLCloudManager::MAX_CLOUDS), clouds.getClouds().size());
    EXPECT_EQ(1, scene.log.countContaining("Too many clouds"));
    EXPECT_EQ(1, scene.log.countContaining("holds no puffs"));
}

// The expected values follow the smaller of 0.5 and 1 - offset / radius, so the inner half of a
// cloud is equally dense. Beyond 7500 this is multiplied by 1 - (distance - 7500) / 4500. For
// offset 300 at 9750 that is 0.5, capped from 0.8, times 0.5, which makes 0.25; at 12000 nothing
// is left.
TEST(TLCloudAlpha, fallsTowardsTheRimAndFadesWithDistance)
{
    struct Case
    {
        float offset, radius, distance, expected;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 1500, 0, 0.5f},
                                                     {1500, 1500, 0, 0.0f},
                                                     {1200, 1500, 0, 0.2f},
                                                     {0, 1500, 7500, 0.5f},
                                                     {0, 1500, 10000, 0.5f * (1 - 2500.0f / 4500.0f)},
                                                     {300, 1500, 9750, 0.25f},
                                                     {0, 1500, 12000, 0.0f}})
        EXPECT_NEAR(c.expected, TLCloud::puffAlpha(c.offset, c.radius, c.distance), 1e-6f)
            << c.offset << " of " << c.radius << " at " << c.distance;
}

TEST_F(TLCloudManagerTest, aCloudTenThousandAwayDrawsNoPuffAboveTheFadedHalf)
{
    TLCloud cloud(1500, 50, 1.75);
    cloud.setCentre(Ogre::Vector3(0, 1500, 0));
    std::vector<const TLCloudPuff*> drawList;
    // The camera is 6000 and 8000 off in x and z, which makes a distance of 10000 without either
    // axis passing 12000, so no wrap spoils the number. The bound checked below is about 0.222 and
    // holds for each puff, also for those nearer to the camera than the centre.
    ASSERT_TRUE(cloud.update(Ogre::Vector3(6000, 1500, 8000), drawList));
    ASSERT_EQ(50u, drawList.size());
    float highest = 0.0f;
    for (const TLCloudPuff* puff : drawList)
        highest = std::max(highest, puff->alpha);
    EXPECT_GT(highest, 0.0f);
    EXPECT_LE(highest, 0.5f * (1 - 2500.0f / 4500.0f) + 1e-6f);
}

// An offset draw of 0.5 means no offset, and 1 means the full radius in x but a tenth of it in
// height, hence 150 of 1500. A refused offset uses up four draws, after which the next four are
// tried. Size starts at 375 + 125 × u5 and shrinks by half the offset's share of the radius: at
// 750 of 1500, 375 × 0.75 is 281.25. The last two draws each choose 0 or 0.5 for u and v.
TEST(TLCloudPuffs, takeTheirShapeFromTheDrawsInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<float> draws;  // centre (3), then per offset u1..u4 and, accepted, u5..u7
        double luminosity;
        Ogre::Vector3 offset;
        float size, bottom, top, u, v;
    };
    // Three halves put the centre in the middle of its box, at (0, 1500, 0).
    const std::vector<float> centre{0.5f, 0.5f, 0.5f};
    auto with = [&centre](std::vector<float> rest) {
        std::vector<float> all = centre;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    for (const Case& c : std::vector<Case>{
             {"centre, largest, bottom clamped at 0", with({0.5f, 0.5f, 0.5f, 0.1f, 1, 0.2f, 0.7f}), 1.75,
              Ogre::Vector3::ZERO, 500, 0, 1, 0, 0.5f},
             {"rim offset rejected first", with({1, 0.5f, 0.5f, 0.99f, 0.75f, 0.5f, 0.5f, 1, 0, 0.6f, 0.1f}), 1.75,
              Ogre::Vector3(750, 0, 0), 281.25f, 0, 0.9375f, 0.5f, 0},
             {"high puff, top clamped at 1", with({0.5f, 1, 0.5f, 0.5f, 0, 0, 0}), 1.75, Ogre::Vector3(0, 150, 0),
              375.0f * (1 - 0.5f * 150 / 1500), 0.375f, 1, 0, 0},
             {"bright sky, bottom clamped at 1", with({0.5f, 0.5f, 0.5f, 0.5f, 0, 0.9f, 0.9f}), 9.0,
              Ogre::Vector3::ZERO, 375, 1, 1, 0.5f, 0.5f},
         })
    {
        // One puff is requested, so the script needs to cover the centre and that puff, with any
        // refused offset before it.
        const TLCloud cloud(1500, 1, c.luminosity, scripted(c.draws));
        ASSERT_EQ(1u, cloud.getPuffs().size()) << c.what;
        const TLCloudPuff& puff = cloud.getPuffs()[0];
        EXPECT_EQ(Ogre::Vector3(0, 1500, 0), cloud.getCentre()) << c.what;
        EXPECT_TRUE(c.offset.positionEquals(puff.offset, 1e-3f)) << c.what << ": " << puff.offset;
        EXPECT_NEAR(c.size, puff.size, 1e-3f) << c.what;
        EXPECT_NEAR(c.bottom, puff.bottom, 1e-5f) << c.what;
        EXPECT_NEAR(c.top, puff.top, 1e-5f) << c.what;
        EXPECT_EQ(c.u, puff.u) << c.what;
        EXPECT_EQ(c.v, puff.v) << c.what;
        EXPECT_EQ(&cloud, puff.cloud) << c.what;
    }
}

// 2500 puffs of six vertices make 15000, and doubling from 16 first reaches that at 16384. The
// order has the farthest puff first because the puffs are translucent and nearer ones must blend
// over those behind.
TEST_F(TLCloudManagerTest, fiftyCloudsOfFiftyPuffsFitTheDoubledBufferBackToFront)
{
    TLCloudManager& clouds = makeVisibleClouds(50, 50);
    EXPECT_EQ(15000u, clouds.getVertexCount());
    EXPECT_EQ(16384u, clouds.getVertexCapacity());
    const std::vector<const TLCloudPuff*>& drawList = clouds.getDrawList();
    ASSERT_EQ(2500u, drawList.size());
    const Ogre::Vector3 camera = Ogre::Vector3::ZERO;
    // Equal distances are allowed, so the order among ties is left open. The camera was never
    // placed, hence the origin as the reference.
    for (std::size_t i = 1; i < drawList.size(); ++i)
        ASSERT_GE(camera.squaredDistance(drawList[i - 1]->position()), camera.squaredDistance(drawList[i]->position()))
            << "puff " << i;
    // The buffer holds the draw list in its order, six corners a puff.
    const std::vector<ReadVertex> vertices = readVertices();
    // Two triangles that share the diagonal from (-1, 1) to (1, -1). Vertices with y = 1 take the
    // puff's top brightness and the others its bottom one, as the table of flags below repeats.
    const float corners[6][2] = {{1, -1}, {-1, -1}, {-1, 1}, {-1, 1}, {1, 1}, {1, -1}};
    const bool upper[6] = {false, false, true, true, true, false};
    // A sample of 26 puffs spread over the whole list, each checked with all six vertices.
    for (std::size_t p = 0; p < drawList.size(); p += 97)
    {
        const TLCloudPuff& puff = *drawList[p];
        const std::uint32_t bottom =
            OgreExt::ColourPacking::pack(Ogre::ColourValue(puff.bottom, puff.bottom, puff.bottom, puff.alpha));
        const std::uint32_t top = OgreExt::ColourPacking::pack(Ogre::ColourValue(puff.top, puff.top, puff.top, puff.alpha));
        for (int k = 0; k < 6; ++k)
        {
            const ReadVertex& vertex = vertices[p * 6 + k];
            EXPECT_TRUE(vertex.position.positionEquals(puff.position(), 1e-3f)) << "puff " << p;
            EXPECT_EQ(Ogre::Vector2(corners[k][0] * puff.size, corners[k][1] * puff.size), vertex.corner);
            EXPECT_EQ(Ogre::Vector2(puff.u, puff.v), vertex.quarter);
            EXPECT_EQ(upper[k] ? top : bottom, vertex.colour) << "puff " << p << " corner " << k;
        }
    }
}

TEST_F(TLCloudManagerTest, theRebuildWrapsAroundTheMainCamera)
{
    TLCloudManager& clouds = makeVisibleClouds(1, 5);
    // Moved back to z 0, so that x is the axis that wraps and the expected centre is a plain
    // number.
    clouds.getCloud(0).setCentre(Ogre::Vector3(0, 1500, 0));
    placeCamera(Ogre::Vector3(13000, 1500, 0));
    clouds.rebuildGeometry();
    EXPECT_EQ(Ogre::Vector3(24000, 1500, 0), clouds.getCloud(0).getCentre());
    EXPECT_EQ(30u, clouds.getVertexCount());
    // Without a camera the clouds gather around the origin: 24000 away is
    // two half-squares and one more.
    scene.host.camera = nullptr;
    clouds.rebuildGeometry();
    EXPECT_EQ(Ogre::Vector3(-12000, 1500, 0), clouds.getCloud(0).getCentre());
}

TEST_F(TLCloudManagerTest, theBufferKeepsWhatWasWrittenAsItGrows)
{
    // Five puffs of one cloud need 30 vertices: 16 doubled once.
    TLCloudManager& clouds = makeVisibleClouds(1, 5);
    EXPECT_EQ(30u, clouds.getVertexCount());
    EXPECT_EQ(32u, clouds.getVertexCapacity());
    const std::vector<ReadVertex> vertices = readVertices();
    for (std::size_t i = 0; i < vertices.size(); ++i)
        EXPECT_TRUE(vertices[i].position.positionEquals(clouds.getDrawList()[i / 6]->position(), 1e-3f))
            << "vertex " << i;
    // Fewer puffs later leave the capacity as it was.
    clouds.getCloud(0).setCentre(Ogre::Vector3(0, 20000, 0));
    // At a height of 20000 the cloud is out of sight and heights don't wrap, so the rebuild leaves
    // an empty draw list. The buffer is kept at its size for the next rebuild.
    clouds.rebuildGeometry();
    EXPECT_EQ(0u, clouds.getVertexCount());
    EXPECT_EQ(32u, clouds.getVertexCapacity());
}

// update only counts and marks the step; the rebuild itself happens in getRenderOperation. On a
// marked step it is repeated for each render, since another camera position or a moved cloud may
// need different geometry.
TEST_F(TLCloudManagerTest, everyFifthStepOfTheRunRebuildsEveryRenderOfThatStep)
{
    TLCloudManager* first = &makeVisibleClouds(1, 5);
    for (int step = 1; step <= 3; ++step)
    {
        first->update();
        EXPECT_FALSE(first->needsRebuild()) << "step " << step;
    }
    // The run's counter goes on in the next manager.
    TLCloudManager& clouds = makeVisibleClouds(1, 5);
    // Step 4 of the run: the first manager used up three, and making the second destroyed it, so
    // `first` must not be used from here on.
    clouds.update();
    EXPECT_FALSE(clouds.needsRebuild());
    // A cloud moved out of sight shows only after a rebuild.
    clouds.getCloud(0).setCentre(Ogre::Vector3(0, 20000, 0));
    Ogre::RenderOperation op;
    clouds.getRenderOperation(op);
    EXPECT_EQ(30u, op.vertexData->vertexCount);
    clouds.update();
    EXPECT_TRUE(clouds.needsRebuild());
    clouds.getRenderOperation(op);
    EXPECT_EQ(0u, op.vertexData->vertexCount);
    clouds.getCloud(0).setCentre(Ogre::Vector3(0, 1500, 0));
    // Still step 5, with no update in between: the cloud is back because this second render
    // rebuilt again.
    clouds.getRenderOperation(op);
    EXPECT_EQ(30u, op.vertexData->vertexCount);
    EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_LIST, op.operationType);
    EXPECT_FALSE(op.useIndexes);
    // The mark lasts for one step. It is gone at 6 and returns at 10.
    for (int step = 6; step <= 10; ++step)
    {
        clouds.update();
        EXPECT_EQ(step == 10, clouds.needsRebuild()) << "step " << step;
    }
}

// An empty manager normally stays out of the render queue. On a rebuild step it has to enter it
// all the same, because the rebuild hangs on the render: otherwise clouds that vanished once could
// never come back.
TEST_F(TLCloudManagerTest, nothingToDrawIsQueuedOnlyWhileARebuildIsDue)
{
    TLCloudManager& clouds = makeVisibleClouds(1, 5);
    const std::vector<std::pair<int, int>> queued{{TLCloudManager::RENDER_QUEUE, TLCloudManager::RENDER_PRIORITY}};
    EXPECT_EQ(queued, RenderQueueWatch::queuedBy(clouds));
    clouds.getCloud(0).setCentre(Ogre::Vector3(0, 20000, 0));
    clouds.rebuildGeometry();
    EXPECT_TRUE(RenderQueueWatch::queuedBy(clouds).empty());
    // The camera came back near the cloud: the step's render must happen.
    clouds.getCloud(0).setCentre(Ogre::Vector3(0, 1500, 0));
    // The buffer is still empty during these steps, as setCentre alone rebuilds nothing. The
    // fixture reset the counter, so the fifth update is the one that makes a rebuild due.
    for (int step = 1; step <= 5; ++step)
        clouds.update();
    EXPECT_EQ(queued, RenderQueueWatch::queuedBy(clouds));
}

// The constructor sets the global pointer and hangs the manager on a named node below the root;
// the destructor undoes both, which lets the next manager use the same name.
TEST_F(TLCloudManagerTest, theManagerOwnsItsNodeAndTheGlobalPointerWhileItLives)
{
    TLCloudManager& clouds = make();
    EXPECT_EQ(&clouds, theTLCloudManager);
    Ogre::SceneNode* node = scene.scene->getSceneNode(TLCloudManager::ROOT_NODE_NAME);
    EXPECT_EQ(scene.root(), node->getParent());
    EXPECT_EQ(&clouds, node->getAttachedObject(0));
    EXPECT_EQ(TLCloudManager::RENDER_QUEUE, clouds.getRenderQueueGroup());
    EXPECT_FLOAT_EQ(1.0f, clouds.getBoundingRadius());
    manager.reset();
    EXPECT_EQ(nullptr, theTLCloudManager);
    EXPECT_FALSE(scene.scene->hasSceneNode(TLCloudManager::ROOT_NODE_NAME));
    // A node already gone is logged, and the manager still goes.
    make();
    // Takes the node away behind the manager's back. Its destructor then finds nothing to remove
    // and must log this without throwing, and still clear the global pointer.
    scene.root()->removeAndDestroyChild(TLCloudManager::ROOT_NODE_NAME);
    manager.reset();
    EXPECT_EQ(nullptr, theTLCloudManager);
    EXPECT_EQ(1, scene.log.countContaining("Can't removeAndDestroyChild"));
}
