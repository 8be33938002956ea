#pragma once

#include <map>
#include <vector>

class TLUnit;

namespace Ogre
{
class Entity;
class Renderable;
class Material;
}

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
};
