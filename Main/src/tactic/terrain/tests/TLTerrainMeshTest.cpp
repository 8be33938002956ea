/*
 * Tests terrain pieces built from a pair of mesh XML files, one for the land and one for the
 * ground under water. Small meshes are composed as text, damaged or altered by string replacement,
 * written to scratch files and loaded through the fixture, while a sample islet serves the cases
 * that need real ground. The checks cover refusal of bad input, the heightmap derived by casting
 * rays at the triangles, sharing of engine meshes between pieces, cleanup, and the manager's
 * bookkeeping towards its host. Failure reasons are read from the captured log, because the
 * exception itself is the same for each broken file.
 */
#include "TerrainTestEngine.h"
#include "TerrainTestHost.h"

#include "OgreExt/Exception.h"
#include "TLTerrainManager.h"
#include "TLTerrainMesh.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>

#include <cmath>
#include <sstream>

namespace
{
// A vertex of the test meshes: second texture set unlike the first, so a case
// can remove one of them alone.
std::string vertexText(float x, float y, float z)
{
    // Whole numbers are printed without a decimal point, so 100.0f becomes "100". The replacement
    // patterns in the tests rely on this exact spelling, spacing and attribute order; changing the
    // format here means changing them too.
    std::ostringstream out;
    out << "<vertex><position x=\"" << x << "\" y=\"" << y << "\" z=\"" << z << "\" />"
        << "<normal x=\"0\" y=\"1\" z=\"0\" /><texcoord u=\"0.5\" v=\"0.5\" /><texcoord u=\"4\" v=\"4\" /></vertex>";
    return out.str();
}

// The vertex count is taken from the list, but faceCount is written as given and not compared with
// the faces text, so a caller must keep the two in step.
std::string meshText(const std::vector<Ogre::Vector3>& vertices, const std::string& faces, int faceCount,
                     const std::string& more = std::string())
{
    std::string text = "<mesh><sharedgeometry vertexcount=\"" + std::to_string(vertices.size()) +
                       "\"><vertexbuffer positions=\"true\" normals=\"true\" texture_coords=\"2\">";
    for (const Ogre::Vector3& v : vertices)
        text += vertexText(v.x, v.y, v.z);
    text += "</vertexbuffer></sharedgeometry><submeshes><submesh material=\"Test/Terrain\" "
            "usesharedvertices=\"true\" use32bitindexes=\"false\" operationtype=\"triangle_list\"><faces count=\"" +
            std::to_string(faceCount) + "\">" + faces + "</faces></submesh>" + more + "</submeshes></mesh>";
    return text;
}

// A square of 100 with a peak in its middle: four faces around the centre.
std::string pyramidText()
{
    // The peak is the last vertex, index 4, and each face joins it to one edge of the square. A
    // case that lowers the vertex count therefore loses the peak first.
    return meshText({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}, {50, 20, 50}},
                    "<face v1=\"0\" v2=\"4\" v3=\"1\" /><face v1=\"1\" v2=\"4\" v3=\"2\" />"
                    "<face v1=\"2\" v2=\"4\" v3=\"3\" /><face v1=\"3\" v2=\"4\" v3=\"0\" />",
                    4);
}

std::string replaceFirst(std::string text, const std::string& from, const std::string& to)
{
    // Without a match the text comes back unchanged and nothing is reported, so a mistyped pattern
    // shows only in what the caller checks afterwards.
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position; with an empty replacement the loop below would
    // never advance.
    if (from.empty())
        return text;
    // The search resumes behind the inserted text, so a replacement that contains its own pattern,
    // such as "a" to "aa", is not matched again and the loop ends.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Gives each test its own engine, captured log and parent node. The node belongs to the scene, so
// root is a plain pointer and is not deleted here. Pieces are locals of the tests and so are
// destroyed before the engine they live in.
class TLTerrainMeshTest : public ::testing::Test
{
protected:
    TLTerrainMeshTest()
    {
        // Members are built before this body runs, so the sink and engine.scene already exist when
        // they are used here.
        setLogSink(&log);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_DATA_DIR "/arch0000/terrain", "FileSystem",
                                                                       "General");
        root = engine.scene->getRootSceneNode()->createChildSceneNode("TerrainRoot");
    }
    // The body runs before the members are destroyed, so logging done while the engine shuts down
    // no longer reaches the sink that is about to go.
    ~TLTerrainMeshTest() override { setLogSink(nullptr); }

    // The piece is placed with the identity matrix, so its world coordinates are those in the mesh
    // file. A constructor that throws passes its exception straight to the test, and no piece is
    // returned.
    std::unique_ptr<TLTerrainMesh> make(const std::string& name, const std::string& surface,
                                        const std::string& underwater, int size = 64)
    {
        return std::make_unique<TLTerrainMesh>(name, surface, underwater, size, root, Ogre::Matrix4::IDENTITY);
    }
    std::unique_ptr<TLTerrainMesh> islet(const std::string& name)
    {
        return make(name, "sample_islet_surface.mesh.xml", "sample_islet_underwater.mesh.xml");
    }

    TerrainTestEngine engine;
    RecordingSink log;
    Ogre::SceneNode* root = nullptr;
};
}

