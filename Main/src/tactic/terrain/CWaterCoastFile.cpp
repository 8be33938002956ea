// The coast manager's hand-drawn coast: the coast file, the strips and wave
// points made from its polylines, and their binary cache.

#include "CWaterCoastManager.h"

#include "CoastFileFormat.h"
#include "ConfigValues.h"
#include "Log.h"
#include "MappedFile.h"
#include "TLSimpleRenderable.h"
#include "TLTerrainHost.h"
#include "TLTerrainPiece.h"
#include "OgreExt/ResourceLookup.h"

#include <OgreException.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
// Stripped from a coast file's name before the lookup: "res:\" is five characters, and the rest
// names both the resource and its cache file.
const std::string RESOURCE_PREFIX = "res:\\";
// Lift of strip corners above dry ground, and the fixed height of corners over water and of all
// wave points.
const float SNAP_HEIGHT = 0.2f;
// Rays go straight down from here, so ground higher than this is not found.
const float RAY_START = 10000.0f;
// Number of places tried on each side of a point when looking for the water line.
const int WATER_LINE_STEPS = 39;
const float FILL_IN_SPACING = 10.0f;
// A longer segment is taken as a gap in the coast and gets no strip.
const float LONGEST_SEGMENT = 250.0f;
// Distance from the water line to either edge, which makes the strip 20 units wide.
const float STRIP_HALF_WIDTH = 10.0f;
// A strip whose every corner stands this high lies on land.
const float LAND_HEIGHT = 0.21f;
// The strip's texture repeats every this many units along the shore.
const float TEXTURE_LENGTH = 128.0f;
// Each point costs about 170 rays when generated: a coast file that would make
// more points (far-apart points fill in every 10 units) is refused, not
// worked on for hours.
const double MOST_POINTS = 1000000.0;

Ogre::Vector3 horizontal(Ogre::Vector3 v)
{
    v.y = 0.0f;
    return v;
}

// Quarter turn about the vertical axis that keeps the height: (1, 0, 0) becomes (0, 0, 1). It
// turns a segment's direction into the direction across the strip.
Ogre::Vector3 turnedLeft(const Ogre::Vector3& v)
{
    return Ogre::Vector3(-v.z, v.y, v.x);
}

// Horizontal distance of p from the line through a and b; 0 when a and b coincide.
float distanceFromLine(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    // Heights play no part. The cross product below is divided by the base length: with a = (0,
    // 0), b = (10, 0) and p = (5, 2) in x and z, it is 20 / 10 = 2.
    const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (a.z - b.z) * (a.z - b.z));
    if (length == 0.0f)
        return 0.0f;
    return std::fabs(a.x * b.z - a.z * b.x + p.x * (a.z - b.z) + p.z * (b.x - a.x)) / length;
}

// Drops points that add nothing to the shape: one nearly on its neighbours'
// line, or on top of the point before it.  The polyline's ends always stay:
// a skip that lands just short of the end would otherwise cut the coast off
// before its last point.
std::vector<Ogre::Vector3> simplified(const std::vector<Ogre::Vector3>& points)
{
    // Needs at least one point; addCoastPolyline has already turned away lists of fewer than two.
    std::vector<Ogre::Vector3> result{points.front()};
    const std::size_t k = points.size();
    std::size_t i = 1;
    while (i + 1 < k)
    {
        // This is always the point kept last, since the index moves past a skipped point and its
        // successor together.
        const Ogre::Vector3& a = points[i - 1];
        const Ogre::Vector3& p = points[i];
        const Ogre::Vector3& b = points[i + 1];
        const bool skipped = a.distance(p) < 0.1f || distanceFromLine(p, a, b) < 0.3f;
        // A skipped point is replaced by its successor, which is kept without a test of its own.
        // Four points on one line give the first, third and fourth.
        result.push_back(skipped ? b : p);
        i += skipped ? 2 : 1;
    }
    // Past the end only when the last step appended the last point itself.
    if (i < k)
        result.push_back(points.back());
    return result;
}

