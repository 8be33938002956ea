#pragma once

#include "TLTerrainOctree.h"
#include "TLTerrainPiece.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreString.h>
#include <OgreVector.h>

#include <string>
#include <vector>

namespace Ogre
{
class Entity;
class SceneNode;
}
class TLTerrainMeshFile;

// A terrain piece modelled as two meshes, the land above the sea and the
// ground under it, read from the engine's XML mesh text.  Its triangles sit in
// an octree for ray and sphere queries, and a heightmap rendered from them
// lets heights, the coast and the path grid treat it as a height-map piece.
// Positions are world positions (scaled as read); its node stays at the origin.
class TLTerrainMesh : public TLTerrainPiece
{
public:
    // Throws the engine exception 9 "Failed to create entity." when a mesh
    // cannot be read (the reason is logged) or when the two meshes together
    // have no extent to derive a heightmap over.
    TLTerrainMesh(const std::string& name, const std::string& surfaceMeshName,
                  const std::string& underwaterMeshName, int heightMapSize, Ogre::SceneNode* parentNode,
                  const Ogre::Matrix4& scale);
    ~TLTerrainMesh() override;

    const Ogre::String& getName() const override { return mName; }
    const Ogre::Vector3& getPosition() const override;
    // The triangles are world positions: the piece does not move.
    void setPosition(const Ogre::Vector3& /*position*/) override {}
    Ogre::SceneNode* getSceneNode() const override { return mNode; }
    bool intersects(const Ogre::Sphere& sphere) override;
    TLRayHit rayIntersect(const Ogre::Ray& ray, bool firstOnly) override;
    void getWorldTransforms(Ogre::Matrix4* transform) const override;
    void getWorldTransform(Ogre::Matrix4* transform) const override { *transform = mGridTransform; }
    void update(Ogre::Camera* /*camera*/, bool /*force*/) override {}
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }

    // Reads the mesh file into the octree and makes an entity of it; null,
    // with the reason logged, when the file is missing or broken.  A mesh the
    // engine already holds is shared, but its file is still read for the
    // triangles.
    Ogre::Entity* createEntity(const std::string& entityName, const std::string& meshName,
                               const Ogre::Matrix4& scale);

    const std::vector<Ogre::Vector3>& getPositions() const { return mPositions; }
    const TLTerrainOctreeNode& getOctree() const { return mOctree; }
    Ogre::Entity* getSurfaceEntity() const { return mSurfaceEntity; }
    Ogre::Entity* getUnderwaterEntity() const { return mUnderwaterEntity; }

private:
    void addTriangles(const TLTerrainMeshFile& file);
    void buildEngineMesh(const std::string& meshName, const TLTerrainMeshFile& file);
    // Attaches the entity in its render queue; refuses the piece when it is null.
    Ogre::Entity* attach(Ogre::Entity* entity, Ogre::uint8 queue, long line);
    void deriveHeightMap(int size);
    // Undoes what the constructor made, the engine meshes too, and throws.
    [[noreturn]] void refuse(long line);
    void destroyScene();

    std::string mName;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::Entity* mSurfaceEntity = nullptr;
    Ogre::Entity* mUnderwaterEntity = nullptr;
    Ogre::AxisAlignedBox mBox;
    Ogre::Matrix4 mGridTransform = Ogre::Matrix4::IDENTITY;
    std::vector<Ogre::Vector3> mPositions;
    TLTerrainOctreeNode mOctree;
    // Engine meshes this piece made; they outlive it unless it is refused.
    std::vector<std::string> mBuiltMeshes;
};