TEST_F(TLTerrainMeshTest, brokenMeshIsRefusedWithItsReasonAndLeavesNothingBehind)
{
    // One way of damaging the pyramid: every occurrence of from becomes to, then from2 becomes
    // to2. function and message are what the log must name as the reason.
    struct Case
    {
        const char* from;
        const char* to;
        const char* function;
        const char* message;
        // A renamed element needs its end tag renamed too.
        const char* from2 = "";
        const char* to2 = "";
    };
    // Replacing all occurrences renames start and end tags together, so the XML stays well formed
    // and the reader's own check is reached. The count of 70000 is refused for its size although
    // only five vertices follow, so that check comes before the vertices are read; 65536 is what
    // 16-bit indexes can address. Removing the first texcoord reports the second as missing, since
    // the remaining one moves up. 1e99 is beyond the range of a float. With five vertices the
    // valid face indexes are 0 to 4.
    const Case cases[] = {
        {"vertexcount=\"5\"", "", "readVB", "Cannot find 'vertexcount' attribute!"},
        {"vertexcount=\"5\"", "vertexcount=\"0\"", "readVB", "It is impossible to create zero-length vertex buffer!"},
        {"vertexcount=\"5\"", "vertexcount=\"6\"", "readVB", "Cannot find next <vertex> element!"},
        {"vertexcount=\"5\"", "vertexcount=\"70000\"", "readVB", "A terrain mesh holds at most 65536 vertices"},
        {"vertexbuffer", "vertexbuf", "readVB", "Cannot find <vertexbuffer> element!"},
        {"positions=\"true\"", "positions=\"false\"", "readVB", "Cannot create terrain mesh without positions!"},
        {"normals=\"true\"", "", "readVB", "Cannot create terrain mesh without normals!"},
        {"texture_coords=\"2\"", "texture_coords=\"1\"", "readVB",
         "Cannot create terrain mesh without two texture coordinates!"},
        {"vertex>", "vortex>", "readVB", "Cannot find first <vertex> element!"},
        {"<position ", "<place ", "readVertex", "Cannot find <position> element!"},
        {"y=\"0\" z=\"0\" />", "y=\"nan\" z=\"0\" />", "readVertex", "Cannot read <position> element!"},
        {"y=\"0\" z=\"0\" />", "y=\"1e99\" z=\"0\" />", "readVertex", "Cannot read <position> element!"},
        {"<normal x=\"0\" y=\"1\" z=\"0\" />", "", "readVertex", "Cannot find <normal> element!"},
        {"<normal x=\"0\" ", "<normal ", "readVertex", "Cannot read <normal> element!"},
        {"<texcoord u=\"0.5\" v=\"0.5\" />", "", "readVertex", "Cannot find second <texcoord> element!"},
        {"<texcoord u=\"0.5\" v=\"0.5\" /><texcoord u=\"4\" v=\"4\" />", "", "readVertex",
         "Cannot find first <texcoord> element!"},
        {"<texcoord u=\"0.5\" v=\"0.5\" />", "<texcoord u=\"0.5\" />", "readVertex",
         "Cannot read first <texcoord> element!"},
        {"<texcoord u=\"4\" v=\"4\" />", "", "readVertex", "Cannot find second <texcoord> element!"},
        {"<texcoord u=\"4\" v=\"4\" />", "<texcoord v=\"x4\" />", "readVertex",
         "Cannot read second <texcoord> element!"},
        {"material=\"Test/Terrain\"", "", "readSubMesh", "Cannot find 'material' attribute!"},
        {"use32bitindexes=\"false\"", "", "readSubMesh", "32-bit indexes are not supported!"},
        {"usesharedvertices=\"true\"", "usesharedvertices=\"false\"", "readSubMesh",
         "Only submeshes using shared geometry are supported!"},
        {"operationtype=\"triangle_list\"", "operationtype=\"triangle_strip\"", "readSubMesh",
         "Only 'triangle_list' render operation is supported!"},
        {"faces", "facets", "readSubMesh", "Cannot find first <faces> element!"},
        {"count=\"4\"", "", "readSubMesh", "Cannot find 'count' attribute!"},
        {"count=\"4\"", "count=\"3\"", "readSubMesh",
         "The real count of faces mismatch the 'count' attribute of the <faces> element!"},
        {"count=\"4\"", "count=\"5\"", "readSubMesh",
         "The real count of faces mismatch the 'count' attribute of the <faces> element!"},
        {"v3=\"1\"", "", "readSubMesh", "Cannot read face indexes!"},
        {"v3=\"1\"", "v3=\"999\"", "readSubMesh", "Face index out of range!"},
        {"v3=\"1\"", "v3=\"-1\"", "readSubMesh", "Face index out of range!"},
        {"sharedgeometry", "geometry", "createEntity", "Cannot find <sharedgeometry> element!"},
        {"submeshes", "subs", "createEntity", "Cannot find <submeshes> element!"},
        {"<mesh>", "<model>", "createEntity", "Cannot find <mesh> element!", "s></mesh>", "s></model>"},
        {"</mesh>", "", "createEntity", "Cannot parse XML file broken"},
        {"x=\"50\" y=\"20\" z=\"50\"", "x=\"50\" y=\"0\" z=\"50\"", "TLTerrainMesh", "Terrain mesh 'flat' is flat."},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // In the last case the peak drops to 0 like the corners, so the file reads without
        // complaint and the refusal comes under the constructor's own name.
        const std::string text = replaceAll(replaceAll(pyramidText(), c.from, c.to), c.from2, c.to2);
        // Guards the table itself: a pattern that no longer matches the generated text would leave
        // the pyramid intact and test nothing.
        ASSERT_NE(text, pyramidText()) << c.from;
        // Each case gets its own file name, because Ogre finds mesh resources by name. The names
        // begin with "broken", which the parse failure message in the table relies on.
        const std::string file = engine.writeScratchBytes("broken" + std::to_string(index++) + ".mesh.xml", text);
        // Without this, a reason logged by an earlier case could satisfy the check of a later one
        // with the same message.
        log.lines.clear();
        try
        {
            make("flat", file, file);
            ADD_FAILURE() << c.message << ": no exception";
        }
        catch (const OgreExt::Exception& e)
        {
            // Number, description and source are equal for all cases; only the log tells them
            // apart.
            EXPECT_EQ(e.getNumber(), 9) << c.message;
            EXPECT_EQ(e.getDescription(), "Failed to create entity.") << c.message;
            EXPECT_EQ(e.getSource(), "TLTerrainMesh::TLTerrainMesh") << c.message;
        }
        EXPECT_TRUE(log.contains(std::string("In function TLTerrainMesh::") + c.function + ": " + c.message))
            << c.message;
        // A failed load must take back its mesh resource, node and entity. Each case reuses the
        // name "flat", and Ogre refuses a second scene node or entity of the same name, so a
        // leftover would break the cases after it.
        EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists(file, "General")) << c.message;
        EXPECT_FALSE(engine.scene->hasSceneNode("flat_terrain_node")) << c.message;
        EXPECT_FALSE(engine.scene->hasEntity("flat_surface_terrain")) << c.message;
    }
    // A file that does not exist fails before any parsing, with its own reason but the same
    // exception type.
    log.lines.clear();
    EXPECT_THROW(make("flat", "missing.mesh.xml", "missing.mesh.xml"), OgreExt::Exception);
    EXPECT_TRUE(log.contains("In function TLTerrainMesh::createEntity: Cannot find resource missing.mesh.xml!"));
}