// True for a cache read whole for this input; any other is logged as its
// kind deserves and made again from the coast file.
bool isUsableCache(CoastCacheRead read, const std::string& path)
{
    static const char* const FUNCTION = "CWaterCoastManager::loadCoastLineFromCache";
    switch (read)
    {
    case CoastCacheRead::LOADED:
        return true;
    // A cache under another key is simply out of date, so it is passed over without a log line.
    case CoastCacheRead::OTHER_KEY:
        return false;
    case CoastCacheRead::BROKEN:
        logWarning(FUNCTION, "Water coast cache file " + path + " is shorter or longer than its counts announce; "
                             "the coast is made again from its coast file.");
        return false;
    case CoastCacheRead::DAMAGED:
        logWarning(FUNCTION, "Water coast cache file " + path + " does not match its check sum; the coast is made "
                             "again from its coast file.");
        return false;
    case CoastCacheRead::OTHER_INPUT:
        // A coast file edited under its old key, or its map laid elsewhere.
        logInfo(FUNCTION, "Water coast cache file " + path + " was made from another coast file, height map or "
                          "place; the coast is made again from its coast file.");
        return false;
    }
    return false;
}
}

// Gives no value where the ray meets no terrain, so callers can tell a place off the map from
// ground at height 0. The height of the point passed in is ignored.
std::optional<float> CWaterCoastManager::groundUnder(const Ogre::Vector3& point) const
{
    const Ogre::Ray ray(Ogre::Vector3(point.x, RAY_START, point.z), Ogre::Vector3::NEGATIVE_UNIT_Y);
    const TLRayHit hit = mPiece->rayIntersect(ray, false);
    if (!hit.first)
        return std::nullopt;
    return ray.getPoint(hit.second).y;
}

void CWaterCoastManager::snapToTerrain(Ogre::Vector3& point)
{
    const std::optional<float> ground = groundUnder(point);
    // Ground at 3 gives 3.2; ground at -4, or no ground at all, gives 0.2. Corners over water thus
    // stay just under LAND_HEIGHT, which is how addCoastPolyline recognises them.
    point.y = ground && *ground > 0.0f ? *ground + SNAP_HEIGHT : SNAP_HEIGHT;
}

// Moves the point along the direction to the nearest change between wet and dry ground, searching
// both ways at once. The point stays where it is when there is no ground under it or no change
// within 39 steps.
void CWaterCoastManager::findWaterLine(Ogre::Vector3& point, const Ogre::Vector3& direction)
{
    const std::optional<float> here = groundUnder(point);
    if (!here)
        return;
    const bool wet = *here <= 0.0f;
    for (int k = 1; k <= WATER_LINE_STEPS; ++k)
        for (const float sign : {1.0f, -1.0f})
        {
            // Steps are as long as the direction vector, so a unit vector makes them one unit
            // each. At equal distance the positive side wins, and places without ground are passed
            // over.
            const std::optional<float> there = groundUnder(point + sign * float(k) * direction);
            if (there && (*there <= 0.0f) != wet)
            {
                // Settles half a step before the place that differed: a change found at step 7
                // moves the point by 6.5.
                point += sign * (float(k) - 0.5f) * direction;
                return;
            }
        }
}

