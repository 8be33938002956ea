#pragma once

#include "PGCamera.h"

#include <OgreMatrix4.h>
#include <OgrePlane.h>
#include <OgreVector.h>

#include <vector>

class PGParameters;

// Finds, each frame, the part of the sea plane the rendering camera can see
// and the projector camera that spreads the water grid over just that part.
// The waves may rise and fall by the sea's strength, so the visible water is
// taken between two bound planes that far above and below the sea.  The
// projector stays at least elevation + strength above the water, so the grid
// never folds over however low the camera flies.  Owned by the water
// surface; main thread; scenery only.
class PGProjector
{
public:
    PGProjector(const Ogre::Vector3& point, const Ogre::Vector3& normal);

    void setBoundPlanes(float height);
    // False when none of the visible space lies between the bound planes.
    // Otherwise `range` maps the grid's unit square (u, v, z, 1), column
    // vectors, onto the projector's view of the visible water; z runs through
    // the clip depth from -1 to 1, so the grid's points are found where that
    // line meets the sea.  A camera looking exactly level is tilted slightly
    // first: a level aim would never meet the water.
    bool getMinMax(PGCamera& camera, const PGParameters& parameters, Ogre::Matrix4& range);

    const PGCamera& getProjector() const { return mProjector; }
    // The bounds of the visible water found by the last `getMinMax`, on the
    // bound planes (before they are flattened onto the sea).
    const std::vector<Ogre::Vector3>& getPoints() const { return mPoints; }
    const Ogre::Plane& getBasePlane() const { return mBase; }
    const Ogre::Plane& getUpperPlane() const { return mUpper; }
    const Ogre::Plane& getLowerPlane() const { return mLower; }

private:
    void collectPoints(const PGCamera& camera);
    void addCrossing(const Ogre::Plane& plane, const Ogre::Vector3& a, const Ogre::Vector3& b);
    static void levelTweak(PGCamera& camera);
    void placeProjector(const PGCamera& camera, float height);
    void aimProjector(const PGCamera& camera);
    Ogre::Matrix4 rangeOfPoints() const;

    Ogre::Vector3 mPoint;
    Ogre::Vector3 mNormal;
    Ogre::Plane mBase;
    Ogre::Plane mUpper;
    Ogre::Plane mLower;
    PGCamera mProjector;
    std::vector<Ogre::Vector3> mPoints;
};