TEST_F(TLTerrainMeshTest, readsTheCountedVerticesAndSkipsSubmeshesWithoutFaces)
{
    // The file still lists five vertices but announces three, so the last two, the peak among
    // them, must be ignored without an error. The one face uses indexes 0 to 2 to stay within the
    // announced count.
    const std::string text = replaceFirst(
        replaceFirst(pyramidText(), "vertexcount=\"5\"", "vertexcount=\"3\""),
        "<face v1=\"0\" v2=\"4\" v3=\"1\" /><face v1=\"1\" v2=\"4\" v3=\"2\" />"
        "<face v1=\"2\" v2=\"4\" v3=\"3\" /><face v1=\"3\" v2=\"4\" v3=\"0\" />",
        "<face v1=\"0\" v2=\"1\" v3=\"2\" />");
    const std::string counted = replaceFirst(text, "count=\"4\"", "count=\"1\"");
    // The added submesh is valid but for having no faces; it must be skipped without an error and
    // not become an empty submesh of the Ogre mesh.
    const std::string withEmpty = replaceFirst(
        counted, "</submeshes>",
        "<submesh material=\"Test/Terrain\" usesharedvertices=\"true\" use32bitindexes=\"false\" "
        "operationtype=\"triangle_list\"><faces count=\"0\" /></submesh></submeshes>");
    // The land is a slanted triangle so that the piece has height.
    const std::string land = replaceFirst(withEmpty, "x=\"100\" y=\"0\" z=\"0\"", "x=\"100\" y=\"10\" z=\"0\"");
    const std::string file = engine.writeScratchBytes("counted.mesh.xml", land);
    const std::unique_ptr<TLTerrainMesh> piece = make("counted", file, file);
    // Both meshes are the same file: three positions from each.
    EXPECT_EQ(piece->getPositions().size(), 6u);
    EXPECT_FALSE(log.contains("ERROR"));
    // The file has two submeshes, so a count of one shows that the empty one was dropped.
    EXPECT_EQ(piece->getSurfaceEntity()->getMesh()->getNumSubMeshes(), 1u);
    EXPECT_EQ(piece->getSurfaceEntity()->getMesh()->sharedVertexData->vertexCount, 3u);
    EXPECT_EQ(piece->getSurfaceEntity()->getRenderQueueGroup(), 30);
    EXPECT_EQ(piece->getUnderwaterEntity()->getRenderQueueGroup(), 10);
}

