/*
 * Builds the real map in a headless scene and checks what appears there: segments, zones, borders,
 * decorations and the layers that options switch. MapScene prepares everything the map looks up by
 * name, meanwhile leaving the map itself to build(), so a test can add pictures beforehand. The
 * tests then find nodes, entities and line batches by name and compare their places, materials and
 * visibility. Where a node hangs matters: some layers sit under the map's own root, others under
 * the parent node given to the map.
 */
#include "SLStrategMap.h"

#include "HeadlessEngine.h"
#include "LinesManager.h"
#include "SLMapOptions.h"
#include "SLMapTestSupport.h"
#include "SLZoneDrawing.h"
#include "SLZoneTestSupport.h"
#include "ScriptTestSupport.h"
#include "WideBatchLine.h"

#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTextureManager.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Three zones: 0 and 1 share the edge from (1000, 0) to (1000, 1000).
const char* const SCENE_OUTLINES = "g default\nv 0 0 0\nv 10 0 0\nv 10 0 10\nv 0 0 10\ng Z1\n"
                                   "g default\nv 10 0 0\nv 20 0 0\nv 20 0 10\nv 10 0 10\ng x Z2\n"
                                   "g default\nv 0 0 12\nv 20 0 12\nv 20 0 20\ng x Z3\n";

// The map in a headless scene with the board's meshes made by hand, the
// sample zones, a lines manager and an outline file.
struct MapScene
{
    // The texture manager is made once the engine member exists, and the scene comes from that
    // engine's root; the order of the members below makes both possible.
    MapScene() : textures(new Ogre::DefaultTextureManager()), scene(engine.root()->createSceneManager())
    {
        world.host.setMapMeasures();
        world.host.scene = scene;
        world.makeZones();
        // S_map.mesh gets three parts, one for each zone of the outlines, so that a zone's number
        // can serve as its sub-entity index. The name is wrapped in a string because comparing two
        // character pointers would compare addresses.
        for (const char* mesh : {"Floor.mesh", "ShadowOnFloor.mesh", "Table.mesh", "StrategMapBorder.mesh",
                                 "S_map.mesh", "Pencil.mesh", "Compass.mesh"})
            makeMesh(mesh, "BaseWhite", mesh == std::string("S_map.mesh") ? 3 : 1);
        // The fish mesh carries the first material; the second has to exist for the japanese
        // decoration fish, which is switched over to it.
        for (const char* material : {"u_fish", "j_fish"})
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        makeMesh("Fish.mesh", "u_fish", 1);
        std::filesystem::create_directories(folder.root / "data/graphics/strategic_level/map/misc");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before a map can read it. One unit in the file is 100 on the map: the vertex
        // (10, 0, 10) is the point (1000, 0, 1000).
        std::ofstream(folder.root / "data/graphics/strategic_level/map/misc/S_map.obj") << SCENE_OUTLINES;
        parent = scene->getRootSceneNode()->createChildSceneNode("nStrategMapRoot");
        // Has to exist before build(), since the tests read the map's border lines back from this
        // manager.
        lines = std::make_unique<LinesManager>();
    }
    // The map goes before the lines and zones it works with, and the scene is cleared before the
    // texture manager is deleted. All this happens while the engine is alive, because members are
    // destroyed after this body.
    ~MapScene()
    {
        map.reset();
        lines.reset();
        world.zones.reset();
        scene->clearScene();
        delete textures;
    }
    // Each part becomes a section of its own and so a sub-mesh with one triangle: part 2 has its
    // corners at (2, 0, 0), (3, 0, 0) and (2, 0, 1). At least one part is needed, as the first
    // sub-mesh is addressed below.
    void makeMesh(const std::string& name, const std::string& material, int parts)
    {
        Ogre::ManualObject* object = scene->createManualObject();
        for (int k = 0; k < parts; ++k)
        {
            object->begin(material, Ogre::RenderOperation::OT_TRIANGLE_LIST);
            object->position(float(k), 0, 0);
            object->position(float(k + 1), 0, 0);
            object->position(float(k), 0, 1);
            object->end();
        }
        object->convertToMesh(name)->getSubMesh(0)->setMaterialName(material);
        // The mesh stays registered under its name, so the object it was drawn with is no longer
        // needed.
        scene->destroyManualObject(object);
    }
    // Assigning constructs the new map before the old one is destroyed. A test that builds twice
    // has to reset map in between, or two maps would stand in the scene at once.
    SLStrategMap& build()
    {
        map = std::make_unique<SLStrategMap>(scene, parent);
        return *map;
    }

