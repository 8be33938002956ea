/*
 * Drives CWaterCoastManager with small coast files and hand-made polylines and compares the strip,
 * the coast points and the cache bytes with values worked out by hand. A file test writes its text
 * to the scratch folder, lets a new manager load it and reads the result through coast; other
 * tests call addCoastPolyline, findWaterLine or snapToTerrain directly. The test piece takes its
 * heights from the ground function and counts the queries in rays, so a count of zero after a load
 * means that the coast came from the cache. The piece's transform, grid, water level and ground
 * have to be set before the load, because the generated coast depends on them.
 */
#include "CoastTestSupport.h"

#include <cstring>
#include <functional>
#include <sstream>

namespace
{
// Land (height 1) east of x = `shoreX`, sea (height -5) west of it.
CoastTestPiece::Ground shoreAt(float shoreX)
{
    // shoreX is captured by value because the closure is kept in piece.ground or a case table and
    // outlives this call.
    return [shoreX](float x, float) { return std::optional<float>(x >= shoreX ? 1.0f : -5.0f); };
}

// Writes the count and then three numbers per point, as the coast file wants them. The third is 7
// rather than 0, so that a test would notice if it found its way into the world position.
std::string pointsText(const std::vector<Ogre::Vector2>& points)
{
    std::ostringstream out;
    out << points.size();
    for (const Ogre::Vector2& p : points)
        out << "  " << p.x << ' ' << p.y << " 7";
    return out.str();
}

class CWaterCoastFileTest : public CoastTest
{
protected:
    // The piece's map is 64 samples and the file's scale 64, with an identity
    // world transform: file coordinates are world x and z, at water level 0.
    bool loadFile(const std::string& text, const std::string& name = "isle.coast")
    {
        // The text is written anew for each load, but a cache left under the same name stays,
        // which is what the cache tests rely on.
        engine.writeScratchBytes(name, text);
        return makeCoast().createCoastLineFromFile("res:\\" + name);
    }
    // The same without a cache of an earlier load.
    bool freshLoad(const std::string& text, const std::string& name = "isle.coast")
    {
        // Removing a file that does not exist is no error, so this also works before the first
        // load. Without it a second load of the same text would read the cache and cast no rays.
        std::filesystem::remove(cacheFolder() + name);
        return loadFile(text, name);
    }

    static bool sameVertices(const std::vector<CoastVertex>& a, const std::vector<CoastVertex>& b)
    {
        // Compares bytes, so even 0 and -0 count as different. The test for empty comes first
        // because data() of an empty vector may be null, which memcmp must not be given.
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(CoastVertex)) == 0);
    }

    // The stamp a load of `text` on the test's piece asks of its cache.
    CoastCacheStamp stampOf(const std::string& text, std::uint32_t key)
    {
        // A temporary manager computes the stamp, so the one under test stays as it is. The stamp
        // follows the piece's state at the moment of the call: a test that changes the transform
        // or the grid has to ask for the stamp after the change.
        return CWaterCoastManager(&piece, &host, engine.scene->getRootSceneNode(), true).cacheStamp(text, key);
    }

    CoastCacheContent contentOf(const CWaterCoastManager& manager) const
    {
        // The order has to match the members of CoastCacheContent: strip, seaward, shore,
        // directions. The points, unlike the strip, are parallel lists with one entry per wave
        // position.
        return {manager.getStripVertices(), manager.getSeawardPoints(), manager.getShorePoints(),
                manager.getDirections()};
    }
};

// Key 7, one polyline, scale 64, then the name, the number of points and the points (10, 10) and
// (20, 10). The line runs along x at z = 10, which the expected values further down build on.
const char* const TWO_POINTS = "7 1 64  shore 2  10 10 0  20 10 0";
}