TEST_F(TLTerrainMeshTest, derivedHeightMapSamplesTheFirstHitAndLeavesMissesAtZero)
{
    // Ground at 30 over x < 50 only; two loose vertices stretch the box from -20 to 80.
    const std::string text = meshText({{0, 30, 0}, {50, 30, 0}, {50, 30, 100}, {0, 30, 100}, {100, -20, 0},
                                       {100, 80, 100}},
                                      "<face v1=\"0\" v2=\"2\" v3=\"1\" /><face v1=\"0\" v2=\"3\" v3=\"2\" />", 2);
    // The box takes in vertices that no face uses, so heights run from -20 to 80 while rays can
    // only hit the ground at 30.
    const std::string file = engine.writeScratchBytes("halfground.mesh.xml", text);
    const std::unique_ptr<TLTerrainMesh> piece = make("half", file, file, 4);
    // The sea at height 0 lies 20 above the bottom of a box 100 high: 20 / 100 * 255 = 51.
    EXPECT_FLOAT_EQ(piece->waterLevel, 51.0f);
    ASSERT_TRUE(piece->heightMap);
    // Four samples over 100 are 25 wide, with centres at x = 12.5, 37.5, 62.5 and 87.5, so only
    // columns 0 and 1 lie over the ground. Its height gives (30 + 20) / 100 * 255 = 127.5,
    // truncated to 127. The other columns hit nothing and stay at 0, the bottom of the box.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(piece->heightMap->at(column, row), column < 2 ? 127.0f : 0.0f) << column << "," << row;
    // Sample 127 of a rise of 100 over 255 steps above -20.
    bool found = false;
    // x = 10 falls in column 0, next to column 1 with the same value, so smoothing does not pull
    // in the zeros. The result is about 29.8 and not 30, because of the truncation.
    EXPECT_NEAR(piece->getHeightAt({10.0f, 0.0f, 10.0f}, found), -20.0f + 127.0f * 100.0f / 255.0f, 1e-3f);
    EXPECT_TRUE(found);
}