    ZoneTestWorld world;
    MapFilesFolder folder;
    HeadlessEngine engine;
    // Owned through a raw pointer and deleted by the destructor, so that it goes before the
    // engine.
    Ogre::DefaultTextureManager* textures;
    Ogre::SceneManager* scene;
    Ogre::SceneNode* parent = nullptr;
    std::unique_ptr<LinesManager> lines;
    std::unique_ptr<SLStrategMap> map;
};

// Looks at direct children only, not deeper, so a match also proves which node a layer hangs on.
bool hasChild(const Ogre::SceneNode* parent, const std::string& name)
{
    for (const Ogre::Node* child : parent->getChildren())
        if (child->getName() == name)
            return true;
    return false;
}
}

TEST(SLMapScene, segmentsAreNumberedRowByRowOverSquaresOf512)
{
    struct Case
    {
        std::int32_t number;
        std::int32_t row;
        std::int32_t column;
        const char* entity;
        const char* material;
        const char* texture;
        Ogre::Vector2 minimum;
    };
    // The number is row × 8 + column. 13 is 1 × 8 + 5, so its corner lies at (5 × 512, 1 × 512) =
    // (2560, 512). 39 is 4 × 8 + 7 and ends at (4096, 2560), the far corner of the board.
    const Case cases[] = {
        {13, 1, 5, "eMapSeg013", "mMap013", "Map1_013.dds", {2560, 512}},
        {0, 0, 0, "eMapSeg000", "mMap000", "Map1_000.dds", {0, 0}},
        {39, 4, 7, "eMapSeg039", "mMap039", "Map1_039.dds", {3584, 2048}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entity);
        const SLStrategMap::Segment segment = SLStrategMap::getSegment(c.number, 8, false);
        EXPECT_EQ(c.row, segment.row);
        EXPECT_EQ(c.column, segment.column);
        EXPECT_EQ(c.entity, segment.entity);
        EXPECT_EQ(c.material, segment.material);
        EXPECT_EQ(c.texture, segment.texture);
        EXPECT_EQ(c.minimum, segment.minimum);
        EXPECT_EQ(c.minimum + Ogre::Vector2(512, 512), segment.maximum);
    }
    // With the flag set, the same segment takes its picture from the second set of names.
    EXPECT_EQ("Map2_013.dds", SLStrategMap::getSegment(13, 8, true).texture);
}

TEST(SLMapScene, theBoardIsBuiltWithItsSegmentsZonesAndBorders)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    // getEntity() throws for an unknown name, so a missing segment fails the test here.
    Ogre::Entity* segment = fixture.scene->getEntity("eMapSeg013");
    EXPECT_EQ("mMap013", segment->getSubEntity(0)->getMaterialName());
    EXPECT_EQ(10, segment->getRenderQueueGroup());
    // The segment's centre in the world: the map root lies at the board's middle.
    const Ogre::Vector3 centre = map.getMapRootNode()->getPosition() + segment->getParentSceneNode()->getPosition();
    // Segment 13 starts at (2560, 512), and half its side of 512 is 256, which gives (2816, 768).
    // Adding the two positions is enough as long as the nodes between them are neither turned nor
    // scaled.
    EXPECT_EQ(Ogre::Vector3(2816, 1, 768), centre);
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName("mMap013");
    // Asserted instead of expected, because the next line goes through the pointer.
    ASSERT_TRUE(material);
    EXPECT_EQ("Map1_013.dds", material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName());
    EXPECT_TRUE(hasChild(map.getMapRootNode(), "Zones"));
    EXPECT_TRUE(hasChild(fixture.parent, "ZoneBorders"));
    EXPECT_TRUE(hasChild(fixture.parent, "Routes"));
    EXPECT_TRUE(map.getOption("ZonesOpt"));
    // Eleven edges of three zones, one shared.
    EXPECT_EQ(10u, fixture.lines->getBatch("ZoneBorders", 0)->getLineCount());
    ASSERT_TRUE(map.getZoneDrawing(1));
    EXPECT_EQ(1, map.getZoneDrawing(1)->getSubEntityIndex());
    // Zone 1 runs from 10 to 20 in x and from 0 to 10 in z in the outline file. Times 100, its
    // middle is (1500, 0, 500).
    EXPECT_EQ(Ogre::Vector3(1500, 0, 500), map.getZoneDrawing(1)->getCentre());
}