// The key is read as far as the first token is numeric: "12xyz" gives 12, "abc" gives 0 and "-1"
// wraps to 0xFFFFFFFF. Each case stamps a cache with cacheKey and the text's own input, so the key
// alone decides whether the load takes it.
TEST_F(CWaterCoastFileTest, theKeyIsTheLeadingNumberOfTheFirstTokenAndPicksTheCache)
{
    struct Case
    {
        const char* firstToken;
        std::uint32_t cacheKey;
        bool cacheUsed;
    };
    const Case cases[] = {
        {"abc", 0, true}, {"abc", 1, false}, {"12", 12, true}, {"12xyz", 12, true}, {"-1", 0xFFFFFFFFu, true},
        {"13", 12, false},
    };
    // Contents that generating from the text could not give: the strip has a vertex at x = 3.5,
    // while the file's line starts at x = 10 and its strip lies at height 0.2. Finding them in the
    // manager proves that the cache was read.
    CoastCacheContent cached;
    cached.strip.resize(6);
    cached.strip[2].x = 3.5f;
    cached.seaward = {{1, 2, 3}};
    cached.shore = {{4, 5, 6}};
    cached.directions = {{0, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstToken);
        const std::string text = std::string(c.firstToken) + " 1 64  shore 2  10 10 0  20 10 0";
        writeCache("isle.coast", encodeCoastCache(stampOf(text, c.cacheKey), cached));
        // Reset after the cache is written and right before the load, so that only the load's own
        // rays are counted.
        piece.rays = 0;
        ASSERT_TRUE(loadFile(text));
        EXPECT_EQ(c.cacheUsed, piece.rays == 0);
        EXPECT_EQ(c.cacheUsed, sameVertices(cached.strip, coast->getStripVertices()));
    }
}

TEST_F(CWaterCoastFileTest, pointsFurtherThanTenApartGetEvenlySpacedFillIns)
{
    struct Case
    {
        float apart;
        std::size_t fillIns;
    };
    const Case cases[] = {{25.0f, 1}, {10.0f, 0}, {5.0f, 0}, {19.0f, 0}, {30.0f, 2}, {41.0f, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.apart);
        ASSERT_TRUE(freshLoad("1 1 64 shore " + pointsText({{5, 5}, {5 + c.apart, 5}})));
        const std::vector<Ogre::Vector3>& line = coast->getPolylines().at("shore");
        ASSERT_EQ(2 + c.fillIns, line.size());
        // Checks the inner points only: with n fill-ins there are n + 1 gaps, so point k lies k /
        // (n + 1) of the way along.
        for (std::size_t k = 1; k + 1 < line.size(); ++k)
            EXPECT_NEAR(5.0f + c.apart * float(k) / float(c.fillIns + 1), line[k].x, 1e-4f);
    }
}

