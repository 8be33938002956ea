#pragma once

#include "CWaterCoastManager.h"
#include "SharedRef.h"
#include "TLTerrainPiece.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TLTerrainHost;
struct HeightMapHeader;

namespace Ogre
{
class SceneNode;
}

// One piece of the battle's ground with what belongs to it: its coast, when
// made with one.  Held only through SharedRef; the last reference deletes the
// coast, which still uses the piece, and then the piece.
class TLTerrainEntry
{
public:
    explicit TLTerrainEntry(TLTerrainPiece* piece, CWaterCoastManager* coast = nullptr) : piece(piece), coast(coast)
    {
    }
    ~TLTerrainEntry()
    {
        delete coast;
        delete piece;
    }
    TLTerrainEntry(const TLTerrainEntry&) = delete;
    TLTerrainEntry& operator=(const TLTerrainEntry&) = delete;

    TLTerrainPiece* piece;
    CWaterCoastManager* coast;
};

// The ground of the current battle: the terrain pieces that the mission
// scripts create, in creation order, and the answers everybody asks of them
// (height under a point, first hit of a ray, whether a sphere touches land).
// One per battle, made and destroyed by the tactical level, reached through
// `theTLTerrainManager`; main thread only.
class TLTerrainManager
{
public:
    // Piece nodes are made under `parentNode`; `host` lends the camera and
    // the configuration (not owned; either may be null).
    TLTerrainManager(Ogre::SceneNode* parentNode, const TLTerrainHost* host);
    // Tells the host, then deletes every piece and destroys the nodes made for them.
    ~TLTerrainManager();
    TLTerrainManager(const TLTerrainManager&) = delete;
    TLTerrainManager& operator=(const TLTerrainManager&) = delete;

    // A height-map piece.  Does nothing when "TLevel.HaveLandscape" is false;
    // a refused heightmap or scale is logged and creates nothing.  Engine
    // exceptions of a missing or unreadable image, a heightmap that is not
    // 8-bit grayscale or a missing material pass through.  With
    // `scaleIsSize` the scale's x and z are the map's size in world units and
    // its y the height of sample value 255.  `pathMapSize` is the side of the
    // AI path grid laid over the pieces, handed to the host with the new piece.
    void createTerrainFromHeightMap(const std::string& name, const std::string& heightMapName,
                                    const std::string& materialName, int pathMapSize,
                                    const Ogre::Vector3& position, const Ogre::Vector3& scale, bool scaleIsSize);

    // A mesh piece from two XML mesh resources, the land and the ground under
    // the sea, scaled as read; `heightMapSize` is the side of the heightmap
    // derived from its triangles.  Refuses a piece without a name, one whose
    // name is taken or one with an unusable scale (logged, nothing made); the
    // piece's exception for an unreadable mesh passes through.
    void createTerrainFromMesh(const std::string& name, const std::string& surfaceMeshName,
                               const std::string& underwaterMeshName, int pathMapSize, int heightMapSize,
                               const Ogre::Vector3& scale);

    // The highest ground under (x, z) over every piece; -1000 where none.
    float getHeight(float x, float z) const;
    // The nearest hit over every piece, or with firstOnly the first piece's
    // hit in creation order; a miss is (false, 6,600,000).
    TLRayHit rayIntersect(const Ogre::Ray& ray, bool firstOnly) const;
    // The same for one machine's screen, through the pieces' view answers.
    TLRayHit rayIntersectForView(const Ogre::Ray& ray, bool firstOnly) const;
    bool intersects(const Ogre::Sphere& sphere) const;
    // The first piece of that exact name, or null.
    TLTerrainPiece* findPiece(const std::string& name) const;
    // Once per rendered frame: every piece, then its coast.
    void update();
    // Switches every piece's coast, and those of pieces made later.
    void showCoast(bool show);
    bool isCoastShown() const { return mShowCoast; }

    const std::vector<SharedRef<TLTerrainEntry>>& getEntries() const { return mEntries; }

private:
    TLRayHit nearestHit(const std::function<TLRayHit(TLTerrainPiece&)>& ask, bool firstOnly) const;
    // False, logged under `function`, when a piece of that name cannot hang
    // under the terrain's node as `nodeName`.
    bool acceptPiece(const char* function, const std::string& name, const std::string& nodeName) const;
    // Files the piece with its coast, scanned from its heightmap.
    CWaterCoastManager* addPiece(TLTerrainPiece* piece);
    // Whether the piece's coast may be read from and written to the coast
    // file's cache: only at the place where this battle first laid it.
    bool mayUseCoastCache(const std::string& coastFile, const TLTerrainPiece& piece);
    // Logs the refusal of any other than the four square sizes.
    static bool acceptHeightMapSize(const std::string& heightMapName, Ogre::uint32 width, Ogre::uint32 height);
    // Before the codec decodes the file: false (with an error) for a format
    // the terrain does not read or a size it refuses; throws the engine
    // exception 4 for a colour file or a depth other than 8 bits.
    static bool acceptHeightMapHeader(const std::string& heightMapName, const HeightMapHeader& header);

    std::vector<SharedRef<TLTerrainEntry>> mEntries;
    std::vector<std::string> mNodeNames;
    std::map<std::string, Ogre::Matrix4> mCoastCachePlaces;
    Ogre::SceneNode* mParentNode;
    const TLTerrainHost* mHost;
    bool mShowCoast = true;
};

extern TLTerrainManager* theTLTerrainManager;
