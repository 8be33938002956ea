/*
 * Builds the strategic map's board in the scene, takes it down again, and keeps its scaled objects
 * and decorations up to date. buildScene runs the steps in order: floor and table, chart segments
 * with ocean and border, zone mesh with outlines, then the route and flag-link batches. Pieces are
 * tied together by name, so teardown finds entities and nodes by the names the building steps gave
 * them. Meshes and materials are shared resources that teardown leaves alone, and the next build
 * finds them again. Line batches hold raw pointers to border lines owned by mBorderLines, so
 * batches must go before the lines.
 */
#include "SLStrategMap.h"

#include "BatchLine.h"
#include "ClearPicture.h"
#include "LinesManager.h"
#include "Log.h"
#include "ObjParser.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLBaseMarker.h"
#include "SLLevelHost.h"
#include "SLMapOptions.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"
#include "SLZoneOutlines.h"
#include "WideBatchLine.h"

#include "OgreExt/EngineCodes.h"
#include "OgreExt/Exception.h"

#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>

#include <algorithm>
#include <cstdio>

namespace
{
const char* const SCENE_BUILD = "SLStrategMap::buildScene";
const char* const MAP_PARENT_NAME = "nStrategMapRoot";
// Ogre draws lower queue groups first: the floor, then the board, then the lines over both.
const Ogre::uint8 MAP_FLOOR_QUEUE = 0;
const Ogre::uint8 MAP_BOARD_QUEUE = 10;
const Ogre::uint8 MAP_LINE_QUEUE = 20;
// The zone borders have a layer to themselves, so they can be rebuilt without the routes and flag
// links, which share the other one.
const int MAP_BORDER_LAYER = 0;
const int MAP_ROUTE_LAYER = 1;
const float MAP_TABLE_HEIGHT = 7.0f;
const float MAP_ROUTE_HEIGHT = 3.0f;
// Half width and pattern are the values at object scale 1; rescaleMapObjects derives the others
// from them.
const float MAP_ROUTE_HALF_WIDTH = 4.0f;
const float MAP_ROUTE_PATTERN = 12.0f;
const float MAP_ZONE_MESH_SCALE = 100.0f;

const Ogre::String& mapGroup()
{
    return Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
}

// Pads with zeros and never cuts: 7 gives "007" and 1234 stays "1234". The buffer has room for any
// 32-bit number with its sign.
std::string threeDigits(std::int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%03d", number);
    return text;
}

// The mesh stays with the mesh manager under its name, so the width and height count only in the
// first call for that name.
void makePlaneMesh(const std::string& name, float width, float height)
{
    if (Ogre::MeshManager::getSingleton().resourceExists(name, mapGroup()))
        return;
    // The plane lies flat, faces up and has its middle at the origin. Its up vector puts the top
    // of the texture at the smallest z, and addCoverCell must use the same layout or cut segments
    // would show their chart shifted against whole ones.
    Ogre::MeshManager::getSingleton().createPlane(name, mapGroup(), Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), width,
                                                  height, 1, 1, true, 1, 1.0f, 1.0f, Ogre::Vector3::NEGATIVE_UNIT_Z);
}

// The chart's texture over a noise that keeps large plain areas alive.
void makeSegmentMaterial(const SLStrategMap::Segment& segment)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Creating a resource under a name already taken makes Ogre throw, so a material left by an
    // earlier map is kept.
    if (materials.resourceExists(segment.material, mapGroup()))
        return;
    const Ogre::MaterialPtr material = materials.create(segment.material, mapGroup());
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    Ogre::TextureUnitState* chart = pass->createTextureUnitState(segment.texture);
    chart->setTextureAddressingMode(OgreExt::EngineCodes::textureAddressing(3));
    Ogre::TextureUnitState* noise = pass->createTextureUnitState("noisemap_new.tga");
    noise->setColourOperationEx(OgreExt::EngineCodes::blendOperation(5), OgreExt::EngineCodes::blendSource(1),
                                OgreExt::EngineCodes::blendSource(2), Ogre::ColourValue::White,
                                Ogre::ColourValue::White, 0.0f);
    // A scale of 0.2 shrinks the noise to a fifth, so it repeats five times along each side of a
    // segment.
    noise->setTextureScale(0.2f, 0.2f);
    // Segments lie at the same height as the ocean plane, where depth cannot tell which is on top;
    // the render priorities set in createMap decide instead.
    material->setDepthCheckEnabled(false);
    material->setSceneBlending(OgreExt::EngineCodes::sceneBlend(0));
    material->setReceiveShadows(true);
}

