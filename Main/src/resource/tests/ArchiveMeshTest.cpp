/*
 * Checks that meshes can be declared by name and loaded later from a file inside a packed archive.
 * The fixture runs a headless engine with the archive factory registered; packMesh exports a small
 * mesh, packs it into a ".qma" file and adds its folder to the common archives. Tests then declare
 * a mesh name and create an entity, which is the moment the mesh file is actually needed. The
 * order of the fixture's members matters, since the engine's teardown uses the factory.
 */
#include "ArchiveMesh.h"

#include "HeadlessEngine.h"
#include "QMArchive.h"
#include "QMArchiveWriter.h"
#include "TempFolder.h"

#include <OgreArchiveManager.h>
#include <OgreEntity.h>
#include <OgreExt/ResourceLookup.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

namespace
{
// A one-triangle mesh using `material`, written as the engine writes mesh files.
void writeMesh(const std::string& path, const std::string& material)
{
    // The material stays registered after the export, so an entity made later from the file can
    // find it by name.
    Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("written", Ogre::RGN_DEFAULT);
    Ogre::SubMesh* sub = mesh->createSubMesh();
    // With its own vertex data the submesh needs no shared data on the mesh, and it frees that
    // data when destroyed.
    sub->useSharedVertices = false;
    sub->vertexData = new Ogre::VertexData();
    sub->vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    // Three corners of x, y, z with no index data: the vertices in sequence form the triangle.
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        3 * sizeof(float), 3, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    buffer->writeData(0, sizeof(corners), corners);
    sub->vertexData->vertexBufferBinding->setBinding(0, buffer);
    sub->vertexData->vertexCount = 3;
    sub->setMaterialName(material);
    // Ogre does not work out the bounds of a hand-built mesh, so they are given here to match the
    // corners: 0 to 1 in x and y, flat in z.
    mesh->_setBounds(Ogre::AxisAlignedBox(0, 0, 0, 1, 1, 0));
    Ogre::MeshSerializer().exportMesh(mesh.get(), path);
    // A manual mesh that was never loaded is never unloaded: its parts go by hand.
    while (mesh->getNumSubMeshes() > 0)
        mesh->destroySubMesh(0);
    // Frees the name "written", since createManual throws on a name already in use and each call
    // of this function needs it.
    Ogre::MeshManager::getSingleton().remove(mesh);
}

class ArchiveMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory must be known before packMesh adds an archive of type "QMA", or the manager
        // could not create it.
        Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
        scene = engine.root()->createSceneManager();
    }
    // Packs the mesh file under a folder of the archive, as the build packs its data.
    void packMesh(const std::string& fileName, const std::string& material)
    {
        std::filesystem::create_directories(folder.path("source/generated"));
        // The archive is written beside "source", not within it, so it is never among the files
        // being packed.
        std::filesystem::create_directories(folder.path("data"));
        writeMesh(folder.path("source/generated/" + fileName), material);
        QMArchiveWriter writer;
        std::string error;
        ASSERT_TRUE(writer.addFolder(folder.path("source"), &error)) << error;
        ASSERT_TRUE(writer.write(folder.path("data/samples.qma"), 0, &error)) << error;
        // The mesh lies under "generated/" in the packed folder but is found by its bare file
        // name, because QMArchive keys its entries without folders.
        ASSERT_TRUE(OgreExt::addCommonArchiveEx(folder.path("data"), "QMA"));
    }

    // Declared first and so destroyed last, after the engine has let go of the archives opened
    // from it.
    TempFolder folder{"archive_mesh"};
    QMArchiveFactory factory;   // outlives the engine, whose archive manager destroys archives through it
    HeadlessEngine engine;
    Ogre::SceneManager* scene = nullptr;
};
}

