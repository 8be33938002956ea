// Buildings, bridges and scenery made as units and fitted to a terrain
// piece: either every vertex of their models follows the relief (a
// building's foundation draped over a slope) or the unit stands with its
// origin on the ground.
#include "TLScriptFunctions.h"

#include "Log.h"
#include "MediaCenter.h"
#include "MemoryStats.h"
#include "QuillmarApplication.h"
#include "TLScriptHost.h"
#include "TLTerrainManager.h"
#include "TLTerrainPiece.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitMeshComponent.h"
#include "TLUnitScriptClass.h"
#include "OgreExt/EngineUtil.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <map>
#include <string>

namespace
{
// The unit code reads the flag while the object is built and fitted; it
// falls again however the call ends.
class FixedUnitBounds
{
public:
    explicit FixedUnitBounds(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FixedUnitBounds() { mFlag = false; }
    FixedUnitBounds(const FixedUnitBounds&) = delete;
    FixedUnitBounds& operator=(const FixedUnitBounds&) = delete;

private:
    bool& mFlag;
};

// Draped models stay below the sea's and the effects' queues.
const Ogre::uint8 DRAPED_RENDER_QUEUE = 44;

// The grid and the transforms one fitting works with.
struct GridFit
{
    const ROAMHeightMap& grid;
    int size;
    float half;
    Ogre::Matrix4 pieceInverse;
    // How high above the ground the object stands, in the grid's height
    // units: the script's height, which the piece's scale makes world units
    // as it does the grid's own heights.
    float lift;