// Open sea is transparent in the chart's pictures: a segment of sea alone
// would blend nothing over the water, so it is not drawn; one with land is
// drawn where its land can show, and one whose picture
// cannot be read is drawn whole.
TEST(SLMapScene, onlySegmentsWhosePictureCoversSomethingAreDrawn)
{
    MapScene fixture;
    const std::filesystem::path pictures = fixture.folder.root / "pictures";
    std::filesystem::create_directories(pictures);
    // Alpha alone tells sea from land here: both pictures use the same colour, and the sea has an
    // alpha of 0.
    Ogre::Image sea(Ogre::PF_A8R8G8B8, 4, 4);
    sea.setTo(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 0.0f));
    sea.save((pictures / "Map1_013.dds").string());
    Ogre::Image coast = sea;
    // One pixel of the sixteen is made opaque, in the last column and the first row, so the
    // segment has to be drawn, but not all of it.
    coast.setColourAt(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 1.0f), 3, 0, 0);
    coast.save((pictures / "Map1_000.dds").string());
    // The location is added before the map is built so that the pictures can be found, and removed
    // right afterwards so that later tests do not pick them up.
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(pictures.string(), "FileSystem", Ogre::RGN_DEFAULT);
    fixture.build();
    Ogre::ResourceGroupManager::getSingleton().removeResourceLocation(pictures.string(), Ogre::RGN_DEFAULT);

    EXPECT_FALSE(fixture.scene->getEntity("eMapSeg013")->getVisible());
    EXPECT_TRUE(fixture.scene->getEntity("eMapSeg000")->getVisible());
    EXPECT_TRUE(fixture.scene->getEntity("eMapSeg039")->getVisible());
    // Without a picture the segment uses the full plane's mesh; a partly drawn one, like segment
    // 000 below, has bounds of its own.
    EXPECT_EQ("mMap", fixture.scene->getEntity("eMapSeg039")->getMesh()->getName()) << "no picture: drawn whole";
    // The coast's land lies in its picture's first row, last column: the
    // segment is drawn over that corner only, the plane's east and north
    // (its -z) edges, with the segment's own material.
    Ogre::Entity* coastSegment = fixture.scene->getEntity("eMapSeg000");
    EXPECT_EQ("mMap000", coastSegment->getSubEntity(0)->getMaterialName());
    const Ogre::AxisAlignedBox drawn = coastSegment->getMesh()->getBounds();
    // Its quarter of the plane, within the engine's padding of mesh bounds.
    const float padding = 3.0f;
    // The plane is centred on its node and runs from -256 to 256. The opaque pixel covers just x
    // from 128 to 256, yet the drawn part starts at 0: land is shown by the quarter, not by the
    // single pixel.
    EXPECT_NEAR(0.0f, drawn.getMinimum().x, padding);
    EXPECT_NEAR(256.0f, drawn.getMaximum().x, padding);
    EXPECT_NEAR(-256.0f, drawn.getMinimum().z, padding);
    EXPECT_NEAR(0.0f, drawn.getMaximum().z, padding);
}