TEST_F(TLTerrainMeshTest, heightOverTheIsletFollowsItsTrianglesAndIsMissingBeside)
{
    const std::unique_ptr<TLTerrainMesh> piece = islet("islet");
    const Ogre::AxisAlignedBox& box = piece->getBoundingBox();
    const Ogre::Vector3 low = box.getMinimum();
    const Ogre::Vector3 size = box.getSize();
    const float step = size.y / 255.0f;
    const int samples = piece->heightMap->size;
    // The ground under a cell's centre, where its ray meets the triangles.
    const auto ground = [&](int column, int row) {
        // The half moves from a cell's corner to its centre, where the sample's own ray was cast;
        // a ray through the corner would meet the slope at another height.
        const float x = low.x + (float(column) + 0.5f) * size.x / float(samples);
        const float z = low.z + (float(row) + 0.5f) * size.z / float(samples);
        // The ray starts well above the islet and points straight down with unit length, so
        // hit.second is the distance fallen.
        const Ogre::Ray down({x, 1000.0f, z}, Ogre::Vector3::NEGATIVE_UNIT_Y);
        const TLRayHit hit = piece->rayIntersect(down, false);
        // A fatal ASSERT is not possible in a lambda that returns a value, so a miss is only
        // recorded and the run goes on.
        EXPECT_TRUE(hit.first) << x << "," << z;
        return down.getPoint(hit.second);
    };
    // A sample is its hit truncated to a step, and the heightmap then smooths
    // land over the 3 x 3 samples around it; the edges, which repeat
    // themselves, are left out.
    for (int row = 1; row + 1 < samples; row += 3)
        for (int column = 1; column + 1 < samples; column += 3)
        {
            float smoothed = 0.0f;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx)
                    smoothed += ground(column + dx, row + dz).y / 9.0f;
            const Ogre::Vector3 centre = ground(column, row);
            bool found = false;
            const float height = piece->getHeightAt({centre.x, 0.0f, centre.z}, found);
            EXPECT_TRUE(found);
            // Truncation lowers each sample by less than one step, so the mean of nine is also low
            // by less than one step; that is the tolerance.
            EXPECT_NEAR(height, smoothed, step) << centre;
        }
    for (const Ogre::Vector3& beside : {low - Ogre::Vector3(10, 0, 10), box.getMaximum() + Ogre::Vector3(10, 0, 10)})
    {
        // Starts as true so that the check proves getHeightAt clears the flag outside the box,
        // where it returns -1000.
        bool found = true;
        EXPECT_EQ(piece->getHeightAt(beside, found), -1000.0f);
        EXPECT_FALSE(found);
    }
    // The sea (world height 0) in heightmap units.
    EXPECT_NEAR(low.y + piece->waterLevel * step, 0.0f, 1e-3f);
}

TEST_F(TLTerrainMeshTest, secondPieceOfTheSameMeshesAnswersAsTheFirst)
{
    const std::unique_ptr<TLTerrainMesh> first = islet("first");
    const std::unique_ptr<TLTerrainMesh> second = islet("second");
    // Both pieces point to the same Ogre mesh, so the second has to get its positions and
    // triangles from a mesh that is already loaded.
    EXPECT_EQ(first->getSurfaceEntity()->getMesh(), second->getSurfaceEntity()->getMesh());
    ASSERT_EQ(first->getPositions(), second->getPositions());
    const Ogre::AxisAlignedBox& box = first->getBoundingBox();
    // Ten points run across the box from low x and high z to high x and low z, at middle height.
    // Results are compared exactly, since equal positions must give equal arithmetic.
    for (float t = 0.05f; t < 1.0f; t += 0.1f)
    {
        const Ogre::Vector3 point = box.getMinimum() + box.getSize() * Ogre::Vector3(t, 0.5f, 1.0f - t);
        // The slanted ray also crosses triangles away from the point: over a fall of 500 it moves
        // 50 in x and 25 in z.
        const Ogre::Ray ray(point + Ogre::Vector3(0, 500, 0), Ogre::Vector3(0.1f, -1.0f, 0.05f));
        EXPECT_EQ(first->rayIntersect(ray, false), second->rayIntersect(ray, false));
        EXPECT_EQ(first->rayIntersect(ray, true), second->rayIntersect(ray, true));
        // Two pieces that both miss would also agree, so a real hit is required; foundSecond below
        // serves the same purpose for heights.
        EXPECT_TRUE(second->rayIntersect(ray, false).first);
        EXPECT_EQ(first->intersects(Ogre::Sphere(point, 20.0f)), second->intersects(Ogre::Sphere(point, 20.0f)));
        bool foundFirst = false, foundSecond = false;
        EXPECT_EQ(first->getHeightAt(point, foundFirst), second->getHeightAt(point, foundSecond));
        EXPECT_TRUE(foundSecond);
    }
}