// Turns a polyline into six vertices per segment, appended to the strip, and one entry each in
// mSeaward, mShore and mDirections. The three lists must grow together, as the same index in each
// belongs to the same segment.
void CWaterCoastManager::addCoastPolyline(const std::vector<Ogre::Vector3>& points, std::vector<CoastVertex>& strip)
{
    // One point makes no segment.
    if (points.size() < 2)
        return;
    const std::vector<Ogre::Vector3> line = simplified(points);
    const float waveLength = tuning(mHost).length;
    float along = 0.0f;
    // Tells whether the segment before this one left a quad whose end edge can be shared.
    bool previousEmitted = false;
    Ogre::Vector3 previousCross = Ogre::Vector3::ZERO;
    for (std::size_t j = 0; j + 1 < line.size(); ++j)
    {
        // Copies, because findWaterLine moves them; the next segment must start from the unmoved
        // points of the line.
        Ogre::Vector3 l = line[j];
        Ogre::Vector3 m = line[j + 1];
        const float length = l.distance(m);
        if (length > LONGEST_SEGMENT)
        {
            // The texture position still advances over the gap, and the next segment takes its own
            // cross direction as there is no edge to join.
            along += length;
            previousEmitted = false;
            continue;
        }
        // The last segment looks ahead to the second point, which continues a polyline that ends
        // where it began. For a line of two points this is m itself, and the zero direction leaves
        // u equal to t.
        const Ogre::Vector3& o = j + 2 < line.size() ? line[j + 2] : line[1];
        const Ogre::Vector3 t = j > 0 && previousEmitted ? previousCross : turnedLeft((m - l).normalisedCopy());
        // The end edge points midway between the cross directions of this segment and the next.
        // The next segment reuses it as its t and starts its search from the same point, so both
        // find the same water line and the quads meet without a crack.
        const Ogre::Vector3 u = (t + turnedLeft((o - m).normalisedCopy())).normalisedCopy();
        findWaterLine(l, t);
        findWaterLine(m, u);
        // With 64 units behind it, a segment of 32 units runs from 0.5 to 0.75.
        const float v0 = along / TEXTURE_LENGTH;
        const float v1 = (along + length) / TEXTURE_LENGTH;
        // Two triangles that share the diagonal from l's minus side to m's plus side. The first
        // texture coordinate is 0 on the plus side and 1 on the minus side.
        CoastVertex quad[6] = {
            makeCoastVertex(l + STRIP_HALF_WIDTH * t, 0.0f, v0), makeCoastVertex(m + STRIP_HALF_WIDTH * u, 0.0f, v1),
            makeCoastVertex(l - STRIP_HALF_WIDTH * t, 1.0f, v0), makeCoastVertex(l - STRIP_HALF_WIDTH * t, 1.0f, v0),
            makeCoastVertex(m + STRIP_HALF_WIDTH * u, 0.0f, v1), makeCoastVertex(m - STRIP_HALF_WIDTH * u, 1.0f, v1)};
        // A single corner at or below LAND_HEIGHT is enough to keep the quad.
        bool onLand = true;
        for (CoastVertex& vertex : quad)
        {
            Ogre::Vector3 position = coastVertexPosition(vertex);
            snapToTerrain(position);
            vertex.y = position.y;
            onLand = onLand && vertex.y > LAND_HEIGHT;
        }
        along += length;
        previousEmitted = !onLand;
        if (onLand)
            continue;
        strip.insert(strip.end(), quad, quad + 6);
        previousCross = u;
        // Points back along the shore, from m to l, after both have moved to the water line.
        mDirections.push_back(horizontal(l - m).normalisedCopy());
        // Corners 0 and 2 are the two edges of the strip at l. The lower one lies on the sea side,
        // so their snapped heights are compared before being levelled.
        Ogre::Vector3 e = coastVertexPosition(quad[0]);
        Ogre::Vector3 f = coastVertexPosition(quad[2]);
        const bool seaOnTheLeft = e.y < f.y;
        e.y = SNAP_HEIGHT;
        f.y = SNAP_HEIGHT;
        if (seaOnTheLeft)
        {
            // Here the shore point is the water line itself and the seaward point lies one wave
            // length out. In the other branch the strip's edge is the seaward point and the shore
            // point is measured from it; the pair is one wave length apart either way.
            Ogre::Vector3 seaward = l + waveLength * horizontal(e - l).normalisedCopy();
            seaward.y = SNAP_HEIGHT;
            mSeaward.push_back(seaward);
            mShore.emplace_back(l.x, SNAP_HEIGHT, l.z);
        }
        else
        {
            Ogre::Vector3 shore = f + waveLength * horizontal(l - f).normalisedCopy();
            shore.y = SNAP_HEIGHT;
            mSeaward.push_back(f);
            mShore.push_back(shore);
        }
    }
}

std::string CWaterCoastManager::cachePath(const std::string& fileName) const
{
    const std::string folder =
        mHost != nullptr ? getStringValue(mHost->getConfigValue("TLevel.PathToLandscapeCache"), "") : "";
    // Joined without a separator, so the configured folder has to end in one. With no host the
    // name is used as it stands.
    return folder + fileName;
}

