#pragma once

#include <OgreColourValue.h>
#include <OgrePlane.h>
#include <OgreSimpleRenderable.h>

// A rectangular grid of coloured lines lying in a plane of the scene (the
// strategic map's grid layer).  Built once from its parameters and never
// changed; it owns its vertex data.  The lines take their colour from the
// vertices; it draws unlit unless its owner gives it another material.  Main
// thread only.
class Grid : public Ogre::SimpleRenderable
{
public:
    // Bytes per vertex: position, packed colour, texture coordinate.
    static constexpr std::size_t VERTEX_SIZE = 24;

    // `width` and `height` in world units, lying along the plane's local x and
    // y; the segment counts are at least 1.  The plane's local frame is found
    // as the engine's plane meshes find it (y along `up`).  Throws
    // OgreExt::Exception 4 when `up` is parallel to the plane's normal.
    Grid(const Ogre::String& name, const Ogre::Plane& plane, Ogre::Real width, Ogre::Real height, int xSegments,
         int ySegments, const Ogre::Vector3& up, const Ogre::ColourValue& colour);
    ~Grid() override;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    Ogre::Real getBoundingRadius() const override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;
};