// A plain TEST without the fixture, as the name conversion needs no engine. Every slash is
// replaced, not just the first: "a/b/c" gives "a_b_c.mesh".
TEST(ArchiveMeshFileName, slashesBecomeUnderscoresAndTheMeshExtensionIsAdded)
{
    struct Case
    {
        const char* meshName;
        const char* fileName;
    };
    for (const Case& c : {Case{"GUI/Empty", "GUI_Empty.mesh"}, Case{"GUI/EmptyZEnabled", "GUI_EmptyZEnabled.mesh"},
                          Case{"a/b/c", "a_b_c.mesh"}, Case{"plain", "plain.mesh"}})
        EXPECT_EQ(c.fileName, archiveMeshFileName(c.meshName)) << c.meshName;
}

TEST_F(ArchiveMeshTest, aDeclaredMeshIsReadFromItsArchiveFile)
{
    packMesh("GUI_Marker.mesh", "Test/Marker");
    ASSERT_TRUE(declareArchiveMesh("GUI/Marker"));
    // Creating the entity loads the declared mesh, so the checks below see what came out of
    // "GUI_Marker.mesh": one submesh, its material name and three vertices.
    const Ogre::Entity* entity = scene->createEntity("marker", "GUI/Marker");
    ASSERT_EQ(1u, entity->getNumSubEntities());
    EXPECT_EQ("Test/Marker", entity->getSubEntity(0)->getMaterialName());
    EXPECT_EQ(3u, entity->getMesh()->getSubMesh(0)->vertexData->vertexCount);
}

// Covers both ways a name can be taken: by a mesh the engine already holds and by an earlier
// declaration. Neither needs a mesh file, as declaring does not load.
TEST_F(ArchiveMeshTest, aKnownMeshIsNotDeclaredAgain)
{
    Ogre::MeshManager::getSingleton().createManual("GUI/Known", Ogre::RGN_DEFAULT);
    EXPECT_FALSE(declareArchiveMesh("GUI/Known"));
    ASSERT_TRUE(declareArchiveMesh("GUI/Once"));
    EXPECT_FALSE(declareArchiveMesh("GUI/Once"));
}

TEST_F(ArchiveMeshTest, aMissingFileFailsAsAMissingMeshDoesAndCanBeTriedAgain)
{
    ASSERT_TRUE(declareArchiveMesh("GUI/Later"));
    try
    {
        scene->createEntity("first", "GUI/Later");
        ADD_FAILURE() << "an entity without its mesh file";
    }
    catch (const Ogre::FileNotFoundException& e)
    {
        // The message has to name the file looked for, "GUI_Later.mesh", and not just the mesh
        // "GUI/Later".
        EXPECT_NE(std::string::npos, e.getDescription().find("GUI_Later.mesh"));
    }
    // The file arrives only now, and the mesh is not declared again: the first declaration must
    // survive the failed load.
    packMesh("GUI_Later.mesh", "Test/Later");
    const Ogre::Entity* entity = scene->createEntity("second", "GUI/Later");
    EXPECT_EQ("Test/Later", entity->getSubEntity(0)->getMaterialName());
}

TEST_F(ArchiveMeshTest, aMeshExistsWhenTheEngineHoldsItOrAnArchiveHoldsItsFile)
{
    packMesh("Packed_far.mesh", "Test/Packed");
    Ogre::MeshManager::getSingleton().createManual("Made_far.mesh", Ogre::RGN_DEFAULT);
    ASSERT_TRUE(declareArchiveMesh("GUI/Declared"));
    struct Case
    {
        const char* meshName;
        bool exists;
    };
    // "GUI/Declared" has no file and counts through its declaration alone. "packed_far" is false
    // although case is ignored in the archive, which shows that the question does not add ".mesh"
    // to a name.
    for (const Case& c : {Case{"Packed_far.mesh", true}, Case{"Made_far.mesh", true}, Case{"GUI/Declared", true},
                          Case{"Absent_far.mesh", false}, Case{"packed_far", false}, Case{"", false}})
        EXPECT_EQ(c.exists, meshResourceExists(c.meshName)) << c.meshName;
    // Asking loads nothing.
    EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists("Packed_far.mesh"));
}
