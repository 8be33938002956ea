#pragma once

#include "TLScriptClass.h"
#include "TLUnit.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class TLScriptHost;

// Hands tactical units to mission and level scripts: the first of the eight
// script classes the facade makes.  It also offers scripts the numbers of
// the unit's submarine depths and component kinds.  Its methods join it with
// the units; each finds its unit through the checked "_ptr", so a table of a
// removed unit or a script's own table gets the method's neutral result (nil,
// -1 for the player, nothing done).  Main thread only.
class TLUnitScriptClass : public TLScriptClass<TLUnitScriptClass, TLUnit>
{
public:
    explicit TLUnitScriptClass(const ScriptContextRef& context);

    // Where the visible names' texts come from; not owned, may be null (every
    // name is then shown as given).
    void setHost(const TLScriptHost* host) { mHost = host; }

private:
    // Identity, position and orientation.
    LuaObject getName(const LuaObject& self);
    LuaObject getPrototype(const LuaObject& self);
    LuaObject getTemplateName(const LuaObject& self);
    void assignPosition(const LuaObject& self, const LuaObject& other);
    LuaObject getPosition(const LuaObject& self);
    void setPosition(const LuaObject& self, const LuaObject& position);
    LuaObject getRotation(const LuaObject& self);
    void setRotation(const LuaObject& self, const LuaObject& rotation);
    // The unit's -z axis, or its +x axis, is turned onto the direction by the
    // shortest arc; the orientation is replaced, not added to.
    void setOrientation(const LuaObject& self, float x, float y, float z);
    void setOrientByX(const LuaObject& self, float x, float y, float z);
    // Degrees, about the node's own axes.
    void yaw(const LuaObject& self, float degrees);
    void roll(const LuaObject& self, float degrees);
    void pitch(const LuaObject& self, float degrees);
    void convertToShip(const LuaObject& self);
    std::int32_t getPlayerId(const LuaObject& self);
    void resetOrientation(const LuaObject& self, bool x, bool y, bool z);
    // A text id of the tactical level's table shows its text; any other text
    // is shown as it is.
    void setVisibleName(const LuaObject& self, const char* text);

    // Movement and routes (TLUnitScriptClassOrders.cpp).  A user order is
    // one a ship or an aircraft keeps against the AI's own moves.
    void moveRelative(const LuaObject& self, const LuaObject& offset, bool userOrder);
    void moveByDirection(const LuaObject& self, float distance, bool userOrder);
    void pathPointClear(const LuaObject& self);
    void pathPointAdd(const LuaObject& self, const LuaObject& point, bool cyclic);
    void pathPointClearWhenAttack(const LuaObject& self, bool clear);
    bool isReachPoint(const LuaObject& self, const LuaObject& request);
    void setScriptOnReachPoint(const LuaObject& self, const std::string& script, const LuaObject& point,
                               float radius);
    bool isStay(const LuaObject& self);
    bool isHaveUserTarget(const LuaObject& self);
    void clearUserTarget(const LuaObject& self);
    float getMyMinSpeed(const LuaObject& self);
    float getMyMaxSpeed(const LuaObject& self);
    // Targets and fire.
    void attackPos(const LuaObject& self, const LuaObject& point);
    // Names separated by "|"; empty pieces are dropped.
    void attackTargets(const LuaObject& self, const std::string& names);
    void setPriorityTarget(const LuaObject& self, std::int32_t unitClass, std::int32_t priority);
    void setProtectedUnit(const LuaObject& self, const std::string& name);
    LuaObject getProtectedUnit(const LuaObject& self);
    bool isProtectionCommand(const LuaObject& self);
    void setDistanceType(const LuaObject& self, std::int32_t type);
    float getDistanceToFirstEnemy(const LuaObject& self);
    bool canFire(const LuaObject& self);
    void setCanFire(const LuaObject& self, bool can);
    void setIsTarget(const LuaObject& self, bool target);
    float getFoolKoef(const LuaObject& self);
    bool getFoolCannotMove(const LuaObject& self);
    void setFoolKoef(const LuaObject& self, float koef);
    void setFoolCannotMove(const LuaObject& self, bool cannotMove);

