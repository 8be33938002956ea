#pragma once

#include "Attribute.h"

#include <OgreColourValue.h>

#include <string>

namespace Ogre
{
class Camera;
class SceneNode;
}
class TLTerrainPiece;

// What the tactical level lends its terrain: the main camera, which culls
// the patches when an update names no camera and rivers see selection
// rectangles with, the configuration, the ambient light, the node the coast's
// waves hang on and the editor mode; and
// what it hears of the terrain, so that the AI path grid, which lives above
// the terrain, follows the pieces.
class TLTerrainHost
{
public:
    virtual ~TLTerrainHost() = default;
    // Null while the level has no camera.
    virtual Ogre::Camera* getMainCamera() const = 0;
    // The stored value at a dotted path ("TLevel.HaveLandscape"), or null.
    virtual AttributeRef getConfigValue(const std::string& path) const = 0;
    // A new piece, with the side of the path grid its script asked for; the
    // piece lives until onTerrainDestroyed.
    virtual void onTerrainPieceAdded(const TLTerrainPiece* /*piece*/, int /*pathMapSize*/) const {}
    // The terrain manager is going, with every piece.
    virtual void onTerrainDestroyed() const {}
    // The light the coast line is tinted with.
    virtual const Ogre::ColourValue& getAmbientLight() const { return Ogre::ColourValue::White; }
    // Where the coast's waves hang; null hangs them under the terrain's own node.
    virtual Ogre::SceneNode* getUnitRoot() const { return nullptr; }
    // The mission editor runs the battle: rivers show their control points.
    virtual bool isEditorMode() const { return false; }
};
