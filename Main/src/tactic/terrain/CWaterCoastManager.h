#pragma once

#include "CoastVertex.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CoastWave;
class TLSimpleRenderable;
class TLTerrainHost;
class TLTerrainPiece;
struct CoastCacheStamp;
struct CoastFileText;

namespace Ogre
{
class Camera;
class SceneNode;
class VertexData;
}

// The coast of one terrain piece: the light strip along the shore (the coast
// line) and the short waves that roll onto the beach.  The coast comes from a
// scan of the piece's height grid, which gives wave points only, or from the
// map's hand-drawn coast file, which gives the strips too and is kept in a
// binary cache (CWaterCoastFile.cpp).  Owned by the piece's terrain entry;
// nothing here reaches the battle's logic, so every random number is the
// non-networked stream's.  Main thread only.
class CWaterCoastManager
{
public:
    // The coast line hangs on the root of `fallbackNode`'s scene; the waves on
    // the host's unit root, or on `fallbackNode` when the host has none.
    // `piece`, `host` and `fallbackNode` are not owned; `host` may be null.
    CWaterCoastManager(TLTerrainPiece* piece, const TLTerrainHost* host, Ogre::SceneNode* fallbackNode, bool enabled);
    ~CWaterCoastManager();
    CWaterCoastManager(const CWaterCoastManager&) = delete;
    CWaterCoastManager& operator=(const CWaterCoastManager&) = delete;

    // Replaces the coast points with the cells of the height grid that cross
    // the water level; nothing while disabled.
    void createCoastLineFromHeightMap();
    // `name` is "res:\" + the coast file's resource name.  True when the coast
    // came from that file (through its cache or generated); false, with the
    // coast as it was, when there is no such file or it cannot be read.
    // Without `cached` the cache is neither read nor written.
    bool createCoastLineFromFile(const std::string& name, bool cached = true);
    // Once per frame; a null camera means the host's main camera.
    void update(Ogre::Camera* camera);
    // Off removes the coast line and every wave; on lets the next rebuild
    // (after the camera moved) bring the line back.
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    void ClearMemory();
    // Horizontal distance to the nearest seaward point; 1,000,000 without points.
    float getDistanceToCoast(const Ogre::Vector3& point) const;
    void buildCoastLine(Ogre::Camera* camera);
    Ogre::SceneNode* getWaveNode();

    // The cache counts only when it was made from this very input and is
    // whole; any other is left for the coast file to make again.
    bool loadCoastLineFromCache(const std::string& fileName, const CoastCacheStamp& stamp,
                                std::vector<CoastVertex>& strip);
    bool saveCoastLineToCache(const std::string& fileName, const CoastCacheStamp& stamp,
                              const std::vector<CoastVertex>& strip);
    // What a cache of the coast file `text` (of key `key`) must have been made
    // from on this piece: the text, the height grid, the piece's place and
    // water level, and the wave length the coast points are laid with.
    CoastCacheStamp cacheStamp(const std::string& text, std::uint32_t key) const;
    // Appends six strip vertices and one coast point for every segment of the
    // polyline (world points) that lies at the water.
    void addCoastPolyline(const std::vector<Ogre::Vector3>& points, std::vector<CoastVertex>& strip);
    // y becomes the ground under the point + 0.2, or 0.2 over water.
    void snapToTerrain(Ogre::Vector3& point);
    // Moves the point along ±direction to where ground and water meet, up to
    // 39 steps either way.
    void findWaterLine(Ogre::Vector3& point, const Ogre::Vector3& direction);
    void spawnWave(const Ogre::Vector3& shore, const Ogre::Vector3& seaward, const Ogre::Vector3& direction);

    // The tuning values of "TLevel" are read once per run; the next use after
    // this reads them again (a test that changes them).
    static void reloadTuning();

    const std::vector<Ogre::Vector3>& getSeawardPoints() const { return mSeaward; }
    const std::vector<Ogre::Vector3>& getShorePoints() const { return mShore; }
    const std::vector<Ogre::Vector3>& getDirections() const { return mDirections; }
    const std::vector<Ogre::Vector3>& getVisibleSeawardPoints() const { return mVisibleSeaward; }
    const std::vector<CoastVertex>& getStripVertices() const { return mStrip; }
    const std::vector<CoastVertex>& getVisibleStripVertices() const { return mVisibleStrip; }
    const std::map<std::string, std::vector<Ogre::Vector3>>& getPolylines() const { return mPolylines; }
    const std::list<std::unique_ptr<CoastWave>>& getWaves() const { return mWaves; }
    TLSimpleRenderable* getCoastLineRenderable() const { return mCoastLine.get(); }
    // Random draws for waves so far: the per-frame cost follows it.
    std::uint64_t getWaveTries() const { return mWaveTries; }

private:
    struct Tuning
    {
        float minWidth;
        float changeWidth;
        float length;
        float probability;
    };
    static const Tuning& tuning(const TLTerrainHost* host);

    Ogre::Camera* cameraOr(Ogre::Camera* camera) const;
    // The ground height under (x, z) by a ray straight down, if the piece has ground there.
    std::optional<float> groundUnder(const Ogre::Vector3& point) const;
    float terrainHeight(float x, float z) const;
    void scanCell(int i, int j, const Ogre::Matrix4& world, float waterHeight);
    void collectVisiblePoints(const Ogre::Vector3& eye);
    void tryWaves(Ogre::Camera* camera);
    void updateWaves();
    void destroyCoastLine();
    void clearCoast();
    bool generateFromFile(const std::string& name, const CoastFileText& file);
    std::string cachePath(const std::string& fileName) const;

    std::list<std::unique_ptr<CoastWave>> mWaves;
    std::vector<Ogre::Vector3> mSeaward;
    std::vector<Ogre::Vector3> mShore;
    std::vector<Ogre::Vector3> mDirections;
    std::vector<Ogre::Vector3> mVisibleSeaward;
    std::vector<Ogre::Vector3> mVisibleShore;
    std::vector<Ogre::Vector3> mVisibleDirections;
    TLTerrainPiece* mPiece;
    const TLTerrainHost* mHost;
    Ogre::SceneNode* mFallbackNode;
    std::vector<CoastVertex> mStrip;
    std::vector<CoastVertex> mVisibleStrip;
    bool mEnabled;
    std::map<std::string, std::vector<Ogre::Vector3>> mPolylines;
    std::unique_ptr<Ogre::VertexData> mLineVertexData;
    std::unique_ptr<TLSimpleRenderable> mCoastLine;
    Ogre::SceneNode* mWaveNode = nullptr;
    // The camera position of the last rebuild; zero until the first.  Each
    // manager keeps its own, so a second piece or a new battle rebuilds too.
    Ogre::Vector3 mLastBuild = Ogre::Vector3::ZERO;
    std::uint64_t mWaveTries = 0;
    bool mMissingLineMaterialLogged = false;
};