// Open sea is transparent in the chart: blended over the water under it, it
// changes no pixel, yet a software renderer pays for every pixel a segment
// covers.  A segment is drawn only over the cells of its picture that can
// show, with the plane's own corners and texture coordinates there.
const int SEGMENT_CELLS = 8;

// The mesh an entity of the segment is made from. It is a usable name even when shown is false,
// because a hidden segment still gets its entity: destroySceneObjects counts on unbroken numbers.
struct SegmentCover
{
    std::string mesh;
    bool shown;
};

// Adds one cell as a quad with four vertices of its own, placed around the segment's middle like
// the plane mesh. Column 2 of 8 runs in x from a quarter of the segment left of the middle to an
// eighth left of it, and in u from 0.25 to 0.375.
void addCoverCell(Ogre::ManualObject& cover, int column, int row)
{
    const float cell = float(SLStrategMap::SEGMENT_SIZE) / float(SEGMENT_CELLS);
    const float half = float(SLStrategMap::SEGMENT_SIZE) * 0.5f;
    // Indices count from the start of the mesh, so the third cell added begins at vertex 8.
    const auto first = Ogre::uint32(cover.getCurrentVertexCount());
    // This corner order runs counter-clockwise seen from above, which makes the quad face up;
    // reversed, it would be culled under Ogre's default culling.
    for (const auto& corner : {std::make_pair(0, 0), std::make_pair(0, 1), std::make_pair(1, 1), std::make_pair(1, 0)})
    {
        const int x = column + corner.first;
        const int z = row + corner.second;
        cover.position(float(x) * cell - half, 0.0f, float(z) * cell - half);
        cover.normal(Ogre::Vector3::UNIT_Y);
        cover.textureCoord(float(x) / float(SEGMENT_CELLS), float(z) / float(SEGMENT_CELLS));
    }
    cover.quad(first, first + 1, first + 2, first + 3);
}

// Chooses the mesh by the number of covered cells. Of 64 cells, none gives a hidden segment, all
// 64 give the plain plane, and 20 give a mesh of 20 quads. The segment's material must exist
// already, since the cut mesh names it.
SegmentCover segmentCover(Ogre::SceneManager& scene, const SLStrategMap::Segment& segment)
{
    Ogre::Image picture;
    // Without a readable picture nothing can be left out, so the whole plane is drawn.
    if (!ClearPicture::load(segment.texture, mapGroup(), picture))
        return {"mMap", true};
    const std::vector<bool> cells = ClearPicture::coveredCells(picture, SEGMENT_CELLS);
    const auto shown = std::count(cells.begin(), cells.end(), true);
    if (shown == 0 || shown == std::ptrdiff_t(cells.size()))
        return {"mMap", shown != 0};
    // The texture name tells the two chart sets apart, so the same segment number has a separate
    // cut mesh in each set.
    const std::string mesh = "mMapCover_" + segment.texture;
    if (Ogre::MeshManager::getSingleton().resourceExists(mesh, mapGroup()))
        return {mesh, true};
    Ogre::ManualObject* cover = scene.createManualObject();
    cover->begin(segment.material, Ogre::RenderOperation::OT_TRIANGLE_LIST, mapGroup());
    for (int row = 0; row < SEGMENT_CELLS; ++row)
        for (int column = 0; column < SEGMENT_CELLS; ++column)
            if (cells[std::size_t(row * SEGMENT_CELLS + column)])
                addCoverCell(*cover, column, row);
    cover->end();
    cover->convertToMesh(mesh, mapGroup());
    // The manual object only served to build the geometry; the mesh has its own copy and outlives
    // it.
    scene.destroyManualObject(cover);
    return {mesh, true};
}

