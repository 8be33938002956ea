#pragma once

#include "TLAIPathManager.h"
#include "TLTerrainPiece.h"

#include <OgreImage.h>
#include <OgreMatrix4.h>

#include <functional>
#include <memory>
#include <string>

// A terrain piece that is only an extent: a square of `side` local units
// placed by a transform of its own.  Nothing of it is ever drawn.
class PathGridTestPiece : public TLTerrainPiece
{
public:
    PathGridTestPiece(int side, const Ogre::Matrix4& transform) : mTransform(transform)
    {
        heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(Ogre::Image(Ogre::PF_L8, Ogre::uint32(side),
                                                                           Ogre::uint32(side))));
    }
    const Ogre::String& getName() const override { return mName; }
    const Ogre::Vector3& getPosition() const override { return Ogre::Vector3::ZERO; }
    void setPosition(const Ogre::Vector3&) override {}
    Ogre::SceneNode* getSceneNode() const override { return nullptr; }
    bool intersects(const Ogre::Sphere&) override { return false; }
    TLRayHit rayIntersect(const Ogre::Ray&, bool) override { return TLRayHit(false, 0.0f); }
    void getWorldTransforms(Ogre::Matrix4* transform) const override { *transform = mTransform; }
    void getWorldTransform(Ogre::Matrix4* transform) const override { *transform = mTransform; }
    void update(Ogre::Camera*, bool) override {}
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }

private:
    Ogre::String mName = "test piece";
    Ogre::Matrix4 mTransform;
    Ogre::AxisAlignedBox mBox;
};

// Ground given as a function of the world point, counting the questions.
class PathGridTestGround : public TLAIPathGround
{
public:
    float getHeight(float x, float z) const override
    {
        ++asked;
        return height ? height(x, z) : -10.0f;
    }
    std::function<float(float, float)> height;
    mutable long asked = 0;
};

// A path manager over one square piece of `side` world units with its low
// corner at (x0, z0), whose land is what `isLand` says of a world point;
// cut into `cells` x `cells` cells.  The piece is a map of 4 x 4 samples
// scaled up, so that large grids cost no large height map.
struct PathGridTestWorld
{
    PathGridTestWorld(float side, std::function<bool(float, float)> isLand, int cells, float x0 = 0.0f,
                      float z0 = 0.0f)
        : piece(4, placement(side, x0, z0))
    {
        ground.height = [isLand](float x, float z) { return isLand(x, z) ? 5.0f : -5.0f; };
        manager.setGround(&ground);
        manager.addTerrainPiece(&piece);
        manager.recalculate(cells, cells, -0.2f);
    }
    static Ogre::Matrix4 placement(float side, float x0, float z0)
    {
        Ogre::Matrix4 transform;
        transform.makeTransform(Ogre::Vector3(x0, 0.0f, z0), Ogre::Vector3(side / 4.0f, 1.0f, side / 4.0f),
                                Ogre::Quaternion::IDENTITY);
        return transform;
    }
    // Land in the listed cells of a grid of 1 x 1 cells from the origin.
    static std::function<bool(float, float)> landCells(std::function<bool(int, int)> isLandCell)
    {
        return [isLandCell](float x, float z) { return isLandCell(int(x), int(z)); };
    }

    PathGridTestPiece piece;
    PathGridTestGround ground;
    TLAIPathManager manager;
};

#ifdef QM_TERRAIN_SAMPLES
#include "TLTerrainManager.h"

#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>

// The sample map's island as its map script makes it (8000 units square,
// centred on the origin, a path grid of 64 cells a side), in the running
// engine's scene, with a path manager laid over it as the level lays it.
struct SampleIslandPaths
{
    explicit SampleIslandPaths(Ogre::SceneManager* scene, int cells = 64)
    {
        Ogre::Root::getSingleton().loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        if (!groups.resourceLocationExists(QM_TERRAIN_SAMPLES, "General"))
            groups.addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
        groups.initialiseResourceGroup("General");
        if (!Ogre::MaterialManager::getSingleton().resourceExists("Test/Terrain", "General"))
            Ogre::MaterialManager::getSingleton().create("Test/Terrain", "General");
        terrain = std::make_unique<TLTerrainManager>(scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", cells,
                                            Ogre::Vector3(-4000.0f, -20.0f, -4000.0f),
                                            Ogre::Vector3(8000.0f, 400.0f, 8000.0f), true);
        paths.addTerrainPiece(terrain->findPiece("isle"));
        paths.recalculate(cells, cells, -0.2f);
    }
    ~SampleIslandPaths()
    {
        paths.clear();
        paths.forgetTerrainPieces();
    }

    TLAIPathManager paths;
    std::unique_ptr<TLTerrainManager> terrain;
};
#endif
