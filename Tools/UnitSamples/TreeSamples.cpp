#include "TreeSamples.h"

#include "TexturedSubMesh.h"

#include <OgreMesh.h>
#include <OgreMeshManager.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace
{
// Texture coordinates: bark in u 0.05 … 0.45, leaves in 0.55 … 0.95.
constexpr float BARK_U0 = 0.05f, BARK_U1 = 0.45f, LEAF_U0 = 0.55f, LEAF_U1 = 0.95f;

// Triangles listed vertex by vertex, each vertex its own.
class Triangles
{
public:
    void add(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& c, float u0, float u1)
    {
        const Ogre::Vector3 corners[3] = {a, b, c};
        const float uv[3][2] = {{u0, 1.0f}, {u1, 1.0f}, {(u0 + u1) * 0.5f, 0.0f}};
        for (int i = 0; i < 3; ++i)
        {
            mVertices.insert(mVertices.end(), {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1]});
            mFaces.push_back(static_cast<Ogre::uint16>(mFaces.size()));
        }
    }
    void addTo(Ogre::Mesh& mesh, const char* material) const { addTexturedSubMesh(mesh, mVertices, mFaces, material); }

private:
    std::vector<float> mVertices;
    std::vector<Ogre::uint16> mFaces;
};

Ogre::Vector3 around(float radius, float height, int side, int sides)
{
    const float angle = 2.0f * Ogre::Math::PI * float(side) / float(sides);
    return Ogre::Vector3(radius * std::cos(angle), height, radius * std::sin(angle));
}

// A four-sided trunk narrowing from `bottom` to `top` radius.
void addTrunk(Triangles& trunk, float height, float bottom, float top)
{
    for (int side = 0; side < 4; ++side)
    {
        const Ogre::Vector3 a = around(bottom, 0, side, 4), b = around(bottom, 0, side + 1, 4);
        const Ogre::Vector3 c = around(top, height, side, 4), d = around(top, height, side + 1, 4);
        trunk.add(a, b, d, BARK_U0, BARK_U1);
        trunk.add(a, d, c, BARK_U0, BARK_U1);
    }
}

// A cone of `sides` triangles from a ring at `base` up to its apex.
void addCone(Triangles& crown, float radius, float base, float apex, int sides)
{
    for (int side = 0; side < sides; ++side)
        crown.add(around(radius, base, side, sides), around(radius, base, side + 1, sides), Ogre::Vector3(0, apex, 0),
                  LEAF_U0, LEAF_U1);
}

// The shadow: a flat square a little above the ground.
void addShadow(Ogre::Mesh& mesh, float radius)
{
    Triangles shadow;
    const Ogre::Vector3 a(-radius, 0.2f, -radius), b(radius, 0.2f, -radius), c(radius, 0.2f, radius),
        d(-radius, 0.2f, radius);
    shadow.add(a, b, c, 0.0f, 1.0f);
    shadow.add(a, c, d, 0.0f, 1.0f);
    shadow.addTo(mesh, "Trees_Shadows");
}

Ogre::MeshPtr finish(const Ogre::MeshPtr& mesh, float radius, float height)
{
    mesh->_setBounds(Ogre::AxisAlignedBox(-radius, 0, -radius, radius, height, radius));
    mesh->_setBoundingSphereRadius(std::hypot(radius, height));
    mesh->load();
    return mesh;
}

// A palm 16 high: a slim trunk and seven drooping fronds, each two
// triangles out to 7.5, over a small cone that closes the head.
Ogre::MeshPtr makePalm()
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("sample_palm.mesh", Ogre::RGN_DEFAULT);
    Triangles trunk, crown;
    addTrunk(trunk, 13.0f, 0.7f, 0.45f);
    const int fronds = 7;
    const Ogre::Vector3 head(0, 13.0f, 0);
    for (int frond = 0; frond < fronds; ++frond)
    {
        const float angle = 2.0f * Ogre::Math::PI * float(frond) / float(fronds);
        const Ogre::Vector3 out(std::cos(angle), 0, std::sin(angle));
        const Ogre::Vector3 across(-out.z, 0, out.x);
        const Ogre::Vector3 middle = head + out * 4.0f + Ogre::Vector3(0, 2.5f, 0);
        const Ogre::Vector3 tip = head + out * 7.5f + Ogre::Vector3(0, -1.5f, 0);
        crown.add(head, middle - across * 1.4f, middle + across * 1.4f, LEAF_U0, LEAF_U1);
        crown.add(middle - across * 1.4f, tip, middle + across * 1.4f, LEAF_U0, LEAF_U1);
    }
    addCone(crown, 1.5f, 12.0f, 16.0f, 6);
    crown.addTo(*mesh, "Trees/SamplePalm");
    trunk.addTo(*mesh, "Trees/SamplePalm");
    addShadow(*mesh, 6.0f);
    return finish(mesh, 7.5f, 16.0f);
}

// A pine 15 high: a short trunk under two stacked cones.
Ogre::MeshPtr makePine()
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("sample_pine.mesh", Ogre::RGN_DEFAULT);
    Triangles trunk, crown;
    addTrunk(trunk, 4.0f, 0.6f, 0.4f);
    addCone(crown, 5.0f, 3.0f, 10.0f, 8);
    addCone(crown, 3.5f, 7.0f, 15.0f, 8);
    crown.addTo(*mesh, "Trees/SamplePine");
    trunk.addTo(*mesh, "Trees/SamplePine");
    addShadow(*mesh, 4.5f);
    return finish(mesh, 5.0f, 15.0f);
}

// 32 × 32, uncompressed 32-bit, rows from the top: bark with darker
// stripes on the left half, leaves with a faint checker on the right.
void writePicture(const std::string& path, const std::uint8_t bark[3], const std::uint8_t leaves[3])
{
    const int size = 32;
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, size, 0, size, 0, 32, 0x28};
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
        {
            const bool isBark = column < size / 2;
            const std::uint8_t* colour = isBark ? bark : leaves;
            const int shade = isBark ? (column % 4 == 0 ? -20 : 0) : ((row + column) % 2 == 0 ? 6 : -6);
            const auto channel = [shade](std::uint8_t value) {
                return static_cast<std::uint8_t>(std::min(255, std::max(0, int(value) + shade)));
            };
            // Blue, green, red, alpha.
            bytes.insert(bytes.end(), {channel(colour[2]), channel(colour[1]), channel(colour[0]), 255});
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}

void writeTreeSamples(const std::string& folder, Ogre::MeshSerializer& serializer)
{
    serializer.exportMesh(makePalm().get(), folder + "/sample_palm.mesh");
    serializer.exportMesh(makePine().get(), folder + "/sample_pine.mesh");
    // A palm's light yellow green and a pine's dark blue green, both far
    // from the plateau's grass (70, 140, 60).
    const std::uint8_t palmBark[3] = {125, 90, 55}, palmLeaves[3] = {160, 200, 40};
    const std::uint8_t pineBark[3] = {95, 65, 45}, pineLeaves[3] = {20, 80, 70};
    writePicture(folder + "/sample_palm.tga", palmBark, palmLeaves);
    writePicture(folder + "/sample_pine.tga", pineBark, pineLeaves);
}
