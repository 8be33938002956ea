/*
 * Supplies static geometry tests with meshes built in memory and a fixture to use them in.
 * TestMeshes turns one list of box vertices into Ogre buffers of several layouts and index widths,
 * and reads a renderable's buffers back into the same vertex type, so a test can compare what went
 * in with what came out. StaticSceneryFixture adds a static-object manager, made on request, to
 * the unit manager's scene.
 */
#pragma once

#include "TLStaticObjectManager.h"
#include "TLStaticRenderable.h"
#include "TreeValues.h"
#include "UnitManagerTestSupport.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One vertex as the cluster renderables keep it.
struct StaticVertex
{
    // Eight floats in this order, 12 + 12 + 8 = 32 bytes, which is how readVertices steps through
    // the buffer.
    Ogre::Vector3 position;
    Ogre::Vector3 normal;
    Ogre::Vector2 uv;
};

// How a test mesh lays out its vertices: each element in its own buffer,
// one interleaved buffer in the renderable's own order, or one interleaved
// buffer in another order with a colour between (36 bytes).
enum class TestLayout
{
    SEPARATE,
    INTERLEAVED,
    // Texture coordinates at 0, colour at 8, normal at 12 and position at 24, so code that assumes
    // the renderable's own order reads wrong values.
    PADDED,
};

// Builds the meshes the static geometry is copied from, without files: a
// box of two materials ("Test/StaticRed": the three faces toward -x, -y,
// -z with 16-bit indices; "Test/StaticBlue": the other three, 32-bit), four
// vertices per face.  `omit` leaves one element out of the declaration.
class TestMeshes
{
public:
    static constexpr const char* RED = "Test/StaticRed";
    static constexpr const char* BLUE = "Test/StaticBlue";
    static constexpr int FACE_VERTICES = 4;
    static constexpr int FACES_PER_MATERIAL = 3;

    static void makeMaterials()
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        // Called by the fixture, makeBox and material alike, so names already there are passed
        // over; Ogre refuses to create one twice.
        for (const char* name : {RED, BLUE})
            if (!materials.resourceExists(name))
                materials.create(name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }
    static Ogre::MaterialPtr material(const char* name)
    {
        makeMaterials();
        return Ogre::MaterialManager::getSingleton().getByName(name);
    }

    // The box's vertices of one material, as the mesh holds them.
    static std::vector<StaticVertex> boxVertices(int materialIndex, float scale = 1.0f)
    {
        std::vector<StaticVertex> vertices;
        for (int face = 0; face < FACES_PER_MATERIAL; ++face)
        {
            // The face number is the axis of the normal, and the next two axes, wrapping round,
            // span the face: face 1 has its normal along y, u along z and v along x.
            Ogre::Vector3 normal = Ogre::Vector3::ZERO;
            normal[face] = materialIndex == 0 ? -1.0f : 1.0f;
            Ogre::Vector3 u = Ogre::Vector3::ZERO;
            u[(face + 1) % 3] = 1.0f;
            Ogre::Vector3 v = Ogre::Vector3::ZERO;
            v[(face + 2) % 3] = 1.0f;
            // For the blue material, face 0 and corner (-1, -1), the position is (1, -1, -1) and
            // the texture coordinate (0, 0.25). The first coordinate runs from 0 to 1 and the
            // second only from 0.25 to 0.75, so swapping them shows. The normal is not scaled.
            const float corners[FACE_VERTICES][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners)
                vertices.push_back({(normal + u * corner[0] + v * corner[1]) * scale, normal,
                                    Ogre::Vector2(corner[0] * 0.5f + 0.5f, corner[1] * 0.25f + 0.5f)});
        }
        return vertices;
    }