TEST_F(CWaterCoastFileTest, aPointsWorldPositionIsThePiecesTransformOfItsScaledMapPosition)
{
    // The file point (5, 7) at scale 32 is sample (10, 14), which the transform takes to x = 10 *
    // 2 + 100 = 120 and z = 14 * 3 + 50 = 92. The height is the water level, 3 * 1 - 3 = 0. A
    // scale of -32 gives the same, so its sign does not matter.
    piece.world.makeTransform(Ogre::Vector3(100, -3, 50), Ogre::Vector3(2, 1, 3), Ogre::Quaternion::IDENTITY);
    piece.waterLevel = 3.0f;
    struct Case
    {
        const char* scale;
        Ogre::Vector2 file;
        Ogre::Vector3 world;
    };
    // 64 samples over a scale of 32: a file unit is two samples.
    const Case cases[] = {
        {"32", {5, 7}, {120, 0, 92}},
        {"-32", {5, 7}, {120, 0, 92}},
        {"64", {0, 32}, {100, 0, 146}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        ASSERT_TRUE(freshLoad(std::string("1 1 ") + c.scale + " shore " + pointsText({c.file})));
        const std::vector<Ogre::Vector3>& line = coast->getPolylines().at("shore");
        ASSERT_EQ(1u, line.size());
        EXPECT_TRUE(line[0].positionEquals(c.world, 1e-4f)) << line[0];
    }
}

// Two points make one segment of six vertices and one coast point. Its direction runs against the
// order of the points: the line goes towards +x, the direction is -x.
TEST_F(CWaterCoastFileTest, twoPointsOverWaterMakeOneSegmentAtTheSnapHeight)
{
    ASSERT_TRUE(freshLoad(TWO_POINTS));
    const std::vector<CoastVertex>& strip = coast->getStripVertices();
    ASSERT_EQ(6u, strip.size());
    for (const CoastVertex& vertex : strip)
    {
        EXPECT_FLOAT_EQ(0.2f, vertex.y);
        EXPECT_EQ(0xFFFFFFFFu, vertex.colour);
    }
    // Ten units either side of the line, which runs along x.
    EXPECT_FLOAT_EQ(20.0f, strip[0].z);
    // Vertices 0 and 2 are the two sides at the segment's start: z = 10 + 10 and z = 10 - 10.
    EXPECT_FLOAT_EQ(0.0f, strip[2].z);
    EXPECT_FLOAT_EQ(10.0f / 128.0f, strip[1].v);
    ASSERT_EQ(1u, coast->getSeawardPoints().size());
    EXPECT_TRUE(coast->getDirections()[0].positionEquals(Ogre::Vector3::NEGATIVE_UNIT_X, 1e-5f));
    // Both sides level: the wave starts at the far side and runs CoastLen towards the line.
    EXPECT_TRUE(coast->getSeawardPoints()[0].positionEquals({10, 0.2f, 0}, 1e-4f)) << coast->getSeawardPoints()[0];
    EXPECT_TRUE(coast->getShorePoints()[0].positionEquals({10, 0.2f, 20}, 1e-4f)) << coast->getShorePoints()[0];
}

TEST_F(CWaterCoastFileTest, theWaveRunsFromTheSeaSideOfTheStrip)
{
    // The strip's left side (+z) is land, its right side sea: the line is the shore.
    piece.ground = [](float, float z) { return std::optional<float>(z > 10.0f ? 2.0f : -5.0f); };
    // The line's point at z = 10 is wet and the first dry sample is at z = 11, so the water line
    // becomes 10.5. The wave then starts ten to the sea side, at 0.5, and runs 20 units to 20.5.
    ASSERT_TRUE(freshLoad(TWO_POINTS));
    ASSERT_EQ(1u, coast->getSeawardPoints().size());
    // The water line lies half a step onto the land.
    EXPECT_TRUE(coast->getSeawardPoints()[0].positionEquals({10, 0.2f, 0.5f}, 1e-4f)) << coast->getSeawardPoints()[0];
    EXPECT_TRUE(coast->getShorePoints()[0].positionEquals({10, 0.2f, 20.5f}, 1e-4f)) << coast->getShorePoints()[0];
    // Mirrored: the sea on the left, the wave ends on the line.
    piece.ground = [](float, float z) { return std::optional<float>(z < 10.0f ? 2.0f : -5.0f); };
    // Now z = 9 is the first dry sample, which puts the water line at 9.5. The wave starts 20
    // units out at 29.5 and stops on the line. The new file name and key keep this load apart from
    // the first.
    ASSERT_TRUE(freshLoad("8 1 64  shore 2  10 10 0  20 10 0", "other.coast"));
    ASSERT_EQ(1u, coast->getSeawardPoints().size());
    EXPECT_TRUE(coast->getSeawardPoints()[0].positionEquals({10, 0.2f, 29.5f}, 1e-4f)) << coast->getSeawardPoints()[0];
    EXPECT_TRUE(coast->getShorePoints()[0].positionEquals({10, 0.2f, 9.5f}, 1e-4f)) << coast->getShorePoints()[0];
}

// The limit on length lies between 249 and 251. Ground counts as land only from some height above
// the water: 0.005 still gives a strip, 3 does not.
TEST_F(CWaterCoastFileTest, segmentsLongerThan250AndSegmentsOnLandEmitNothing)
{
    struct Case
    {
        const char* what;
        float length;
        float ground;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"249 over water", 249.0f, -5.0f, 6},
        {"251 over water", 251.0f, -5.0f, 0},
        {"on land", 20.0f, 3.0f, 0},
        {"on ground just above the water", 20.0f, 0.005f, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy for the closure, which stays in piece.ground after this case is over.
        const float height = c.ground;
        piece.ground = [height](float, float) { return std::optional<float>(height); };
        CWaterCoastManager& manager = makeCoast();
        std::vector<CoastVertex> strip;
        // Called directly because a file load would break the long segments up: a gap of 251 would
        // get 24 fill-ins and none of its parts would reach the limit.
        manager.addCoastPolyline({{0, 0, 0}, {c.length, 0, 0}}, strip);
        EXPECT_EQ(c.vertices, strip.size());
        // Six vertices and one coast point belong together, so a segment that is left out must add
        // neither.
        EXPECT_EQ(c.vertices / 6, manager.getSeawardPoints().size());
    }
}

TEST_F(CWaterCoastFileTest, simplificationDropsAPointNearlyOnItsNeighboursLine)
{
    struct Case
    {
        float offLine;
        std::size_t segments;
    };
    const Case cases[] = {{0.2f, 1}, {0.29f, 1}, {0.5f, 2}, {3.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offLine);
        CWaterCoastManager& manager = makeCoast();
        std::vector<CoastVertex> strip;
        manager.addCoastPolyline({{0, 0, 0}, {10, 0, c.offLine}, {20, 0, 0}}, strip);
        EXPECT_EQ(6 * c.segments, strip.size());
    }
    // One point makes nothing.
    CWaterCoastManager& manager = makeCoast();
    // Both calls append to the same strip, so one check covers the single point and the empty
    // list.
    std::vector<CoastVertex> strip;
    manager.addCoastPolyline({{0, 0, 0}}, strip);
    manager.addCoastPolyline({}, strip);
    EXPECT_TRUE(strip.empty());
}

// Dropping a point must not shorten the line. In the second case (10, 0.2) goes and the segments 0
// to 20 and 20 to 30 remain; in the third (20, 5.2) lies 0.2 off the line between its neighbours,
// which leaves three of four segments.
TEST_F(CWaterCoastFileTest, aSimplifiedPolylineStillEndsAtItsLastPoint)
{
    struct Case
    {
        const char* what;
        std::vector<Ogre::Vector3> points;
        std::size_t segments;
    };
    const Case cases[] = {
        {"the skipped point's neighbour is the last", {{0, 0, 0}, {10, 0, 0.2f}, {20, 0, 0}}, 1},
        {"a skip just before the last point", {{0, 0, 0}, {10, 0, 0.2f}, {20, 0, 0}, {30, 0, 5}}, 2},
        {"a skip after a kept point", {{0, 0, 0}, {10, 0, 5}, {20, 0, 5.2f}, {30, 0, 5}, {40, 0, 0}}, 3},
        {"a point on top of the one before", {{0, 0, 0}, {0.05f, 0, 0}, {20, 0, 10}, {40, 0, 0}}, 2},
        {"nothing to skip", {{0, 0, 0}, {10, 0, 5}, {20, 0, 0}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CWaterCoastManager& manager = makeCoast();
        std::vector<CoastVertex> strip;
        manager.addCoastPolyline(c.points, strip);
        // Has to hold before the last vertices are read below, since an empty strip has no back().
        ASSERT_EQ(6 * c.segments, strip.size());
        // The last segment's far edge (vertices 4 and 5) is centred on the
        // polyline's last point: the water is everywhere, so no end moved.
        const Ogre::Vector3 end = 0.5f * (coastVertexPosition(strip[strip.size() - 2]) + coastVertexPosition(strip.back()));
        EXPECT_NEAR(c.points.back().x, end.x, 1e-4f);
        EXPECT_NEAR(c.points.back().z, end.z, 1e-4f);
    }
}

TEST_F(CWaterCoastFileTest, aRepeatedPolylineNameRegeneratesTheFirstPartWithTheSecond)
{
    const std::string first = " 2  10 10 0  20 10 0";
    const std::string second = " 2  30 20 0  40 20 0";
    // The control with two different names: one segment each, so 12 vertices and 2 coast points.
    ASSERT_TRUE(freshLoad("1 2 64  a" + first + "  b" + second));
    EXPECT_EQ(12u, coast->getStripVertices().size());
    EXPECT_EQ(2u, coast->getSeawardPoints().size());

    // With the same name the second part is appended to the first, and the polyline is generated
    // after each part: one segment for two points, then three for four points, which makes 4 * 6 =
    // 24 vertices.
    ASSERT_TRUE(freshLoad("2 2 64  a" + first + "  a" + second, "twice.coast"));
    ASSERT_EQ(4u, coast->getPolylines().at("a").size());
    // The first part's segment, then the three of the whole polyline.
    ASSERT_EQ(24u, coast->getStripVertices().size());
    EXPECT_EQ(4u, coast->getSeawardPoints().size());
    // The first segment again: its start, which only its own direction shapes, is the same.
    for (int k : {0, 2, 3})
        EXPECT_EQ(0, std::memcmp(&coast->getStripVertices()[k], &coast->getStripVertices()[6 + k], sizeof(CoastVertex)));
}

// The search asks one ray at the start and then alternates ahead and behind in steps of 1, up to
// 39 steps each way. Land at 7.3 is first met at 8, the 2 * 7 + 1 = 15th step ray, and half a step
// back gives 7.5. Land at 39.5 would need step 40, so all 78 rays are spent and the point stays.
TEST_F(CWaterCoastFileTest, findWaterLineMovesToTheFirstChangeHalfAStepBack)
{
    struct Case
    {
        const char* what;
        CoastTestPiece::Ground ground;
        float startX;
        float endX;
        int rays;
    };
    const Case cases[] = {
        {"wet, land 7.3 ahead", shoreAt(7.3f), 0.0f, 7.5f, 1 + 15},
        {"dry, sea 4.5 behind", shoreAt(-4.5f), 0.0f, -4.5f, 1 + 10},
        {"land 39 ahead", shoreAt(39.0f), 0.0f, 38.5f, 1 + 77},
        {"land 39.5 ahead: out of reach", shoreAt(39.5f), 0.0f, 0.0f, 1 + 78},
        {"no ground under the point", [](float x, float) {
             // Without ground at the start there is nothing to compare with, so the search ends
             // after the first ray.
             return x < 0.5f ? std::nullopt : std::optional<float>(3.0f); }, 0.0f, 0.0f, 1},
        {"no ground ahead, land behind", [](float x, float) {
             // Missing ground ahead is no change and does not stop the search: x = -3 is land, met
             // by the sixth step ray, and half a step back is -2.5.
             return x > 0.5f ? std::nullopt : std::optional<float>(x < -2.0f ? 3.0f : -1.0f); }, 0.0f, -2.5f, 1 + 6},
        {"the ahead side first", [](float x, float) {
             // Both sides change at distance 3, but ahead is asked first, so the fifth ray decides
             // and x = -3 is not tried.
             return std::optional<float>(std::fabs(x) >= 3.0f ? 1.0f : -1.0f); }, 0.0f, 2.5f, 1 + 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        piece.ground = c.ground;
        CWaterCoastManager& manager = makeCoast();
        piece.rays = 0;
        Ogre::Vector3 point(c.startX, 4.0f, 9.0f);
        manager.findWaterLine(point, Ogre::Vector3::UNIT_X);
        EXPECT_FLOAT_EQ(c.endX, point.x);
        // Only the coordinate along the search direction moves.
        EXPECT_EQ(4.0f, point.y);
        EXPECT_EQ(9.0f, point.z);
        EXPECT_EQ(c.rays, piece.rays);
    }
}

// The result is the higher of ground and sea level plus 0.2, whatever height the point came with:
// 12.5 gives 12.7, while -3, 0 and no ground at all give 0.2.
TEST_F(CWaterCoastFileTest, snapToTerrainLiftsOntoGroundAboveTheSeaOnly)
{
    struct Case
    {
        const char* what;
        std::optional<float> ground;
        float y;
    };
    const Case cases[] = {
        {"land", 12.5f, 12.7f}, {"sea floor", -3.0f, 0.2f}, {"exactly sea level", 0.0f, 0.2f}, {"no ground", {}, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::optional<float> ground = c.ground;
        piece.ground = [ground](float, float) { return ground; };
        CWaterCoastManager& manager = makeCoast();
        Ogre::Vector3 point(3.0f, 55.0f, 4.0f);
        manager.snapToTerrain(point);
        EXPECT_FLOAT_EQ(c.y, point.y);
        EXPECT_EQ(3.0f, point.x);
    }
}

TEST_F(CWaterCoastFileTest, aMalformedOrMissingFileKeepsTheScannedCoast)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* error;
    };
    // In the last case one file unit is 64 / 0.000001 = 64 million samples, so filling the gap
    // between the two points every ten units would take hundreds of billions of points. The load
    // has to refuse this by count, before it makes them.
    const Case cases[] = {
        {"empty", "  \n", "is empty"},
        {"cut short", "1 1 64 shore 3  1 1 0  2 2", "is malformed"},
        {"a count beyond the text", "1 1 64 shore 2147483648  1 1 0", "is malformed"},
        {"a negative count", "1 -1 64", "is malformed"},
        {"a number that is none", "1 1 64 shore 1  1 x 0", "is malformed"},
        {"scale 0", "1 1 0 shore 1  1 1 0", "is malformed"},
        {"points far beyond the map", "1 1 0.000001 shore 2  1 1 0  100000 1 0", "more coast points"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        engine.writeScratchBytes("bad.coast", c.text);
        CWaterCoastManager& manager = makeCoast();
        std::vector<CoastVertex> strip;
        // Gives the manager one coast point that stands for a scanned coast. The load that fails
        // must leave it in place and must not write a cache either.
        manager.addCoastPolyline({{0, 0, 0}, {10, 0, 0}}, strip);
        ASSERT_EQ(1u, manager.getSeawardPoints().size());
        EXPECT_FALSE(manager.createCoastLineFromFile("res:\\bad.coast"));
        EXPECT_EQ(1u, manager.getSeawardPoints().size());
        EXPECT_EQ(1, log.count(c.error)) << (log.lines.empty() ? "" : log.lines.back().first);
        EXPECT_TRUE(readCache("bad.coast").empty());
    }
    EXPECT_FALSE(makeCoast().createCoastLineFromFile("res:\\nowhere.coast"));
}

TEST_F(CWaterCoastFileTest, aGeneratedCoastIsCachedAndTheNextLoadCastsNoRay)
{
    const std::string text = "31 2 64  north 4  5 5 0  30 6 0  45 20 0  46 40 0  south 3  5 50 0  20 52 0  28 60 0";
    ASSERT_TRUE(freshLoad(text));
    EXPECT_GT(piece.rays, 0);
    EXPECT_EQ(1, piece.forcedUpdates);
    // Copied before the next load, which makes another manager.
    const CoastCacheContent made = contentOf(*coast);
    ASSERT_FALSE(made.strip.empty());
    const CoastCacheStamp stamp = stampOf(text, 31);
    EXPECT_EQ(encodeCoastCache(stamp, made), readCache("isle.coast"));

    piece.rays = 0;
    ASSERT_TRUE(loadFile(text));
    EXPECT_EQ(0, piece.rays);
    // Encoding both with the same stamp compares all four lists byte for byte in one go.
    EXPECT_EQ(encodeCoastCache(stamp, made), encodeCoastCache(stamp, contentOf(*coast)));

    // Another key: generated again and the cache written anew.
    const std::string other = "32 2 64  north 2  5 5 0  30 6 0  south 0";
    // loadFile instead of freshLoad, so that the cache with key 31 is still there and has to be
    // turned down. "south 0" also shows that a polyline without points is accepted.
    ASSERT_TRUE(loadFile(other));
    EXPECT_GT(piece.rays, 0);
    EXPECT_EQ(encodeCoastCache(stampOf(other, 32), contentOf(*coast)), readCache("isle.coast"));
}

// The layout is the key at byte 0, the vertex count at 4, 24 bytes per vertex from 8 on, then the
// point count and the points. A cache that fails these sums gives one warning, is generated again
// and is overwritten.
TEST_F(CWaterCoastFileTest, aCacheThatDoesNotHoldWhatItAnnouncesIsStale)
{
    CoastCacheContent one;
    one.strip.resize(6);
    one.seaward = one.shore = one.directions = {{1, 2, 3}};
    const std::string valid = encodeCoastCache(stampOf(TWO_POINTS, 7), one);
    std::string hugeCount = valid;
    // 2^31 * 24 is a multiple of 2^32, so a size computed in 32 bits would wrap to 0 and appear to
    // fit.
    const std::uint32_t big = 0x80000000u;
    std::memcpy(&hugeCount[4], &big, 4);
    std::string oneTooMany = valid;
    // Changes the count's lowest byte, from 6 to 7 vertices, while the data stays the same.
    oneTooMany[4] = 7;
    std::string pointTooMany = valid;
    // The point count follows the six vertices, at byte 8 + 6 * 24 = 152.
    pointTooMany[8 + 6 * 24] = 2;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"0 bytes", ""},
        {"3 bytes", valid.substr(0, 3)},
        {"7 bytes", valid.substr(0, 7)},
        {"a vertex count of 2^31", hugeCount},
        {"one vertex more than stored", oneTooMany},
        {"one point more than stored", pointTooMany},
        {"a byte too many", valid + "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        writeCache("isle.coast", c.bytes);
        piece.rays = 0;
        ASSERT_TRUE(loadFile(TWO_POINTS));
        EXPECT_GT(piece.rays, 0);
        EXPECT_EQ(1, log.count("WARNING: In function CWaterCoastManager::loadCoastLineFromCache: Water coast cache "
                               "file " + cacheFolder() + "isle.coast"));
        EXPECT_EQ(encodeCoastCache(stampOf(TWO_POINTS, 7), contentOf(*coast)), readCache("isle.coast"));
    }
}

TEST_F(CWaterCoastFileTest, aCacheOfTheRightKeyIsUsedOnlyForItsOwnInputAndOnlyWhole)
{
    const std::string text = "5 1 64  shore 3  10 10 0  20 12 0  30 10 0";
    // Keeps the original grid, since one case replaces it and the next has to start from it again.
    const SharedRef<ROAMHeightMap> grid = piece.heightMap;
    struct Case
    {
        const char* what;
        std::string text;
        std::function<void()> change;
        bool used;
        const char* warning;
    };
    // One byte of the cache written for `text`, turned over.
    const auto flipByte = [this](std::size_t offset) {
        // The inner closure copies offset, and it reads the cache only when it is called, after
        // the case's freshLoad has written it. The exclusive or turns one bit over, so the byte is
        // sure to change.
        return [this, offset] {
            std::string bytes = readCache("isle.coast");
            bytes[offset] = char(bytes[offset] ^ 0x40);
            writeCache("isle.coast", bytes);
        };
    };
    // The first offset is inside the second vertex. The second skips 8 bytes, two segments of 6 *
    // 24 bytes and the 4 bytes of the point count, and hits the first coast point. Both leave the
    // counts intact, so only the check sum can tell.
    const Case cases[] = {
        {"the same input", text, [] {}, true, nullptr},
        {"another coast file under the same key", "5 1 64  shore 2  10 30 0  30 30 0", [] {}, false, nullptr},
        {"the piece laid elsewhere", text, [this] { piece.world.makeTrans(100.0f, 0.0f, 50.0f); }, false, nullptr},
        {"another height grid", text,
         [this] { piece.heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(TerrainTestEngine::flatImage(64, 20.0f))); },
         false, nullptr},
        {"a vertex damaged on disk", text, flipByte(8 + 24 + 1), false, "does not match its check sum"},
        {"a coast point damaged on disk", text, flipByte(8 + 2 * 6 * 24 + 4 + 2), false, "does not match its check sum"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        piece.world = Ogre::Matrix4::IDENTITY;
        piece.heightMap = grid;
        ASSERT_TRUE(freshLoad(text));
        c.change();
        // What the coast file makes on the piece as it now is, without a cache.
        engine.writeScratchBytes("isle.coast", c.text);
        // This run is the reference and must leave the cache file as change() left it. Had it
        // stored its result, the load below would find a matching cache and cast no ray in the
        // cases that expect one.
        ASSERT_TRUE(makeCoast().createCoastLineFromFile("res:\\isle.coast", false));
        const CoastCacheContent made = contentOf(*coast);
        ASSERT_FALSE(made.strip.empty());

        log.lines.clear();
        piece.rays = 0;
        ASSERT_TRUE(loadFile(c.text));
        EXPECT_EQ(c.used, piece.rays == 0);
        EXPECT_EQ(encodeCoastCache(stampOf(c.text, 5), made), encodeCoastCache(stampOf(c.text, 5), contentOf(*coast)));
        // A cache made for other input is replaced silently, so without an expected text the log
        // must hold no warning at all. Only damage is reported, once.
        EXPECT_EQ(c.warning != nullptr ? 1 : 0, log.count(c.warning != nullptr ? c.warning : "WARNING"));
        // Made again, it is cached for the next load.
        EXPECT_EQ(encodeCoastCache(stampOf(c.text, 5), made), readCache("isle.coast"));
    }
}

TEST(CoastCacheFormat, everyCutOfAValidCacheIsRefusedWithoutReadingPastItsEnd)
{
    CoastCacheContent content;
    content.strip.resize(12);
    content.strip[11].v = 9.0f;
    content.seaward = {{1, 2, 3}, {4, 5, 6}};
    content.shore = {{7, 8, 9}, {1, 1, 1}};
    content.directions = {{0, 0, 1}, {1, 0, 0}};
    const CoastCacheStamp stamp{99, 0x0123456789abcdefull};
    const std::string valid = encodeCoastCache(stamp, content);
    // Key, vertex count, 12 vertices of 24 bytes, point count, 2 points with three vectors of 12
    // bytes each, and 16 closing bytes: 388 in all, so the loop tries 388 cuts.
    ASSERT_EQ(4u + 4u + 12u * 24u + 4u + 2u * 36u + 16u, valid.size());
    // Each cut in a buffer of exactly its size: AddressSanitizer sees any read beyond.
    for (std::size_t size = 0; size < valid.size(); ++size)
    {
        const std::vector<std::uint8_t> bytes(valid.begin(), valid.begin() + std::ptrdiff_t(size));
        CoastCacheContent out;
        const CoastCacheRead read = decodeCoastCache(bytes.data(), bytes.size(), stamp, out);
        EXPECT_EQ(CoastCacheRead::BROKEN, read) << size;
        // A refused cache must not leave part of a strip behind in the output.
        EXPECT_TRUE(out.strip.empty());
    }
    const std::vector<std::uint8_t> whole(valid.begin(), valid.end());
    CoastCacheContent out;
    ASSERT_EQ(CoastCacheRead::LOADED, decodeCoastCache(whole.data(), whole.size(), stamp, out));
    EXPECT_EQ(valid, encodeCoastCache(stamp, out));
    // An intact cache under another key is told apart from a broken one.
    EXPECT_EQ(CoastCacheRead::OTHER_KEY, decodeCoastCache(whole.data(), whole.size(), {98, stamp.input}, out));
}

TEST_F(CWaterCoastFileTest, anUnwritableCacheIsLoggedAndTheGeneratedCoastIsUsed)
{
    std::filesystem::create_directories(scratch());
    { std::ofstream(scratch() / "afile") << "x"; }
    // afile is a plain file, so no file can be opened below it, whatever rights the test runs
    // with. The failure may cost only the cache, not the coast.
    host.setString("TLevel.PathToLandscapeCache", (scratch() / "afile").string() + "/");
    ASSERT_TRUE(freshLoad(TWO_POINTS));
    EXPECT_EQ(6u, coast->getStripVertices().size());
    EXPECT_EQ(1, log.count("ERROR: In function CWaterCoastManager::saveCoastLineToCache: Cannot open water coast "
                           "cache file " + (scratch() / "afile").string() + "/isle.coast"));
}
