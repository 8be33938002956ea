#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;

// One vertex as the terrain meshes store it: 40 bytes at source 0.
struct TLTerrainVertex
{
    Ogre::Vector3 position;
    Ogre::Vector3 normal;
    Ogre::Vector2 uv0;
    Ogre::Vector2 uv1;
};
static_assert(sizeof(TLTerrainVertex) == 40, "the terrain's vertex buffer layout");

struct TLTerrainSubMeshData
{
    std::string material;
    // Triangle list into the file's shared vertices.
    std::vector<std::uint16_t> indexes;
};

// What a terrain mesh file holds (the engine's XML mesh text, shared geometry
// and triangle-list submeshes only), read without the engine so that a broken
// file can be refused before anything is made of it.  Each refusal is logged
// with its reason under the reader that found it.
class TLTerrainMeshFile
{
public:
    // Positions are multiplied by `scale` as they are read.  False when the
    // text is refused; what was read so far is then of no use.
    bool read(const std::string& text, const std::string& meshName, const Ogre::Matrix4& scale);

    std::vector<TLTerrainVertex> vertices;
    std::vector<TLTerrainSubMeshData> subMeshes;
    // Of the scaled positions.
    Ogre::AxisAlignedBox bounds;

private:
    bool readVB(const TiXmlElement* sharedGeometry, const Ogre::Matrix4& scale);
    static bool readVertex(const TiXmlElement* vertex, TLTerrainVertex& out, const Ogre::Matrix4& scale);
    // A submesh without faces adds nothing and is no failure.
    bool readSubMesh(const TiXmlElement* subMesh);
};