    // `scale` multiplies the positions (a box of half-size `scale`).
    static Ogre::MeshPtr makeBox(const std::string& name, TestLayout layout,
                                 Ogre::VertexElementSemantic omit = Ogre::VES_BLEND_WEIGHTS, float scale = 1.0f)
    {
        // The default `omit` names an element that no layout holds, so nothing is left out unless
        // a test asks.
        makeMaterials();
        Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(
            name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        for (int materialIndex = 0; materialIndex < 2; ++materialIndex)
        {
            Ogre::SubMesh* sub = mesh->createSubMesh();
            sub->useSharedVertices = false;
            sub->setMaterialName(materialIndex == 0 ? RED : BLUE);
            // The submesh owns the vertex data from here on and deletes it with itself.
            sub->vertexData = makeVertexData(boxVertices(materialIndex, scale), layout, omit);
            fillIndices(*sub->indexData, materialIndex == 0 ? Ogre::HardwareIndexBuffer::IT_16BIT
                                                            : Ogre::HardwareIndexBuffer::IT_32BIT);
        }
        // A manual mesh does not work out its bounds from the vertices, and Ogre culls by them.
        mesh->_setBounds(Ogre::AxisAlignedBox(-scale, -scale, -scale, scale, scale, scale));
        // Only a loaded mesh gives its submeshes back when the engine goes;
        // one no entity ever showed would keep them otherwise.
        mesh->load();
        return mesh;
    }

    // Two triangles per face, as 0 1 2  0 2 3 from the face's first vertex.
    static std::vector<std::uint32_t> faceIndices(int faces)
    {
        std::vector<std::uint32_t> indices;
        // The second face gives 4 5 6  4 6 7.
        for (int face = 0; face < faces; ++face)
            for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(static_cast<std::uint32_t>(face * FACE_VERTICES) + corner);
        return indices;
    }

    // Every vertex of the impl's buffer in use.
    static std::vector<StaticVertex> readVertices(const TLStaticRenderableImpl& impl)
    {
        std::vector<StaticVertex> vertices(impl.getVertexCount());
        // An impl without geometry returns here, before any buffer is asked for or locked.
        if (vertices.empty())
            return vertices;
        const Ogre::HardwareVertexBufferSharedPtr& buffer = impl.getVertexBuffer();
        // Locks only the part in use, as the buffer may be larger; the guard unlocks it on return.
        Ogre::HardwareBufferLockGuard lock(buffer, 0, vertices.size() * TLStaticRenderableImpl::VERTEX_SIZE,
                                           Ogre::HardwareBuffer::HBL_READ_ONLY);
        const auto* floats = static_cast<const float*>(lock.pData);
        for (StaticVertex& vertex : vertices)
        {
            vertex.position = Ogre::Vector3(floats[0], floats[1], floats[2]);
            vertex.normal = Ogre::Vector3(floats[3], floats[4], floats[5]);
            vertex.uv = Ogre::Vector2(floats[6], floats[7]);
            floats += 8;
        }
        return vertices;
    }

    // The impl's index list of the last fill.
    static std::vector<std::int32_t> readIndices(const TLStaticRenderableImpl& impl)
    {
        std::vector<std::int32_t> indices(impl.getIndexCount());
        if (indices.empty())
            return indices;
        Ogre::HardwareBufferLockGuard lock(impl.getIndexBuffer(), 0, indices.size() * sizeof(std::int32_t),
                                           Ogre::HardwareBuffer::HBL_READ_ONLY);
        // Copied as 32-bit numbers, whatever index width the source mesh had.
        std::memcpy(indices.data(), lock.pData, indices.size() * sizeof(std::int32_t));
        return indices;
    }

private:
    struct Element
    {
        Ogre::VertexElementSemantic semantic;
        Ogre::VertexElementType type;
    };

    static Ogre::VertexData* makeVertexData(const std::vector<StaticVertex>& vertices, TestLayout layout,
                                            Ogre::VertexElementSemantic omit)
    {
        auto* data = new Ogre::VertexData();
        data->vertexStart = 0;
        data->vertexCount = vertices.size();
        const std::vector<Element> order =
            layout == TestLayout::PADDED
                ? std::vector<Element>{{Ogre::VES_TEXTURE_COORDINATES, Ogre::VET_FLOAT2},
                                       {Ogre::VES_DIFFUSE, Ogre::VET_UBYTE4_NORM},
                                       {Ogre::VES_NORMAL, Ogre::VET_FLOAT3},
                                       {Ogre::VES_POSITION, Ogre::VET_FLOAT3}}
                : std::vector<Element>{{Ogre::VES_POSITION, Ogre::VET_FLOAT3},
                                       {Ogre::VES_NORMAL, Ogre::VET_FLOAT3},
                                       {Ogre::VES_TEXTURE_COORDINATES, Ogre::VET_FLOAT2}};
        std::vector<std::size_t> offsets;
        std::size_t offset = 0;
        unsigned short source = 0;
        for (const Element& element : order)
        {
            const bool separate = layout == TestLayout::SEPARATE;
            // An omitted element is missing from the declaration only. Its bytes stay in the
            // buffer, so the stride and the other offsets do not move: without the normal, an
            // interleaved texture coordinate is still at 24.
            if (element.semantic != omit)
                data->vertexDeclaration->addElement(separate ? source : 0, separate ? 0 : offset, element.type,
                                                    element.semantic);
            // Pushed for an omitted element too, because bindBuffer pairs offsets and elements by
            // index.
            offsets.push_back(separate ? 0 : offset);
            offset += Ogre::VertexElement::getTypeSize(element.type);
            ++source;
        }
        if (layout == TestLayout::SEPARATE)
        {
            // The buffer's number has to match the source given to addElement above. Each holds
            // one element, hence the single offset 0.
            for (unsigned short i = 0; i < order.size(); ++i)
                bindBuffer(*data, i, vertices, {order[i]}, {0});
        }
        else
        {
            bindBuffer(*data, 0, vertices, order, offsets);
        }
        return data;
    }

    static void bindBuffer(Ogre::VertexData& data, unsigned short source, const std::vector<StaticVertex>& vertices,
                           const std::vector<Element>& elements, const std::vector<std::size_t>& offsets)
    {
        // The stride of one vertex: 32 bytes interleaved, 36 padded, or just the one element's
        // size when separate.
        std::size_t size = 0;
        for (const Element& element : elements)
            size += Ogre::VertexElement::getTypeSize(element.type);
        // The last argument asks for a shadow copy in system memory, from which a write-only
        // buffer can still be read.
        Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            size, vertices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
        // Bytes that no element below writes, such as the padded layout's colour, keep this
        // filling instead of passing for zeros.
        std::vector<unsigned char> bytes(size * vertices.size(), 0xcd);
        for (std::size_t i = 0; i < vertices.size(); ++i)
            for (std::size_t e = 0; e < elements.size(); ++e)
            {
                // In the padded layout the normal of vertex 2 goes to byte 2 * 36 + 12 = 84.
                unsigned char* at = bytes.data() + i * size + offsets[e];
                if (elements[e].semantic == Ogre::VES_POSITION)
                    std::memcpy(at, vertices[i].position.ptr(), 12);
                else if (elements[e].semantic == Ogre::VES_NORMAL)
                    std::memcpy(at, vertices[i].normal.ptr(), 12);
                else if (elements[e].semantic == Ogre::VES_TEXTURE_COORDINATES)
                    std::memcpy(at, vertices[i].uv.ptr(), 8);
            }
        buffer->writeData(0, bytes.size(), bytes.data(), true);
        data.vertexBufferBinding->setBinding(source, buffer);
    }

    static void fillIndices(Ogre::IndexData& data, Ogre::HardwareIndexBuffer::IndexType type)
    {
        const std::vector<std::uint32_t> indices = faceIndices(FACES_PER_MATERIAL);
        data.indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            type, indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
        data.indexStart = 0;
        data.indexCount = indices.size();
        if (type == Ogre::HardwareIndexBuffer::IT_32BIT)
        {
            data.indexBuffer->writeData(0, indices.size() * 4, indices.data(), true);
            return;
        }
        // Narrowing loses nothing: three faces of four vertices give 11 as the highest index.
        const std::vector<std::uint16_t> shortIndices(indices.begin(), indices.end());
        data.indexBuffer->writeData(0, shortIndices.size() * 2, shortIndices.data(), true);
    }
};

// A battle's scene with the unit root that the host lends, a unit manager
// and, once made, a static-object manager; every case starts from fresh
// meshes and settings.
class StaticSceneryFixture : public UnitManagerFixture
{
protected:
    StaticSceneryFixture()
    {
        // Set before make, so that the unit manager is built with the root already lent.
        host.unitRoot = unitRoot;
        make();
        TestMeshes::makeMaterials();
    }
    // The static objects go first, while the base fixture's unit manager and scene still stand.
    ~StaticSceneryFixture() override { statics.reset(); }

    TLStaticObjectManager& makeStatics()
    {
        // Assigning alone would build the new manager while the old one still lives; this way
        // there is never more than one. References from an earlier call are dead afterwards.
        statics.reset();
        statics = std::make_unique<TLStaticObjectManager>();
        return *statics;
    }
    ObjectAttributeRef levelConfig() { return getChildObject(host.config, "TLevel", true); }
    void setFastUpdate(bool on) { writeChildValue<BooleanAttribute>(levelConfig(), "SOFastUpdateEnabled", on); }
    // The scene manager owns the entity, so a test must not delete it.
    Ogre::Entity* entityOf(const Ogre::MeshPtr& mesh) { return world.scene->createEntity(mesh); }

    std::unique_ptr<TLStaticObjectManager> statics;
};