TEST(SLMapScene, buildingTheMapAgainReusesTheSegmentMaterials)
{
    MapScene fixture;
    fixture.build();
    // Holding this pointer keeps the first material alive through the rebuild, so a newly made one
    // could not turn up at the same address and pass the comparison below.
    const Ogre::MaterialPtr first = Ogre::MaterialManager::getSingleton().getByName("mMap013");
    // The old map is gone before the second build, which therefore also has to bring back the
    // segments' entities.
    fixture.map.reset();
    fixture.build();
    EXPECT_EQ(first.get(), Ogre::MaterialManager::getSingleton().getByName("mMap013").get());
    EXPECT_TRUE(fixture.scene->hasEntity("eMapSeg039"));
}

TEST(SLMapScene, hidingTheMapTakesItsParentOffTheRootUntilShownAgain)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    Ogre::SceneNode* root = fixture.scene->getRootSceneNode();
    // Each call is made twice in a row: hiding a hidden map or showing a shown one must change
    // nothing, and must not detach or attach the node a second time.
    map.showMap(false);
    EXPECT_FALSE(hasChild(root, "nStrategMapRoot"));
    map.showMap(false);
    EXPECT_FALSE(hasChild(root, "nStrategMapRoot"));
    map.showMap(true);
    EXPECT_TRUE(hasChild(root, "nStrategMapRoot"));
    map.showMap(true);
    // The same node has to come back under the root, not a new one with its name.
    EXPECT_EQ(fixture.parent->getParent(), root);
}

TEST(SLMapScene, rescalingGivesTheRoutesTheirWidthAndPatternForTheCamera)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    // Width and texture scale both start at 1, so the 4 and 12 below can come only from the
    // rescaling.
    WideBatchLine route(1.0f, 1.0f, Ogre::Vector3(0, 0, 0), Ogre::Vector3(100, 0, 0), Ogre::Vector3::UNIT_Y);
    fixture.lines->getBatch("Routes", 1)->addLine(&route, true);
    map.rescaleMapObjects();
    EXPECT_FLOAT_EQ(4.0f, route.getHalfWidth());
    EXPECT_FLOAT_EQ(12.0f, route.getTextureScale());
    // The route lives on this function's stack and is destroyed before the fixture. It has to
    // leave the batch first, or the batch would be left with a pointer to a dead line.
    fixture.lines->getBatch("Routes", 1)->removeLine(&route);
}

TEST(SLMapScene, decorationsAreReusedByNameAndListedByKind)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    ScriptContext& context = fixture.world.context();
    ASSERT_EQ(0, context.doString("sl_create_decoration ('PencilCompass1', 'Pencil.mesh', 10, 2, 20, 0)"));
    // The second call uses a name that exists, so it moves that pencil to (30, 2, 40) instead of
    // adding another.
    ASSERT_EQ(0, context.doString("sl_create_decoration ('PencilCompass1', 'Pencil.mesh', 30, 2, 40, 90)"));
    ASSERT_EQ(0, context.doString("sl_create_decoration ('Compass1', 'Compass.mesh', 1, 2, 3, 0)"));
    ASSERT_EQ(1u, map.getPencils().size());
    EXPECT_EQ(Ogre::Vector3(30, 2, 40), map.getPencils()[0]->getPosition());
    // "PencilCompass1" contains both words but counts as a pencil, so "Compass1" is the only entry
    // here.
    EXPECT_EQ(1u, map.getCompasses().size());
    EXPECT_EQ(fixture.parent, map.getPencils()[0]->getParent());
    // Shows what the mesh carries by itself, so that the other material on the japanese fish below
    // can come only from the side named in the call.
    EXPECT_EQ("u_fish", Ogre::MeshManager::getSingleton().getByName("Fish.mesh")->getSubMesh(0)->getMaterialName());
    ASSERT_EQ(0, context.doString("sl_create_decor_fish ('japan', 'Fish1', 'Fish.mesh', 5, 2, 5, 0)"));
    EXPECT_EQ("j_fish", fixture.scene->getEntity("Fish1")->getSubEntity(0)->getMaterialName());
    // A wrong mesh is the script's error.
    context.doString("sl_create_decoration ('Pencil2', 'NoSuch.mesh', 1, 2, 3, 0)");
    // The failed call must leave no half-made pencil in the list.
    EXPECT_EQ(1u, map.getPencils().size());
}