Ogre::Entity* makeBoardEntity(Ogre::SceneManager& scene, const std::string& name, const std::string& mesh,
                              Ogre::uint8 queue)
{
    Ogre::Entity* entity = scene.createEntity(name, mesh);
    entity->setRenderQueueGroup(queue);
    entity->setCastShadows(false);
    return entity;
}

// Ogre sets group and priority together here, so the entity's present group is handed back. The
// group must therefore be set first. Within a group lower priorities are drawn first: on the board
// the ocean has 0, the border 1, the segments 3 and the zones 4.
void setBoardPriority(Ogre::Entity& entity, Ogre::ushort priority)
{
    entity.setRenderQueueGroupAndPriority(entity.getRenderQueueGroup(), priority);
}
}

// Works out names and place from the number alone, without touching the scene. With 8 columns,
// number 13 is row 1, column 5, entity "eMapSeg013" and texture "Map1_013.dds" or "Map2_013.dds".
// The columns must not be zero. The entity name depends on neither the columns nor the set, and
// destroySceneObjects relies on that.
SLStrategMap::Segment SLStrategMap::getSegment(std::int32_t number, std::int32_t columns, bool secondSet)
{
    Segment segment;
    const std::string digits = threeDigits(number);
    segment.entity = "eMapSeg" + digits;
    segment.material = "mMap" + digits;
    segment.texture = (secondSet ? "Map2_" : "Map1_") + digits + ".dds";
    segment.row = number / columns;
    segment.column = number % columns;
    segment.minimum = Ogre::Vector2(float(segment.column * SEGMENT_SIZE), float(segment.row * SEGMENT_SIZE));
    segment.maximum = segment.minimum + Ogre::Vector2(float(SEGMENT_SIZE), float(SEGMENT_SIZE));
    return segment;
}

// Each step is logged before it runs, so after a failure the last logged step is the one that was
// under way. The scene manager and both map nodes must exist by now, as the steps use them
// unchecked.
void SLStrategMap::buildScene()
{
    logInfo(SCENE_BUILD, "createSubMap");
    createSubMap();
    logInfo(SCENE_BUILD, "createMap");
    // Eight columns by five rows make 40 segments, numbered 0 to 39.
    createMap(false, 8, 5);
    logInfo(SCENE_BUILD, "createMapZones");
    createMapZones();
    logInfo(SCENE_BUILD, "the route and flag-link batches");
    createLineBatches();
}

void SLStrategMap::createSubMap()
{
    struct Part
    {
        const char* mesh;
        const char* name;
        int priority;
    };
    // The shadow has a higher priority than the floor so that it is drawn over it. The table's -1
    // is a mark, not a priority: it leaves Ogre's default in place and has the node raised to the
    // table height.
    const Part parts[] = {{"Floor.mesh", "SL/Floor", 0}, {"ShadowOnFloor.mesh", "SL/ShadowOnFloor", 1},
                          {"Table.mesh", "SL/Table", -1}};
    for (const Part& part : parts)
    {
        Ogre::Entity* entity = mSceneManager->createEntity(part.name, part.mesh);
        entity->setRenderQueueGroup(MAP_FLOOR_QUEUE);
        if (part.priority >= 0)
            setBoardPriority(*entity, Ogre::ushort(part.priority));
        Ogre::SceneNode* node = mSceneManager->createSceneNode(part.name);
        node->attachObject(entity);
        if (part.priority < 0)
            node->setPosition(0.0f, MAP_TABLE_HEIGHT, 0.0f);
        mMapRootNode->addChild(node);
    }
}