    bool inside(const Ogre::Vector3& q) const
    {
        return q.x >= 0.0f && q.x < float(size) && q.z >= 0.0f && q.z < float(size);
    }
    float sample(const Ogre::Vector3& q) const { return grid.at(int(q.x), int(q.z)); }
    // From the space of `node` to grid space, where sample (i, j) lies at
    // (i, height, j).
    Ogre::Matrix4 toGrid(const Ogre::SceneNode& node) const
    {
        Ogre::Matrix4 shift = Ogre::Matrix4::IDENTITY;
        shift.setTrans(Ogre::Vector3(half, 0.0f, half));
        return shift * pieceInverse * node._getFullTransform();
    }
};

bool isFittedGridSize(int size)
{
    return size == 256 || size == 512 || size == 1024 || size == 2048;
}

// Moves every position of the vertex data onto the grid where it lies over
// it; the box gathers the new positions.
void drapeVertices(Ogre::VertexData& data, const GridFit& fit, const Ogre::Matrix4& toGrid,
                   Ogre::AxisAlignedBox& box)
{
    const Ogre::VertexElement* position =
        data.vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    if (position == nullptr || position->getType() != Ogre::VET_FLOAT3)
        return;
    const Ogre::HardwareVertexBufferSharedPtr buffer = data.vertexBufferBinding->getBuffer(position->getSource());
    const Ogre::Matrix4 fromGrid = toGrid.inverse();
    Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_NORMAL);
    auto* base = static_cast<unsigned char*>(lock.pData) + data.vertexStart * buffer->getVertexSize();
    for (size_t i = 0; i < data.vertexCount; ++i, base += buffer->getVertexSize())
    {
        float* xyz = nullptr;
        position->baseVertexPointerToElement(base, &xyz);
        Ogre::Vector3 q = toGrid * Ogre::Vector3(xyz[0], xyz[1], xyz[2]);
        if (fit.inside(q))
            q.y = fit.sample(q) + fit.lift + 0.5f;
        xyz[1] = (fromGrid * q).y;
        box.merge(Ogre::Vector3(xyz[0], xyz[1], xyz[2]));
    }
}

// Reads a model's file once more into a mesh of another name whose vertex
// buffers keep a copy in memory: the buffers of the model as units load it
// may only be written, and the drape must read them.  It reads the file
// again whenever the engine reloads the copy.
class ReadableMeshCopies : public Ogre::ManualResourceLoader
{
public:
    Ogre::MeshPtr make(const Ogre::Mesh& source, const std::string& copyName)
    {
        const std::string& group = source.getGroup();
        mSources[copyName] = source.getName();
        Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
        // A unit of the same name that left the battle left its copy behind.
        if (meshes.resourceExists(copyName, group))
            meshes.remove(copyName, group);
        const Ogre::MeshPtr copy = meshes.createManual(copyName, group, this);
        copy->setVertexBufferPolicy(Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
        copy->load();
        return copy;
    }
    void loadResource(Ogre::Resource* resource) override
    {
        auto* mesh = static_cast<Ogre::Mesh*>(resource);
        const auto source = mSources.find(mesh->getName());
        if (source == mSources.end())
            return;
        Ogre::DataStreamPtr stream =
            Ogre::ResourceGroupManager::getSingleton().openResource(source->second, mesh->getGroup(), mesh);
        Ogre::MeshSerializer().importMesh(stream, mesh);
    }

private:
    std::map<std::string, std::string> mSources;
};

// Every entity of a template's units shares its mesh, which would take this
// unit's relief: the part gets a copy of its own, named after the unit.
// Null, logged, when the model's file cannot be read again.
Ogre::MeshPtr giveOwnMesh(TLUnitMeshComponent& part)
{
    static ReadableMeshCopies copies;
    const Ogre::MeshPtr& shared = part.mEntity->getMesh();
    Ogre::MeshPtr copy;
    try
    {
        copy = copies.make(*shared, part.mEntityName + "/" + shared->getName());
    }
    catch (const Ogre::Exception& error)
    {
        logError("TLScriptFunctions::createTerrainObjectBySize",
                 "cannot copy the model of " + part.mEntityName + ": " + error.getDescription());
        return Ogre::MeshPtr();
    }
    Ogre::SceneManager* scene = part.mEntity->_getManager();
    if (part.mEntity->isAttached())
        part.mEntity->detachFromParent();
    scene->destroyEntity(part.mEntity);
    part.mEntity = nullptr;
    part.mMeshName = copy->getName();
    part.createEntity();
    return copy;
}

void drapePart(TLUnitMeshComponent& part, const GridFit& fit, Ogre::AxisAlignedBox& box)
{
    if (part.mEntity == nullptr || part.mEntity->getParentSceneNode() == nullptr)
        return;
    const Ogre::Matrix4 toGrid = fit.toGrid(*part.mEntity->getParentSceneNode());
    const Ogre::MeshPtr mesh = giveOwnMesh(part);
    if (!mesh || part.mEntity == nullptr)
        return;
    if (mesh->sharedVertexData != nullptr)
        drapeVertices(*mesh->sharedVertexData, fit, toGrid, box);
    for (Ogre::SubMesh* sub : mesh->getSubMeshes())
        if (!sub->useSharedVertices && sub->vertexData != nullptr)
            drapeVertices(*sub->vertexData, fit, toGrid, box);
    mesh->_setBounds(box, false);
    part.mEntity->setCastShadows(false);
    part.mEntity->setRenderQueueGroup(DRAPED_RENDER_QUEUE);
}

// The unit's origin stood at its lift over the ground.  The wanted place is
// found in grid space and taken back through the unit's own transform, so
// that the piece's and the unit's scales each count once.
void placeOrigin(Ogre::SceneNode& node, const GridFit& fit)
{
    const Ogre::Matrix4 toGrid = fit.toGrid(node);
    Ogre::Vector3 q = toGrid * Ogre::Vector3::ZERO;
    // Off the grid no sample tells the clearance: the unit keeps its height.
    if (!fit.inside(q))
        return;
    q.y = fit.sample(q) + fit.lift;
    const Ogre::Vector3 local = toGrid.inverse() * q;
    const Ogre::Vector3 move = node.getOrientation() * (node.getScale() * local);
    node.translate(Ogre::Vector3(0.0f, move.y, 0.0f), Ogre::Node::TS_PARENT);
}
}

void TLScriptFunctions::createTerrainObjectBySize(TLUnit& unit, const TLTerrainPiece& piece, int type, float y)
{
    Ogre::SceneNode* pieceNode = piece.getSceneNode();
    Ogre::SceneNode* unitNode = unit.getSceneNode();
    // A mesh piece has no grid of its own: nothing to fit to.
    if (!piece.heightMap || !isFittedGridSize(piece.heightMap->size) || pieceNode == nullptr || unitNode == nullptr)
        return;
    const Ogre::Vector3 scale = pieceNode->_getDerivedScale();
    const int size = piece.heightMap->size;
    const GridFit fit{*piece.heightMap, size, float(size / 2), pieceNode->_getFullTransform().inverse(), y};
    if (type == 0)
    {
        Ogre::AxisAlignedBox box;
        for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
            if (auto* part = dynamic_cast<TLUnitMeshComponent*>(*it))
                drapePart(*part, fit, box);
    }
    else
        placeOrigin(*unitNode, fit);
    unitNode->translate(Ogre::Vector3(scale.x * fit.half, 0.0f, scale.z * fit.half), Ogre::Node::TS_PARENT);
}

LuaObject TLScriptFunctions::createTerrainObject(const std::string& templateName, const std::string& unitName,
                                                 const std::string& terrainName, int type, float x, float y, float z)
{
    const std::string label = "TLScriptFunctions::createTerrainObject for " + templateName;
    // Building a draped object can take long enough for the music to run dry.
    if (theQMApp != nullptr && !theQMApp->isEditorMode())
        if (MediaCenter* media = theQMApp->getMediaCenter())
            media->updateMusic();
    const FixedUnitBounds fixed(mUnitBoundsFixed);
    MemoryStats stats;
    stats.restart();
    TLUnit* unit = placeTerrainObject(label.c_str(), templateName, unitName, terrainName, type,
                                      Ogre::Vector3(x, y, z));
    stats.report(label);
    return unit != nullptr && mUnitClass ? mUnitClass->makeScriptObject(theTLUnitManager->getUnit(unitName))
                                         : LuaObject();
}

TLUnit* TLScriptFunctions::placeTerrainObject(const char* function, const std::string& templateName,
                                              const std::string& unitName, const std::string& terrainName, int type,
                                              const Ogre::Vector3& point)
{
    TLUnitManager* manager = theTLUnitManager;
    TLTerrainManager* terrain = theTLTerrainManager;
    Ogre::SceneNode* root = mHost != nullptr ? mHost->getUnitRoot() : nullptr;
    if (manager == nullptr || terrain == nullptr || root == nullptr)
    {
        logError(function, "no battle to place unit '" + unitName + "' in");
        return nullptr;
    }
    TLTerrainPiece* piece = terrain->findPiece(terrainName);
    if (piece == nullptr || piece->getSceneNode() == nullptr)
    {
        logError(function, "no terrain piece named '" + terrainName + "'");
        return nullptr;
    }
    // A unit of that name stands where it stands: placing it twice would
    // lift it by the clearance twice.
    if (TLUnit* existing = manager->getUnit(unitName).get())
        return existing;
    if (!OgreExt::isWithinWorld(point))
    {
        logError(function, "unit '" + unitName + "': a position that is no finite number or lies beyond the world");
        return nullptr;
    }
    TLUnitRef unit;
    try
    {
        unit = manager->instantiate(root, templateName, unitName, true);
    }
    catch (const Ogre::Exception& error)
    {
        logError(function, "unit '" + unitName + "': " + error.getDescription());
        return nullptr;
    }
    if (!unit || unit->getSceneNode() == nullptr)
        return unit.get();
    const Ogre::SceneNode& pieceNode = *piece->getSceneNode();
    unit->getSceneNode()->translate(pieceNode.getPosition() + pieceNode.getScale() * point, Ogre::Node::TS_PARENT);
    createTerrainObjectBySize(*unit, *piece, type, point.y);
    return unit.get();
}