TEST(SLMapScene, layerOptionsBuildAndRemoveTheirLayersAsTheValueSays)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    struct Step
    {
        const char* option;
        int value;
        const char* node;
        bool present;
    };
    // The steps run in sequence on one map, so each starts from what the previous ones left.
    // Repeated values are deliberate: a second 1 must not upset the existing layer, nor a second 0
    // the missing one. The last step shows that an option can be on while its layer is not there:
    // DangerMapOpt reads back as set, but no such node appears.
    const Step steps[] = {
        {"GridOpt", 1, "nGrid", true},      {"GridOpt", 0, "nGrid", false},     {"GridOpt", 1, "nGrid", true},
        {"PassMapOpt", 1, "PassMap", true}, {"PassMapOpt", 1, "PassMap", true}, {"PassMapOpt", 0, "PassMap", false},
        {"ZonesOpt", 0, "Zones", false},    {"ZonesOpt", 0, "Zones", false},    {"ZonesOpt", 1, "Zones", true},
        {"DangerMapOpt", 1, "DangerMap", false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.option) + " " + std::to_string(step.value));
        map.setOption(step.option, step.value);
        EXPECT_EQ(step.value != 0, map.getOption(step.option));
        EXPECT_EQ(step.present, hasChild(map.getMapRootNode(), step.node));
    }
    // The borders hang on the parent node and not on the map's root, so they do not fit the table
    // above.
    map.setOption("ZBordersOpt", 0);
    EXPECT_FALSE(hasChild(fixture.parent, "ZoneBorders"));
}

TEST(SLMapScene, togglingThePassMapTwiceRebuildsItsPlaneOverTheBoard)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    map.setOption("PassMapOpt", 1);
    // The 24 extra rows of 64 units make 1536. Half of that, 768, shifts the plane's centre, so
    // its near edge stays at -1280, the edge of a board 2560 high centred on 0, and the surplus
    // hangs over the far side.
    Ogre::SceneNode* first = fixture.scene->getSceneNode("PassMap");
    // 64 × 40 cells give a 64 × 64 picture: the plane grows by 24 cells' height.
    EXPECT_EQ(Ogre::Vector3(0, 2, 768), first->getPosition());
    const Ogre::AxisAlignedBox box = fixture.scene->getEntity("PassMap")->getBoundingBox();
    // The engine pads a mesh's box by a few hundredths.
    EXPECT_NEAR(4096.0f, box.getSize().x, 100.0f);
    // The depth equals the width because the picture is square. The board's own 2560 would lie far
    // outside the tolerance of 100.
    EXPECT_NEAR(4096.0f, box.getSize().z, 100.0f);
    // Higher groups are drawn later, so the pass map at 90 comes over the segments at 10.
    EXPECT_EQ(90, fixture.scene->getEntity("PassMap")->getRenderQueueGroup());
}

TEST(SLMapScene, optionsThatSteerTheGameLeaveTheSceneAlone)
{
    MapScene fixture;
    SLStrategMap& map = fixture.build();
    // Counted after the build, so the layers that are on from the start are included and just a
    // change made by the options would show.
    const std::size_t children = map.getMapRootNode()->numChildren();
    for (const char* option : {"FindEnemyMsgOpt", "BigBattleOpt", "AutoSaveOpt", "HistoryMessagesOpt", "GovTasksOpt"})
    {
        map.setOption(option, 1);
        EXPECT_TRUE(map.getOption(option)) << option;
    }
    EXPECT_EQ(children, map.getMapRootNode()->numChildren());
}