// Lays the segments out around the origin of the map root, the first one at the smallest x and z.
// The scene must not hold these entity names yet, or Ogre throws.
void SLStrategMap::createMap(bool secondSet, std::int32_t columns, std::int32_t rows)
{
    makePlaneMesh("mMap", float(SEGMENT_SIZE), float(SEGMENT_SIZE));
    // The halves are whole numbers: a width of 1001 gives 500. createMapZones halves the same way,
    // which keeps the zone mesh in line with the chart.
    const float halfWidth = float(mWidth / 2);
    const float halfHeight = float(mHeight / 2);
    for (std::int32_t number = 0; number < rows * columns; ++number)
    {
        const Segment segment = getSegment(number, columns, secondSet);
        makeSegmentMaterial(segment);
        const SegmentCover cover = segmentCover(*mSceneManager, segment);
        Ogre::Entity* entity = makeBoardEntity(*mSceneManager, segment.entity, cover.mesh, MAP_BOARD_QUEUE);
        entity->setVisible(cover.shown);
        // Whole segments all share the one plane mesh, so the chart has to be set on each entity.
        entity->setMaterialName(segment.material);
        setBoardPriority(*entity, 3);
        // The segment meshes are built around their middle, so the node goes to the segment's
        // centre rather than its corner.
        const Ogre::Vector2 centre = (segment.minimum + segment.maximum) * 0.5f;
        mMapRootNode->createChildSceneNode(Ogre::Vector3(centre.x - halfWidth, 0.0f, centre.y - halfHeight))
            ->attachObject(entity);
    }
    makePlaneMesh("mOcean", float(mWidth), float(mHeight));
    Ogre::Entity* ocean = makeBoardEntity(*mSceneManager, "eOcean", "mOcean", MAP_BOARD_QUEUE);
    ocean->setMaterialName("SL/Water");
    setBoardPriority(*ocean, 0);
    // The ocean spans the whole map and is built around its middle, so it hangs on the root
    // without an offset.
    mMapRootNode->attachObject(ocean);
    Ogre::Entity* border = makeBoardEntity(*mSceneManager, "SL/MapBorder", "StrategMapBorder.mesh", MAP_BOARD_QUEUE);
    setBoardPriority(*border, 1);
    Ogre::SceneNode* borderNode = mSceneManager->createSceneNode("SL/MapBorder");
    borderNode->attachObject(border);
    // The border mesh is placed from the corner with the smallest x and the largest z, one unit
    // past that edge, unlike the zone mesh, which starts from the smallest x and z.
    borderNode->setPosition(-halfWidth, 0.0f, halfHeight + 1.0f);
    mMapRootNode->addChild(borderNode);
}

void SLStrategMap::createMapZones()
{
    Ogre::Entity* zones = makeBoardEntity(*mSceneManager, SLZoneDrawing::ZONES_ENTITY, "S_map.mesh", MAP_BOARD_QUEUE);
    zones->setMaterialName("SL/JapanZone");
    setBoardPriority(*zones, 4);
    Ogre::SceneNode* zonesNode = mSceneManager->createSceneNode(SLZoneDrawing::ZONES_ENTITY);
    zonesNode->attachObject(zones);
    // One unit of the zone mesh is 100 map units along x and z; the height is not scaled.
    zonesNode->setScale(MAP_ZONE_MESH_SCALE, 1.0f, MAP_ZONE_MESH_SCALE);
    zonesNode->setPosition(-float(mWidth / 2), 0.0f, -float(mHeight / 2));
    setOption("ZonesOpt", 1);
    // Leaving here also skips readZoneOutlines, which uses the lines manager unchecked, so without
    // it no zone drawings are made either.
    if (theLinesManager == nullptr)
    {
        logWarning(SCENE_BUILD, "no lines manager: the zone borders are not drawn");
        return;
    }
    Ogre::SceneNode* bordersNode = mSceneManager->createSceneNode("ZoneBorders");
    LineBatch* borders = theLinesManager->createBatch("ZoneBorders", "SL/DotLine", MAP_BORDER_LAYER);
    borders->setOperationType(OgreExt::EngineCodes::renderOperation(2));
    borders->setRenderQueueGroup(MAP_LINE_QUEUE);
    bordersNode->attachObject(borders);
    setOption("ZBordersOpt", 1);
    readZoneOutlines();
}

