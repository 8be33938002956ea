#pragma once

#include <map>
#include <vector>

#include <OgreVector.h>

class TLUnit;

namespace Ogre
{
class Camera;
class Entity;
class Renderable;
class Material;
class Node;
class SceneManager;
}

// What the cockpit pass draws from: the battle's camera and scene, the unit
// the local player sits in (null for none), and in network play every
// player's unit, which is shown whatever the view hid.
struct TLCockpitView
{
    Ogre::Camera* camera = nullptr;
    Ogre::SceneManager* scene = nullptr;
    TLUnit* unit = nullptr;
    std::vector<TLUnit*> shownUnits;
};

// What the cockpit's own render pass draws in front of the world: the
// cockpit meshes, the units drawn with them, and the units to put back into
// the cockpit's queue once the cockpit meshes are brought up to date.  The
// battle owns one; the units and the cockpit manager fill and empty it.
// Main thread only.
class TLCockpitRenderPass
{
public:
    static constexpr int COCKPIT_QUEUE = 96;

    // A unit moved out of the cockpit's queue: marked to come back when
    // `on`, else forgotten by the pass.
    void setUnitInPass(TLUnit* unit, bool on);
    // Every unit of the pass is marked to come back when `markUnits`; the
    // pass then keeps no unit.
    void reset(bool markUnits);
    void moveMarkedUnitsToCockpitQueue();
    // Nothing is left to draw or to put back.
    void clear();

    // Draws the cockpit and the units of the pass over all the world drawn
    // so far, seen from the cockpit's eye with the unit moved to the origin
    // (near everything the eye sees, depth keeps its precision).  Camera,
    // unit and pass units are where they were afterwards.
    void renderCockpit(const TLCockpitView& view);
    // The cockpit guns' tracers over everything, seen from the camera.
    void renderCockpitTracers(Ogre::Camera& camera, Ogre::SceneManager& scene);

    void addEntity(Ogre::Entity* entity);
    // Every occurrence goes.
    void removeEntity(Ogre::Entity* entity);
    void addUnit(TLUnit* unit);
    // A unit that goes away leaves every list.
    void forgetUnit(TLUnit* unit);
    // An entity about to be destroyed leaves the installed battle's pass.
    static void forgetDestroyedEntity(Ogre::Entity* entity);

    std::vector<Ogre::Entity*> mEntities;
    std::vector<TLUnit*> mUnits;
    std::vector<TLUnit*> mMarkedUnits;
    std::map<Ogre::Renderable*, Ogre::Material*> mRenderables;

private:
    void moveOtherUnits(TLUnit& unit, const Ogre::Vector3& by, std::map<TLUnit*, Ogre::Vector3>& moved);
    void drawPass(Ogre::SceneManager& scene, const Ogre::Node* attachment);
};
