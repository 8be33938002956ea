#pragma once

#include "ScriptTarget.h"

#include <OgreVector.h>

#include <string>

namespace Ogre
{
class SceneNode;
}

class TLAreaAppearance;
class TLAreaFactory;
class TLAreaMinimapRenderable;

// A named flat region of the map at height 0, drawn by its appearance and
// by an outline on the minimap.  Retreating units, deployment zones and the
// airfields' catapults ask it geometric questions; the answers are pure
// functions of the area and the point, so every machine of a network battle
// gets the same ones.  Made and destroyed only through its factory (the
// area manager calls it); owns its appearance, its outline and its scene
// node.  Main thread only.
class TLArea : public ScriptTarget
{
public:
    virtual ~TLArea();
    TLArea(const TLArea&) = delete;
    TLArea& operator=(const TLArea&) = delete;

    // World x and z.
    virtual bool isInside(float x, float z) const = 0;
    bool isInside(const Ogre::Vector3& position) const { return isInside(position.x, position.z); }
    virtual Ogre::Vector3 getNearestInsidePoint(const Ogre::Vector3& point, float margin) const = 0;
    virtual Ogre::Vector3 getNearestOutsidePoint(const Ogre::Vector3& point, float margin) const = 0;
    // Where a ray from the centre along `direction` leaves the area, moved
    // on by the margin.
    virtual Ogre::Vector3 getOutsidePoint(const Ogre::Vector3& direction, float margin) const = 0;
    // Rebuilds the drawn form.
    virtual void setDimensions(float d1, float d2) = 0;
    virtual void getDimensions(float& d1, float& d2) const = 0;

    // Moves the area (and what draws it) under `parent`; null only detaches.
    // The position is then relative to that node.
    void attachToNode(Ogre::SceneNode* parent);
    void setParentNode(Ogre::SceneNode* parent) { attachToNode(parent); }
    // The height is ignored: every area lies at height 0.
    void setPosition(const Ogre::Vector3& position);
    void setVisible(bool visible);
    bool isVisible() const;
    // A change redraws the minimap through the manager's hook.
    void setMinimapVisible(bool visible);
    bool isMinimapVisible() const;

    const std::string& getName() const { return mName; }
    TLAreaFactory* getFactory() const { return mFactory; }
    const std::string& getType() const;
    TLAreaAppearance* getAppearance() const { return mAppearance; }
    TLAreaMinimapRenderable* getMinimapOutline() const { return mOutline; }
    // Null while detached.
    Ogre::SceneNode* getSceneNode() const { return mNode; }

protected:
    // Hangs the area under the manager's root node when there is a manager.
    // The kind then sets its dimensions and builds its geometry.
    TLArea(const std::string& name, TLAreaFactory* factory, TLAreaAppearance* appearance);

    // The node's position relative to its parent, and in the world.
    Ogre::Vector3 getCentre() const;
    Ogre::Vector3 getWorldCentre() const;
    // The first steps of every kind's geometry build: false when the
    // appearance takes no primitives, so nothing is to be built.
    bool beginGeometry();
    // The appearance's primitive type when the kinds can emit it; throws
    // (naming `function`) otherwise.
    int checkedPrimitiveType(const char* function) const;
    // One border segment as points or a line, as the appearance takes it.
    void emitBorderSegment(int type, const Ogre::Vector2& a, const Ogre::Vector2& b);

private:
    std::string mName;
    TLAreaFactory* mFactory;
    TLAreaAppearance* mAppearance;
    TLAreaMinimapRenderable* mOutline;
    Ogre::SceneNode* mNode = nullptr;
};