// Digests everything the generated coast depends on, each call continuing from the result before
// it. Comparing this stamp lets a cache be refused although the coast file's key is unchanged.
CoastCacheStamp CWaterCoastManager::cacheStamp(const std::string& text, std::uint32_t key) const
{
    // Raised whenever what a cache holds is made differently.
    const std::uint32_t makingVersion = 2;
    // The constants at the top, such as the strip width, are not digested themselves, so a change
    // to them has to raise this number or old caches would still match.
    std::uint64_t digest = coastDigest(&makingVersion, sizeof makingVersion);
    digest = coastDigest(text.data(), text.size(), digest);
    Ogre::Matrix4 world;
    mPiece->getWorldTransform(&world);
    digest = coastDigest(world[0], 16 * sizeof(float), digest);
    digest = coastDigest(&mPiece->waterLevel, sizeof(float), digest);
    const float waveLength = tuning(mHost).length;
    digest = coastDigest(&waveLength, sizeof waveLength, digest);
    if (const ROAMHeightMap* grid = mPiece->heightMap.get())
    {
        digest = coastDigest(&grid->size, sizeof grid->size, digest);
        // Goes row by row because the stride may be longer than the size; only the values inside
        // the grid count.
        for (int z = 0; z < grid->size; ++z)
            digest = coastDigest(&grid->heights[std::size_t(z) * std::size_t(grid->stride())],
                                 std::size_t(grid->size) * sizeof(float), digest);
    }
    return {key, digest};
}

// Replaces the strip but appends to the three wave lists, so the caller clears those first.
// Nothing is changed in them unless the cache is accepted.
bool CWaterCoastManager::loadCoastLineFromCache(const std::string& fileName, const CoastCacheStamp& stamp,
                                                std::vector<CoastVertex>& strip)
{
    strip.clear();
    const std::string path = cachePath(fileName);
    MappedFile file;
    CoastCacheContent content;
    // Stays at this value when the file opens but gives no view, or when it is empty, so both
    // cases are reported as a broken cache.
    CoastCacheRead read = CoastCacheRead::BROKEN;
    if (file.open(path, MappedFile::MF_READ))
    {
        const std::uint8_t* bytes = file.mapView(0);
        // Decoding has to finish before close() takes the mapping away.
        if (bytes != nullptr)
            read = decodeCoastCache(bytes, file.size(), stamp, content);
        file.close();
    }
    else
    {
        // An empty file cannot be mapped; it is a cache cut short, not a missing one.
        std::error_code error;
        // A missing file sets the error and is the normal first run, so it returns without a log
        // line.
        if (std::filesystem::file_size(path, error) != 0 || error)
            return false;
    }
    if (!isUsableCache(read, path))
        return false;
    strip = std::move(content.strip);
    mSeaward.insert(mSeaward.end(), content.seaward.begin(), content.seaward.end());
    mShore.insert(mShore.end(), content.shore.begin(), content.shore.end());
    mDirections.insert(mDirections.end(), content.directions.begin(), content.directions.end());
    return true;
}

bool CWaterCoastManager::saveCoastLineToCache(const std::string& fileName, const CoastCacheStamp& stamp,
                                              const std::vector<CoastVertex>& strip)
{
    const std::string path = cachePath(fileName);
    // A folder that cannot be created needs no report of its own, since opening the file then
    // fails and is logged.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        logError("CWaterCoastManager::saveCoastLineToCache", "Cannot open water coast cache file " + path);
        return false;
    }
    // Takes the wave lists from the members as they stand, so they must hold this coast's points
    // and nothing else.
    CoastCacheContent content{strip, mSeaward, mShore, mDirections};
    const std::string bytes = encodeCoastCache(stamp, content);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so the check comes after it; a full disk may show
    // only here.
    out.close();
    if (!out)
    {
        logError("CWaterCoastManager::saveCoastLineToCache", "Cannot write water coast cache file " + path);
        return false;
    }
    return true;
}

void CWaterCoastManager::clearCoast()
{
    mPolylines.clear();
    destroyCoastLine();
    mSeaward.clear();
    mShore.clear();
    mDirections.clear();
    mStrip.clear();
}

