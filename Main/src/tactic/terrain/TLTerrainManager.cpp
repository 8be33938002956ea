/*
 * Builds the battle's ground from heightmaps or meshes and answers height, ray and sphere
 * questions by asking the pieces in turn. Both ways of creating a piece check their arguments
 * before touching the scene, then hand the piece to addPiece, which files it with a coast and
 * scans that coast from the heightmap. The host hears of a piece last, once it is filed and
 * placed. Queries and the per-frame update walk the same list in creation order, so that order
 * settles ties and first-only answers.
 */
#include "TLTerrainManager.h"

#include "HeightMapHeader.h"
#include "Log.h"
#include "MemoryStats.h"
#include "ROAMMesh.h"
#include "TLTerrainHost.h"
#include "TLTerrainMesh.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Exception.h"

#include <OgreImage.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreString.h>
#include <OgreStringVector.h>

#include <string>


TLTerrainManager* theTLTerrainManager = nullptr;

namespace
{
// Also the starting value in getHeight, so ground at or below -1000 is reported as no ground.
const float NO_GROUND = -1000.0f;
// A hit has to be nearer than this to replace the initial miss in nearestHit.
const float NO_HIT_DISTANCE = 6600000.0f;
// Render queue group of ground that reaches below the sea level.
const Ogre::uint8 TERRAIN_QUEUE = 10;

bool isHeightMapSize(Ogre::uint32 size)
{
    return size == 256 || size == 512 || size == 1024 || size == 2048;
}

HeightMapHeader readHeightMapFileHeader(const std::string& heightMapName)
{
    const Ogre::DataStreamPtr stream = Ogre::ResourceGroupManager::getSingleton().openResource(
        heightMapName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    unsigned char bytes[HeightMapHeader::BYTES_NEEDED] = {};
    // The count actually read goes to the parser along with the bytes, so it can tell a short file
    // from one that really holds zeros.
    const std::size_t size = stream ? stream->read(bytes, sizeof bytes) : 0;
    return HeightMapHeader::read(bytes, size, heightMapName);
}

// The map's hand-drawn coast is named like its heightmap with the last
// extension "coast" (maps/isle.png: maps/isle.coast); a name without a dot has none.
std::string coastFileName(const std::string& heightMapName)
{
    // maps/isle.v2.png splits into "maps/isle", "v2" and "png"; all but the last are joined again,
    // and the result is maps/isle.v2.coast.
    const Ogre::StringVector parts = Ogre::StringUtil::split(heightMapName, ".");
    if (parts.size() < 2)
        return std::string();
    std::string name;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        name += parts[i] + ".";
    return name + "coast";
}

// A missing key, or one that is not a boolean, leaves the landscape on.
bool landscapeEnabled(const TLTerrainHost* host)
{
    if (host == nullptr)
        return true;
    const AttributeRef value = host->getConfigValue("TLevel.HaveLandscape");
    if (!value || value->typeCode() != ATTR_BOOLEAN)
        return true;
    return static_cast<const BooleanAttribute*>(value.get())->readValue();
}
}

TLTerrainManager::TLTerrainManager(Ogre::SceneNode* parentNode, const TLTerrainHost* host)
    : mParentNode(parentNode), mHost(host)
{
    theTLTerrainManager = this;
}

TLTerrainManager::~TLTerrainManager()
{
    // The host is told first because it may still hold the piece pointers it got from
    // onTerrainPieceAdded, and the next step gives up the entries that own them.
    if (mHost != nullptr)
        mHost->onTerrainDestroyed();
    // Height-map pieces are attached to the nodes destroyed below, so they go before them. Mesh
    // pieces remove their own nodes, which is why mNodeNames lists none of those.
    mEntries.clear();
    mEntries.shrink_to_fit();
    if (mParentNode != nullptr)
        for (const std::string& name : mNodeNames)
            mParentNode->removeAndDestroyChild(name);
    theTLTerrainManager = nullptr;
}

void TLTerrainManager::createTerrainFromHeightMap(const std::string& name, const std::string& heightMapName,
                                                  const std::string& materialName, int pathMapSize,
                                                  const Ogre::Vector3& position,
                                                  const Ogre::Vector3& scale, bool scaleIsSize)
{
    static const char* const FUNCTION = "TLTerrainManager::createTerrainFromHeightMap";
    if (!landscapeEnabled(mHost))
        return;
    // The water level is the sea's height divided by the vertical scale.
    if (scale.y == 0.0f)
    {
        logError(FUNCTION, "Terrain '" + name + "' has a vertical scale of 0; it is not created.");
        return;
    }
    // The engine stops the game on a node placed or scaled by NaN, and on
    // bounds that overflow to infinity.  A size is a length of the battle
    // area; the largest one still gives a usable scale.
    const bool scaleFits = scaleIsSize ? OgreExt::isWithinWorld(scale) : OgreExt::isUsableScale(scale);
    if (!OgreExt::isWithinWorld(position) || !scaleFits)
    {
        logError(FUNCTION, "Terrain '" + name + "' has a position or scale that is no finite number or lies beyond "
                                                "the battle's limits; it is not created.");
        return;
    }
    if (!acceptPiece(FUNCTION, name, name))
        return;
    MemoryStats loadTimer;
    // The header is judged before the codec runs, so an image of the wrong size costs a short read
    // and not a full decode.
    if (!acceptHeightMapHeader(heightMapName, readHeightMapFileHeader(heightMapName)))
        return;
    MemoryStats imageTimer;
    Ogre::Image image;
    image.load(heightMapName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    imageTimer.report("heightMap.load(" + heightMapName + ")");

    const Ogre::uint32 width = image.getWidth();
    // The size is tested again on the decoded image, since the mesh and the scale below are built
    // from this width.
    if (!acceptHeightMapSize(heightMapName, width, image.getHeight()))
        return;
    Ogre::Vector3 nodeScale = scale;
    if (scaleIsSize)
    {
        // Turns a size into a scale per sample: a 512-sample map with a size of 1024 along x gets
        // 2 units per sample, and a height of 510 gives 2 units per grey step. The width serves
        // for z as well because the map is square.
        nodeScale.x /= float(width);
        nodeScale.z /= float(width);
        nodeScale.y /= 255.0f;
    }
    // The sample value that lies at height 0 under the parent node: with the position at y = -50
    // and 0.5 units per grey step it is 50 / 0.5 = 100. The refusal of a vertical scale of 0
    // protects this division.
    const float waterLevel = -position.y / nodeScale.y;

    std::unique_ptr<ROAMMesh> mesh(ROAMMesh::create(int(width), name, image, waterLevel, materialName));
    if (!mesh)
    {
        logError(FUNCTION, "Cannot create roamMesh!");
        return;
    }
    mesh->setHost(mHost);
    mesh->setRenderQueueGroup(TERRAIN_QUEUE);
    // The node is made only after the mesh exists, so a failed mesh leaves no empty node that
    // would block the name.
    Ogre::SceneNode* node = mParentNode->createChildSceneNode(name, position, Ogre::Quaternion::IDENTITY);
    mNodeNames.push_back(name);
    node->setScale(nodeScale);
    node->attachObject(mesh.get());
    mesh->setCastShadows(false);
    TLTerrainPiece* piece = mesh.release();
    CWaterCoastManager* coast = addPiece(piece);
    // This has to follow the placing of the node, because mayUseCoastCache compares the piece's
    // world transform.
    const std::string coastFile = coastFileName(heightMapName);
    if (!coastFile.empty())
        coast->createCoastLineFromFile("res:\\" + coastFile, mayUseCoastCache(coastFile, *piece));
    if (mHost != nullptr)
        mHost->onTerrainPieceAdded(piece, pathMapSize);
    loadTimer.report("Loading roamMesh: ");
}

bool TLTerrainManager::mayUseCoastCache(const std::string& coastFile, const TLTerrainPiece& piece)
{
    // The cache is named after the coast file and holds world places: of a
    // height map laid at several places, the first place's coast alone goes
    // through it, or every other place would read that place's coast.
    Ogre::Matrix4 world;
    piece.getWorldTransform(&world);
    // emplace inserts only when the coast file is new and otherwise returns the place stored
    // earlier. With isle.coast first laid at x = 0, a second piece at x = 500 finds a different
    // matrix and gets false; a piece at exactly the first place gets true again.
    const auto [place, first] = mCoastCachePlaces.emplace(coastFile, world);
    return first || place->second == world;
}

void TLTerrainManager::createTerrainFromMesh(const std::string& name, const std::string& surfaceMeshName,
                                             const std::string& underwaterMeshName, int pathMapSize,
                                             int heightMapSize, const Ogre::Vector3& scale)
{
    static const char* const FUNCTION = "TLTerrainManager::createTerrainFromMesh";
    MemoryStats timer;
    // The engine stops the game on bounds that are no finite numbers.
    if (!OgreExt::isUsableScale(scale))
    {
        logError(FUNCTION, "Terrain '" + name + "' has a scale that is no finite number or lies beyond the "
                                                "battle's limits; it is not created.");
        return;
    }
    // The suffix must match the one TLTerrainMesh gives its node, or a taken name would only show
    // when the engine refuses the node.
    if (!acceptPiece(FUNCTION, name, name + "_terrain_node"))
        return;
    Ogre::Matrix4 scaling;
    scaling.makeTransform(Ogre::Vector3::ZERO, scale, Ogre::Quaternion::IDENTITY);
    // The piece makes and destroys its own node.
    TLTerrainPiece* piece =
        new TLTerrainMesh(name, surfaceMeshName, underwaterMeshName, heightMapSize, mParentNode, scaling);
    // A refused mesh throws out of the constructor above, so by then nothing has been filed and
    // the host has heard nothing.
    addPiece(piece);
    if (mHost != nullptr)
        mHost->onTerrainPieceAdded(piece, pathMapSize);
    timer.report(FUNCTION);
}

bool TLTerrainManager::acceptPiece(const char* function, const std::string& name, const std::string& nodeName) const
{
    // A piece without a name could never be found again.
    if (name.empty())
    {
        logError(function, "A terrain without a name is not created.");
        return false;
    }
    if (mParentNode == nullptr)
    {
        logError(function, "Terrain '" + name + "' has no scene node to hang on; it is not created.");
        return false;
    }
    // Scene node names are unique in the scene: a second terrain of the same
    // name would fail half-way.
    if (mParentNode->getCreator()->hasSceneNode(nodeName))
    {
        logError(function, "Terrain '" + name + "' already exists; it is not created again.");
        return false;
    }
    return true;
}

CWaterCoastManager* TLTerrainManager::addPiece(TLTerrainPiece* piece)
{
    // The coast is given the current switch, so a piece made while coasts are hidden starts with
    // that setting.
    CWaterCoastManager* coast = new CWaterCoastManager(piece, mHost, mParentNode, mShowCoast);
    // The entry takes over both pointers. Filing comes before the scan, so an exception during the
    // scan still leaves them owned.
    mEntries.push_back(SharedRef<TLTerrainEntry>(new TLTerrainEntry(piece, coast)));
    coast->createCoastLineFromHeightMap();
    return coast;
}

bool TLTerrainManager::acceptHeightMapHeader(const std::string& heightMapName, const HeightMapHeader& header)
{
    static const char* const FUNCTION = "TLTerrainManager::createTerrainFromHeightMap";
    if (!header.isKnown())
    {
        logError(FUNCTION, "Cannot load heightmap '" + heightMapName + "': " +
                               (header.format == HeightMapHeader::Format::Broken
                                    ? "its header is cut short or damaged."
                                    : "it is no PNG, TGA, BMP or Netpbm image, the formats a terrain is read from."));
        return false;
    }
    // Size comes before colour and depth, and that decides how a file fails: a 300x300 colour
    // image is logged and refused, while a 256x256 one throws.
    if (!acceptHeightMapSize(heightMapName, header.width, header.height))
        return false;
    if (header.channels != 1)
        OgreExt::throwEngineException(4, "Error: Heightmap image is not a grayscale image.", FUNCTION, __FILE__,
                                      __LINE__);
    // The samples a terrain is built from are the file's own bytes: the codec
    // would quietly keep the high byte of a 16-bit sample.
    if (header.bitsPerSample != 8)
        OgreExt::throwEngineException(4, "Error: Heightmap image has " + std::to_string(header.bitsPerSample) +
                                             " bits per sample; a terrain is read from 8-bit grayscale images only.",
                                      FUNCTION, __FILE__, __LINE__);
    return true;
}

bool TLTerrainManager::acceptHeightMapSize(const std::string& heightMapName, Ogre::uint32 width,
                                           Ogre::uint32 height)
{
    if (width == height && isHeightMapSize(width))
        return true;
    logError("TLTerrainManager::createTerrainFromHeightMap",
             "Cannot load heightmap '" + heightMapName + "' (" + std::to_string(width) + "x" + std::to_string(height) +
                 "). Terrain heightmap should be a square size 256x256, 512x512, 1024x1024 or 2048x2048.");
    return false;
}

float TLTerrainManager::getHeight(float x, float z) const
{
    float result = NO_GROUND;
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
    {
        bool found = false;
        const float h = entry->piece->getHeightAt(Ogre::Vector3(x, 10000.0f, z), found);
        // A height counts only when the piece has set found; of overlapping pieces the highest
        // ground wins.
        if (found && h > result)
            result = h;
    }
    return result;
}

TLRayHit TLTerrainManager::rayIntersect(const Ogre::Ray& ray, bool firstOnly) const
{
    return nearestHit([&](TLTerrainPiece& piece) { return piece.rayIntersect(ray, firstOnly); }, firstOnly);
}

TLRayHit TLTerrainManager::rayIntersectForView(const Ogre::Ray& ray, bool firstOnly) const
{
    return nearestHit([&](TLTerrainPiece& piece) { return piece.rayIntersectForView(ray, firstOnly); }, firstOnly);
}

TLRayHit TLTerrainManager::nearestHit(const std::function<TLRayHit(TLTerrainPiece&)>& ask, bool firstOnly) const
{
    TLRayHit best(false, NO_HIT_DISTANCE);
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
    {
        const TLRayHit hit = ask(*entry->piece);
        // The strict comparison keeps the earlier piece when two hits are equally far.
        if (hit.first && hit.second < best.second)
        {
            best = {true, hit.second};
            // With hits at 80 in the first piece and 30 in the second, firstOnly returns 80 and a
            // full search 30.
            if (firstOnly)
                break;
        }
    }
    return best;
}

bool TLTerrainManager::intersects(const Ogre::Sphere& sphere) const
{
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
        if (entry->piece->intersects(sphere))
            return true;
    return false;
}

TLTerrainPiece* TLTerrainManager::findPiece(const std::string& name) const
{
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
        if (entry->piece->getName() == name)
            return entry->piece;
    return nullptr;
}

void TLTerrainManager::update()
{
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
    {
        // Each piece is brought up to date before its own coast; null names no particular camera
        // for either.
        entry->piece->update(nullptr, false);
        if (entry->coast != nullptr)
            entry->coast->update(nullptr);
    }
}

void TLTerrainManager::showCoast(bool show)
{
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
        if (entry->coast != nullptr)
            entry->coast->setEnabled(show);
    mShowCoast = show;
}
