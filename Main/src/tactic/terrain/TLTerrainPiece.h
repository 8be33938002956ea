#pragma once

#include "ROAMHeight.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreRay.h>
#include <OgreSphere.h>
#include <OgreString.h>
#include <OgreVector.h>

#include <utility>

namespace Ogre
{
class Camera;
class SceneNode;
}

// The first hit of a ray: whether there is one, and its ray parameter.
using TLRayHit = std::pair<bool, float>;

// One piece of a battle's ground, as the terrain manager and every caller
// outside the terrain see it.  Heightmap coordinates: sample (i, j) of a map of
// size N sits at the piece-local point (i, h, j); `getWorldTransform` maps
// local to world.  Scripts hold pieces as script objects, which learn through
// the piece's script life whether it still exists.  Main thread only.
class TLTerrainPiece : public ScriptTarget
{
public:
    TLTerrainPiece() = default;
    TLTerrainPiece(const TLTerrainPiece&) = delete;
    TLTerrainPiece& operator=(const TLTerrainPiece&) = delete;
    virtual ~TLTerrainPiece() = default;

    virtual const Ogre::String& getName() const = 0;
    virtual const Ogre::Vector3& getPosition() const = 0;
    virtual void setPosition(const Ogre::Vector3& position) = 0;
    virtual Ogre::SceneNode* getSceneNode() const = 0;
    virtual bool intersects(const Ogre::Sphere& sphere) = 0;
    // With firstOnly the first hit of the piece's search order, not
    // necessarily the nearest.
    virtual TLRayHit rayIntersect(const Ogre::Ray& ray, bool firstOnly) = 0;
    // The same question asked for one machine's screen (a pick, the sun's
    // flares): a piece that keeps answers keeps these apart from logic's, so
    // what one machine draws never changes what the battle is answered.
    virtual TLRayHit rayIntersectForView(const Ogre::Ray& ray, bool firstOnly) { return rayIntersect(ray, firstOnly); }
    virtual void getWorldTransforms(Ogre::Matrix4* transform) const = 0;
    virtual void getWorldTransform(Ogre::Matrix4* transform) const = 0;
    // A null camera means the battle's main camera.
    virtual void update(Ogre::Camera* camera, bool force) = 0;
    virtual const Ogre::AxisAlignedBox& getBoundingBox() const = 0;

    // The world height of the heightmap sample under `point` (no
    // interpolation); -1000 and found false outside the map, whose edges
    // (local 0 and N) count as outside.
    float getHeightAt(const Ogre::Vector3& point, bool& found) const;

    SharedRef<ROAMHeightMap> heightMap;
    // Sea level (world height 0) in heightmap units; the coast reads it.
    float waterLevel = 0.0f;
};