    // State, flags, health and crew (TLUnitScriptClassState.cpp).
    bool isShip(const LuaObject& self);
    bool isAir(const LuaObject& self);
    bool isDead(const LuaObject& self);
    // For the player this machine plays.
    bool isSelected(const LuaObject& self);
    bool isDirectControl(const LuaObject& self);
    bool isVisibleForPlayer(const LuaObject& self, std::int32_t player);
    // Takes the unit out of the battle (asleep, neither selectable nor
    // updated, hidden) or brings it back.
    void setVisible(const LuaObject& self, bool visible);
    // The unit's own flag word only; its sub-units keep theirs.
    void setFlags(const LuaObject& self, std::uint32_t bits);
    void resetFlags(const LuaObject& self, std::uint32_t bits);
    bool isSetFlags(const LuaObject& self, std::uint32_t bits);
    void setHealth(const LuaObject& self, float health);
    float getHealth(const LuaObject& self);
    void setMaxHealth(const LuaObject& self, float maxHealth);
    float getMaxHealth(const LuaObject& self);
    void setHealthPercent(const LuaObject& self, float percent);
    // A fraction of the maximum, not a percentage.
    float getHealthPercent(const LuaObject& self);
    void setExperience(const LuaObject& self, float professionalism);
    float getExperience(const LuaObject& self);
    void setMoral(const LuaObject& self, float mood);

    // Weapons, aircraft and submarines (TLUnitScriptClassWeapons.cpp).  A
    // method for aircraft or ships changes nothing on another kind of unit.
    // A gun fires the ammunition type of that index; a ship hands it to the
    // guns mounted on it (not to guns on guns).  An index outside a gun's
    // types is refused, logged, and the gun keeps what it fires.
    void setCurrentAmmo(const LuaObject& self, std::int32_t index);
    // Every type together; 0 for a unit that never had ammunition.
    std::int32_t getAmmoCount(const LuaObject& self);
    bool haveBomb(const LuaObject& self);
    // Releases the current type (an aircraft's whole salvo of it); the last
    // unit released, or nil when none was.
    LuaObject dropAvailableBomb(const LuaObject& self);
    bool openBays(const LuaObject& self, bool open);
    void setAutoReloadGuns(const LuaObject& self, bool autoReload);
    void setRackAirplane(const LuaObject& self, std::int32_t rack);
    // The rack the aircraft carries now; -1 for other units.
    std::int32_t getRackAirplane(const LuaObject& self);
    void setPlaneReloadCounter(const LuaObject& self, std::int32_t counter);
    std::int32_t getPlaneReloadCounter(const LuaObject& self);
    void setFlyingHeight(const LuaObject& self, float lower, float upper);
    void setThrowBombHeight(const LuaObject& self, float height);
    void setThrowBombRadius(const LuaObject& self, float radius);
    // A name no unit has lets the aircraft choose: the airfield it keeps,
    // else the nearest of its player that takes it.
    void sendToLanding(const LuaObject& self, const std::string& airstrip);
    // False only for an aircraft in landing state 3 and for other units.
    bool isInAir(const LuaObject& self);
    void setTorpedoAttackEnabled(const LuaObject& self, bool enabled);
    bool isTorpedoAttackEnabled(const LuaObject& self);
    // The unit and everything mounted on it, in whole steps.
    void setRocketsReloadTime(const LuaObject& self, float steps);
    // SS_SURFACE, SS_PERISCOPE or SS_MAX_DEPTH; another mode keeps the depth.
    void setSubmarineDepth(const LuaObject& self, std::int32_t mode);

    // Registration in the game's order; the groups of methods are interleaved.
    void registerMethods();

    // What `read` answers of the object's unit, or `neutral` without one.
    template <class Result, class Read>
    static Result readUnit(const LuaObject& self, Result neutral, Read read)
    {
        TLUnit* unit = findPtr(self);
        return unit != nullptr ? static_cast<Result>(read(*unit)) : neutral;
    }
    // Hands a finite number to the unit's setter; anything else is logged.
    template <class Setter>
    static void setFinite(const LuaObject& self, const char* method, float value, Setter setter)
    {
        TLUnit* unit = findPtr(self);
        if (unit != nullptr && acceptFinite(method, {value}))
            (unit->*setter)(value);
    }

    // A finite value clamped to low..high into the unit's field.
    static void setClampedShare(const LuaObject& self, const char* method, float value, float low, float high,
                                float TLUnit::*share);

    // The unit's scene node; null for no unit or a unit without one.
    static Ogre::SceneNode* findNode(const LuaObject& self);
    // False, with an error in the log naming the method, for a NaN or an
    // infinity: such a value would put a unit nowhere, where nothing draws
    // or finds it again, or spread through everything computed from it.
    static bool acceptFinite(const char* method, std::initializer_list<float> values);
    // The same, and a point beyond the battle's limits is refused too.
    static bool acceptPoint(const char* method, const Ogre::Vector3& point);
    void turnFrom(const char* method, const LuaObject& self, const Ogre::Vector3& axis,
                  const Ogre::Vector3& direction);

    const TLScriptHost* mHost = nullptr;
};