// The drawings take their outlines and parts of the zone mesh in the file's
// order; every border edge is drawn once.
void SLStrategMap::readZoneOutlines()
{
    // Zone ids serve as indices, so a last id of 11 needs 12 places. Without a zone manager there
    // are none.
    const std::int32_t zoneCount = theSLZoneManager != nullptr ? theSLZoneManager->getLastId() + 1 : 0;
    SLZoneOutlines outlines;
    try
    {
        ObjParser parser(OUTLINE_FILE);
        outlines.read(parser, zoneCount);
    }
    catch (const OgreExt::Exception& error)
    {
        // The error ends only the reading; the steps below go on with whatever the outlines hold.
        logError(SCENE_BUILD, "the zone outlines are not read: " + error.getDescription());
    }
    // The lower limit of 0 keeps a negative count from turning into a huge size. A zone without an
    // outline keeps an empty pointer, so users of the drawings must test for it.
    std::vector<std::shared_ptr<SLZoneDrawing>> drawings(std::size_t(std::max(zoneCount, 0)));
    std::int32_t running = 0;
    for (const SLZoneOutlines::Outline& outline : outlines.getOutlines())
    {
        auto drawing = std::make_shared<SLZoneDrawing>(outline.zoneId);
        // The sub-entity index follows the outline's place in the file, not its zone id: if the
        // third outline belongs to zone 7, its drawing gets index 2 and is stored at place 7.
        // Reordering the file without the mesh would colour the wrong zones.
        drawing->setSubEntityIndex(running++);
        drawing->setOutline(outline.points);
        // The id is used as an index unchecked, so it must lie from 0 up to the zone count. A
        // second outline for the same zone replaces the first drawing.
        drawings[std::size_t(outline.zoneId)] = drawing;
    }
    setZoneDrawings(std::move(drawings));
    LineBatch* borders = theLinesManager->getBatch("ZoneBorders", MAP_BORDER_LAYER);
    for (const SLZoneOutlines::Edge& edge : outlines.getEdges())
    {
        // The map owns the line and the batch gets a bare pointer. Each line is allocated by
        // itself, so its address holds while the vector grows.
        mBorderLines.push_back(std::make_unique<BatchLine>(edge.start, edge.end, 5.0f, Ogre::ColourValue::White));
        borders->addLine(mBorderLines.back().get(), false);
    }
    // One rebuild after the loop serves all the lines just added.
    theLinesManager->rebuildLayer(MAP_BORDER_LAYER);
}

// Both batches share the route layer and differ by name. Only the routes are lifted above the
// board; the flag links stay at the height of the parent node.
void SLStrategMap::createLineBatches()
{
    if (theLinesManager == nullptr)
        return;
    Ogre::SceneNode* routesNode = mSceneManager->createSceneNode("Routes");
    routesNode->setPosition(0.0f, MAP_ROUTE_HEIGHT, 0.0f);
    mParentNode->addChild(routesNode);
    LineBatch* routes = theLinesManager->createBatch("Routes", "SL/WayPoint", MAP_ROUTE_LAYER);
    routes->setOperationType(OgreExt::EngineCodes::renderOperation(4));
    routes->setRenderQueueGroup(MAP_LINE_QUEUE);
    routesNode->attachObject(routes);
    Ogre::SceneNode* linksNode = mSceneManager->createSceneNode("FlagLinks");
    LineBatch* links = theLinesManager->createBatch("FlagLinks", "SL/FlagLink", MAP_ROUTE_LAYER);
    links->setOperationType(OgreExt::EngineCodes::renderOperation(2));
    links->setRenderQueueGroup(MAP_LINE_QUEUE);
    linksNode->attachObject(links);
    mParentNode->addChild(linksNode);
}

