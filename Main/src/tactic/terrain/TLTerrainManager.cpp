#include "TLTerrainManager.h"

#include "Log.h"
#include "MemoryStats.h"
#include "ROAMMesh.h"
#include "TLTerrainHost.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Exception.h"

#include <OgreImage.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cctype>
#include <cstring>


TLTerrainManager* theTLTerrainManager = nullptr;

namespace
{
const float NO_GROUND = -1000.0f;
const float NO_HIT_DISTANCE = 6600000.0f;
// Render queue group of ground that reaches below the sea level.
const Ogre::uint8 TERRAIN_QUEUE = 10;

bool isHeightMapSize(Ogre::uint32 size)
{
    return size == 256 || size == 512 || size == 1024 || size == 2048;
}

// What a height map's file says of itself before it is decoded: the codec
// turns a 16-bit file into an 8-bit image, and decodes a huge one whole
// before its size can be refused.
struct HeightMapFileHeader
{
    bool known = false;
    Ogre::uint32 width = 0;
    Ogre::uint32 height = 0;
    int bitsPerSample = 0;
};

Ogre::uint32 bigEndianWord(const unsigned char* bytes)
{
    return (Ogre::uint32(bytes[0]) << 24) | (Ogre::uint32(bytes[1]) << 16) | (Ogre::uint32(bytes[2]) << 8) |
           Ogre::uint32(bytes[3]);
}

// PNG: the signature, then the header chunk with width, height and depth.
bool readPngHeader(const unsigned char* bytes, std::size_t size, HeightMapFileHeader& header)
{
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 25 || std::memcmp(bytes, SIGNATURE, sizeof SIGNATURE) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    header = {true, bigEndianWord(bytes + 16), bigEndianWord(bytes + 20), bytes[24]};
    return true;
}

// Netpbm grey maps ("P2", "P5"): width, height and the largest sample as
// decimal numbers between blanks and comments.
bool readGreyMapHeader(const unsigned char* bytes, std::size_t size, HeightMapFileHeader& header)
{
    if (size < 2 || bytes[0] != 'P' || (bytes[1] != '2' && bytes[1] != '5'))
        return false;
    unsigned long long numbers[3] = {};
    std::size_t at = 2;
    for (unsigned long long& number : numbers)
    {
        for (bool comment = false; at < size && (comment || std::isspace(bytes[at]) != 0 || bytes[at] == '#'); ++at)
            comment = bytes[at] == '#' || (comment && bytes[at] != '\n');
        if (at >= size || std::isdigit(bytes[at]) == 0)
            return false;
        for (; at < size && std::isdigit(bytes[at]) != 0; ++at)
            number = std::min(number * 10 + (bytes[at] - '0'), 0xFFFFFFFFull);
    }
    header = {true, Ogre::uint32(numbers[0]), Ogre::uint32(numbers[1]), numbers[2] > 255 ? 16 : 8};
    return true;
}

// Formats it cannot read are left to the decoded image's checks.
HeightMapFileHeader readHeightMapFileHeader(const std::string& heightMapName)
{
    HeightMapFileHeader header;
    const Ogre::DataStreamPtr stream = Ogre::ResourceGroupManager::getSingleton().openResource(
        heightMapName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    unsigned char bytes[256] = {};
    const std::size_t size = stream ? stream->read(bytes, sizeof bytes) : 0;
    if (!readPngHeader(bytes, size, header))
        readGreyMapHeader(bytes, size, header);
    return header;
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
    if (mHost != nullptr)
        mHost->onTerrainDestroyed();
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
    // A piece without a name could never be found again.
    if (name.empty())
    {
        logError(FUNCTION, "A terrain without a name is not created.");
        return;
    }
    if (mParentNode == nullptr)
    {
        logError(FUNCTION, "Terrain '" + name + "' has no scene node to hang on; it is not created.");
        return;
    }
    // Scene node names are unique in the scene: a second terrain of the same
    // name would fail half-way.
    if (mParentNode->getCreator()->hasSceneNode(name))
    {
        logError(FUNCTION, "Terrain '" + name + "' already exists; it is not created again.");
        return;
    }
    MemoryStats loadTimer;
    const HeightMapFileHeader header = readHeightMapFileHeader(heightMapName);
    if (header.known && !acceptHeightMapSize(heightMapName, header.width, header.height))
        return;
    // The samples a terrain is built from are the file's own bytes.
    if (header.known && header.bitsPerSample != 8)
        OgreExt::throwEngineException(4, "Error: Heightmap image is not a grayscale image.", FUNCTION, __FILE__,
                                      __LINE__);
    MemoryStats imageTimer;
    Ogre::Image image;
    image.load(heightMapName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    imageTimer.report("heightMap.load(" + heightMapName + ")");

    const Ogre::uint32 width = image.getWidth();
    if (!acceptHeightMapSize(heightMapName, width, image.getHeight()))
        return;
    Ogre::Vector3 nodeScale = scale;
    if (scaleIsSize)
    {
        nodeScale.x /= float(width);
        nodeScale.z /= float(width);
        nodeScale.y /= 255.0f;
    }
    const float waterLevel = -position.y / nodeScale.y;

    std::unique_ptr<ROAMMesh> mesh(ROAMMesh::create(int(width), name, image, waterLevel, materialName));
    if (!mesh)
    {
        logError(FUNCTION, "Cannot create roamMesh!");
        return;
    }
    mesh->setHost(mHost);
    mesh->setRenderQueueGroup(TERRAIN_QUEUE);
    Ogre::SceneNode* node = mParentNode->createChildSceneNode(name, position, Ogre::Quaternion::IDENTITY);
    mNodeNames.push_back(name);
    node->setScale(nodeScale);
    node->attachObject(mesh.get());
    mesh->setCastShadows(false);
    TLTerrainPiece* piece = mesh.release();
    mEntries.push_back(SharedRef<TLTerrainEntry>(new TLTerrainEntry(piece)));
    if (mHost != nullptr)
        mHost->onTerrainPieceAdded(piece, pathMapSize);
    loadTimer.report("Loading roamMesh: ");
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
        if (found && h > result)
            result = h;
    }
    return result;
}

TLRayHit TLTerrainManager::rayIntersect(const Ogre::Ray& ray, bool firstOnly) const
{
    TLRayHit best(false, NO_HIT_DISTANCE);
    for (const SharedRef<TLTerrainEntry>& entry : mEntries)
    {
        const TLRayHit hit = entry->piece->rayIntersect(ray, firstOnly);
        if (hit.first && hit.second < best.second)
        {
            best = {true, hit.second};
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
        entry->piece->update(nullptr, false);
}

void TLTerrainManager::showCoast(bool show)
{
    // No entry has a coast yet; the switch is kept for the coasts to come.
    mShowCoast = show;
}