// Scales the file's points to the height grid, places them in the world, fills long steps and
// hands each polyline on. On false, part of the coast may already be in the members; the caller
// clears it.
bool CWaterCoastManager::generateFromFile(const std::string& name, const CoastFileText& file)
{
    Ogre::Matrix4 world;
    mPiece->getWorldTransform(&world);
    // A grid of size 512 and a file scale of 1024 halve every coordinate.
    const float toMap = float(mPiece->heightMap->size) / file.scale;
    double made = 0.0;
    for (const CoastFilePolyline& read : file.polylines)
    {
        // A repeated name goes on with the polyline of that name.
        std::vector<Ogre::Vector3>& line = mPolylines[read.name];
        line.reserve(line.size() + 2 * read.points.size());
        for (std::size_t i = 0; i < read.points.size(); ++i)
        {
            const Ogre::Vector3 point =
                world * Ogre::Vector3(read.points[i].x * toMap, mPiece->waterLevel, read.points[i].y * toMap);
            const Ogre::Vector3 step = i > 0 ? point - line.back() : Ogre::Vector3::ZERO;
            // A step of 35 units gives floor(3.5 - 1) = 2 extra points, about 11.7 apart. Steps
            // under 20 give none, and the first point of a polyline has nothing to fill from.
            const double fills = i > 0 ? std::floor(double(step.length()) / FILL_IN_SPACING - 1.0) : 0.0;
            // Counts over all polylines together, and before any point of this step is stored.
            made += 1.0 + std::max(0.0, fills);
            // The comparison is negated so that a count that is not a number is refused too. It
            // must come before the loop below, where a huge count would not fit an int.
            if (!std::isfinite(point.x) || !std::isfinite(point.z) || !(made <= MOST_POINTS))
            {
                logError("CWaterCoastManager::createCoastLineFromFile",
                         "Coast file " + name + " makes more coast points than " + std::to_string(int(MOST_POINTS)) +
                             " or points beyond any map; the coast of the height grid stays.");
                return false;
            }
            const Ogre::Vector3 previous = i > 0 ? line.back() : point;
            for (int k = 1; k <= int(fills); ++k)
            {
                const Ogre::Vector3 fill = previous + step * (float(k) / float(fills + 1.0));
                // The spacing is at least 10 by construction, so this test matters only when
                // rounding brings a point slightly closer.
                if (fill.distance(point) >= FILL_IN_SPACING)
                    line.push_back(fill);
            }
            line.push_back(point);
        }
        addCoastPolyline(line, mStrip);
    }
    return true;
}

// Replaces the current coast with the one drawn in the file, from its cache when that matches and
// generated otherwise. Returns false when the file is missing, unreadable, empty or unusable.
bool CWaterCoastManager::createCoastLineFromFile(const std::string& name, bool cached)
{
    static const char* const FUNCTION = "CWaterCoastManager::createCoastLineFromFile";
    const std::string resource =
        name.compare(0, RESOURCE_PREFIX.size(), RESOURCE_PREFIX) == 0 ? name.substr(RESOURCE_PREFIX.size()) : name;
    const Ogre::DataStreamPtr stream = OgreExt::findCommonResourceData(resource);
    if (!stream || !mPiece->heightMap)
        return false;
    // The rays below need the whole piece built; a map without a coast file
    // keeps the first updates that attach every patch.
    Ogre::Camera* camera = cameraOr(nullptr);
    // Comes before the stamp and the rays, and only once a coast file is known to exist.
    mPiece->update(camera, true);
    std::string text;
    try
    {
        text = stream->getAsString();
    }
    catch (const Ogre::Exception&)
    {
        logError(FUNCTION, "Failed to open file " + name);
        return false;
    }
    CoastFileText file;
    std::string error;
    // A failure is not acted on at once: blank text gets its own message while the old coast is
    // still untouched, and other errors are reported when the coast has to be generated.
    const bool parsed = parseCoastFile(text, file, error);
    if (!parsed && text.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
    {
        logError(FUNCTION, "Coast file " + name + " is empty; the coast of the height grid stays.");
        return false;
    }
    // What the scan found stays when the file turns out unusable.
    const std::vector<Ogre::Vector3> seaward(mSeaward), shore(mShore), directions(mDirections);
    clearCoast();
    // Without caching the stamp is never compared or saved, so the cost of digesting the whole
    // height grid is spared.
    const CoastCacheStamp stamp = cached ? cacheStamp(text, file.key) : CoastCacheStamp{file.key, 0};
    if (!cached || !loadCoastLineFromCache(resource, stamp, mStrip))
    {
        if (!parsed)
            logError(FUNCTION, "Coast file " + name + " is malformed: " + error + "; the coast of the height grid stays.");
        if (!parsed || !generateFromFile(name, file))
        {
            // Removes what a generation that stopped midway had added, before the earlier wave
            // lists return.
            clearCoast();
            mSeaward = seaward;
            mShore = shore;
            mDirections = directions;
            return false;
        }
        // The result is not needed: a failed save is logged there, and the coast is built from the
        // strip in memory all the same.
        if (cached)
            saveCoastLineToCache(resource, stamp, mStrip);
    }
    // Loaded and generated strips meet here, so both are built the same way.
    buildCoastLine(camera);
    return true;
}