// The border lines go with their batch: a later map makes both again.
void SLStrategMap::destroyLineBatches()
{
    if (theLinesManager != nullptr && mSceneManager != nullptr && mMapRootNode != nullptr)
    {
        theLinesManager->destroyBatch("Routes", MAP_ROUTE_LAYER);
        theLinesManager->destroyBatch("FlagLinks", MAP_ROUTE_LAYER);
        theLinesManager->destroyBatch("ZoneBorders", MAP_BORDER_LAYER);
    }
    // The lines are freed only after the batch that points to them is gone. This happens even when
    // the managers are no longer there.
    mBorderLines.clear();
}

// A later map of the same scene makes every named object again.
void SLStrategMap::destroySceneObjects()
{
    if (mSceneManager == nullptr || mMapRootNode == nullptr)
        return;
    // The optional layers are switched off first, while the scene objects are still in place.
    for (const char* layer : {"GridOpt", "PassMapOpt", "DangerMapOpt"})
        setOption(layer, 0);
    std::vector<std::string> entities = {"SL/Floor", "SL/ShadowOnFloor", "SL/Table", "eOcean", "SL/MapBorder",
                                         SLZoneDrawing::ZONES_ENTITY};
    // The walk stops at the first missing number, so the segments must be numbered from 0 without
    // gaps. One column is enough here because only the entity name is used.
    for (std::int32_t number = 0; mSceneManager->hasEntity(getSegment(number, 1, false).entity); ++number)
        entities.push_back(getSegment(number, 1, false).entity);
    for (const std::string& name : entities)
        if (mSceneManager->hasEntity(name))
            mSceneManager->destroyEntity(name);
    for (const char* name : {SLZoneDrawing::ZONES_ENTITY, "ZoneBorders", "Routes", "FlagLinks"})
        if (mSceneManager->hasSceneNode(name))
            mSceneManager->destroySceneNode(name);
}

// Hiding only unhooks the parent node from the scene root, so everything under it keeps its state
// and comes back when shown. The removal goes by name, so the parent node must bear
// MAP_PARENT_NAME.
void SLStrategMap::showMap(bool shown)
{
    if (mSceneManager == nullptr || mParentNode == nullptr)
        return;
    Ogre::SceneNode* root = mSceneManager->getRootSceneNode();
    try
    {
        if (shown)
            root->addChild(mParentNode);
        else
            root->removeChild(MAP_PARENT_NAME);
    }
    catch (const Ogre::Exception&)
    {
        // Shown twice or hidden twice: the board is where it was asked to be.
    }
}

// The width grows with the scale while the texture factor shrinks: at scale 2 a route has a half
// width of 8 and a factor of 6. Both start from the constants, so repeated calls do not add up.
// Lines of another kind in the batch are left as they are.
void SLStrategMap::rescaleMapObjects()
{
    const float scale = SLLevelHost::get()->getMapObjectScale();
    rescaleBaseMarkers(scale);
    if (theLinesManager == nullptr)
        return;
    if (LineBatch* routes = theLinesManager->getBatch("Routes", MAP_ROUTE_LAYER))
        for (LineShape* line : routes->getLines())
            if (auto* band = dynamic_cast<WideBatchLine*>(line))
                band->setHalfWidthAndTextureScale(MAP_ROUTE_HALF_WIDTH * scale, MAP_ROUTE_PATTERN / scale);
}

void SLStrategMap::rescaleBaseMarkers(float scale) const
{
    if (theSLBaseManager == nullptr)
        return;
    for (const auto& entry : theSLBaseManager->getBases())
        if (Ogre::SceneNode* marker = entry.second->getMarker().getMarkerNode())
            marker->setScale(Ogre::Vector3(scale));
}

