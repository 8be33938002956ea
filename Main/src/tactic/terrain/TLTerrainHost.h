#pragma once

#include "Attribute.h"

#include <string>

namespace Ogre
{
class Camera;
}

// What the tactical level lends its terrain: the main camera, which culls
// the patches when an update names no camera, and the configuration.
class TLTerrainHost
{
public:
    virtual ~TLTerrainHost() = default;
    // Null while the level has no camera.
    virtual Ogre::Camera* getMainCamera() const = 0;
    // The stored value at a dotted path ("TLevel.HaveLandscape"), or null.
    virtual AttributeRef getConfigValue(const std::string& path) const = 0;
};