TEST_F(TLTerrainMeshTest, destructionLeavesTheSceneEmptyButKeepsTheEngineMeshes)
{
    // reset destroys the piece at once, so the checks below see the scene after its destructor.
    islet("gone").reset();
    EXPECT_FALSE(engine.scene->hasSceneNode("gone_terrain_node"));
    EXPECT_FALSE(engine.scene->hasEntity("gone_surface_terrain"));
    EXPECT_FALSE(engine.scene->hasEntity("gone_underwater_terrain"));
    EXPECT_EQ(root->numChildren(), 0u);
    // The mesh resource must outlive the piece, because other pieces may share it, as the previous
    // test shows.
    EXPECT_TRUE(Ogre::MeshManager::getSingleton().resourceExists("sample_islet_surface.mesh.xml", "General"));
}

TEST_F(TLTerrainMeshTest, managerFilesTheMeshPieceWithACoastAndTellsThePathGrid)
{
    // Declared outside the block so that it outlives the manager, which was given its address.
    FakeHost host;
    {
        TLTerrainManager manager(root, &host);
        manager.createTerrainFromMesh("islet", "sample_islet_surface.mesh.xml", "sample_islet_underwater.mesh.xml",
                                      48, 128, Ogre::Vector3::UNIT_SCALE);
        ASSERT_EQ(manager.getEntries().size(), 1u);
        const TLTerrainEntry& entry = *manager.getEntries()[0];
        EXPECT_EQ(entry.piece, manager.findPiece("islet"));
        ASSERT_NE(entry.coast, nullptr);
        // The shore points lie on the islet's water line.
        ASSERT_FALSE(entry.coast->getShorePoints().empty());
        // Shore points are found on the coast's own terms and heights come from the smoothed
        // heightmap, so the two agree only roughly.
        for (const Ogre::Vector3& shore : entry.coast->getShorePoints())
            EXPECT_NEAR(manager.getHeight(shore.x, shore.z), 0.0f, 15.0f) << shore;
        ASSERT_EQ(host.added.size(), 1u);
        // The host is told of the piece together with the first of the two numbers, 48. The cast
        // gives the pair a pointer to the const base type, to match what the host recorded.
        EXPECT_EQ(host.added[0], std::make_pair(static_cast<const TLTerrainPiece*>(entry.piece), 48));
        EXPECT_TRUE(log.contains("TLTerrainManager::createTerrainFromMesh"));
        // The islet's top stands 30 above the sea at its centre, less the
        // heightmap's smoothing of the peak.
        EXPECT_NEAR(manager.getHeight(3600.0f, 0.0f), 30.0f, 2.0f);

        // A taken name and a broken mesh add nothing.
        manager.createTerrainFromMesh("islet", "sample_islet_surface.mesh.xml",
                                      "sample_islet_underwater.mesh.xml", 48, 128, Ogre::Vector3::UNIT_SCALE);
        EXPECT_TRUE(log.contains("Terrain 'islet' already exists"));
        EXPECT_THROW(manager.createTerrainFromMesh("other", "missing.mesh.xml", "missing.mesh.xml", 48, 128,
                                                   Ogre::Vector3::UNIT_SCALE),
                     OgreExt::Exception);
        manager.createTerrainFromMesh("nan", "sample_islet_surface.mesh.xml", "sample_islet_underwater.mesh.xml",
                                      48, 128, Ogre::Vector3(std::nanf(""), 1, 1));
        EXPECT_EQ(manager.getEntries().size(), 1u);
        EXPECT_EQ(host.added.size(), 1u);
    }
    // The manager's destructor has run by here and must have taken its nodes off the parent it was
    // given.
    EXPECT_EQ(root->numChildren(), 0u);
}