// Finds or makes the node and the entity, both under the same name, so scripts may repeat a call.
// For an entity that exists already the mesh name is ignored.
Ogre::SceneNode* SLStrategMap::makeDecorationNode(const std::string& name, const std::string& mesh)
{
    Ogre::SceneNode* node = mSceneManager->hasSceneNode(name) ? mSceneManager->getSceneNode(name)
                                                               : mSceneManager->createSceneNode(name);
    // A node found by name may already hang in the scene, and Ogre throws when a node with a
    // parent is added again; the entity's attachment is tested for the same reason.
    if (node->getParent() == nullptr)
        mParentNode->addChild(node);
    Ogre::Entity* entity = mSceneManager->hasEntity(name) ? mSceneManager->getEntity(name)
                                                          : mSceneManager->createEntity(name, mesh);
    entity->setCastShadows(true);
    if (!entity->isAttached())
        node->attachObject(entity);
    return node;
}

void SLStrategMap::createDecoration(const std::string& name, const std::string& mesh, float x, float y, float z,
                                    float angle)
{
    if (mSceneManager == nullptr || mParentNode == nullptr)
        return;
    // Asked before makeDecorationNode, which creates the node and would make the answer always
    // true. A repeated call then only moves the decoration and does not list its node a second
    // time.
    const bool known = mSceneManager->hasSceneNode(name);
    Ogre::SceneNode* node = makeDecorationNode(name, mesh);
    node->setPosition(x, y, z);
    // yaw turns from the present orientation, so without this reset two calls with 30 degrees
    // would end at 60.
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    node->yaw(Ogre::Degree(angle), Ogre::Node::TS_LOCAL);
    if (known)
        return;
    if (name.find("Pencil") != std::string::npos)
        mPencils.push_back(node);
    else if (name.find("Compass") != std::string::npos)
        mCompasses.push_back(node);
}

void SLStrategMap::createDecorFish(const std::string& player, const std::string& name, const std::string& mesh,
                                   float x, float y, float z, float angle)
{
    if (mSceneManager == nullptr || mParentNode == nullptr)
        return;
    Ogre::SceneNode* node = makeDecorationNode(name, mesh);
    Ogre::Entity* entity = mSceneManager->getEntity(name);
    if (!player.empty() && entity->getNumSubEntities() > 0)
    {
        std::string material = entity->getSubEntity(0)->getMaterialName();
        // The player's first letter replaces the first letter of the material name: "Jship" with a
        // player "Usa" becomes "Uship". The name comes from the first sub-entity and is then set
        // on all of them. An empty player keeps the mesh's own material.
        if (!material.empty())
            material[0] = player[0];
        entity->setMaterialName(material);
    }
    node->setPosition(x, y, z);
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    // Both turns are about the node's own upright axis and add up, so an angle of 30 gives 120
    // degrees.
    node->yaw(Ogre::Degree(90.0f), Ogre::Node::TS_LOCAL);
    node->yaw(Ogre::Degree(angle), Ogre::Node::TS_LOCAL);
}

// A script's wrong mesh name is the script's error, not the game's end.
void SLStrategMap::createDecorationImpl(const std::string& name, const std::string& mesh, float x, float y, float z,
                                        float angle)
{
    try
    {
        createDecoration(name, mesh, x, y, z, angle);
    }
    catch (const Ogre::Exception& error)
    {
        logError("sl_create_decoration", "the decoration " + name + " is not made: " + error.getDescription());
    }
}

// Stops Ogre's exceptions at the script border, as createDecorationImpl does; other kinds pass
// through.
void SLStrategMap::createDecorFishImpl(const std::string& player, const std::string& name, const std::string& mesh,
                                       float x, float y, float z, float angle)
{
    try
    {
        createDecorFish(player, name, mesh, x, y, z, angle);
    }
    catch (const Ogre::Exception& error)
    {
        logError("sl_create_decor_fish", "the decoration " + name + " is not made: " + error.getDescription());
    }
}
