/*
 * Exposes tactical units to scripts: the constructor publishes a few numeric constants as globals,
 * then registers each method name with its argument letters and handler. Handlers look their unit
 * up with findPtr or findNode and do nothing, or answer a neutral value, when there is none.
 * Numbers from scripts pass acceptFinite or acceptPoint before they reach a unit or its scene
 * node, and a refused value is logged and changes nothing. Turning goes straight to the scene
 * node, while set_rotation and set_position go through the unit.
 */
#include "TLUnitScriptClass.h"

#include "LuaTableReaders.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "TLRepeatedLog.h"
#include "TLScriptHost.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// One global variable offered to scripts, as a name and its number.
struct NumericGlobal
{
    const char* name;
    // Values are unique only within one prefix: TLCT_MESH and SS_SURFACE are both 0, so a number
    // alone does not tell which group it belongs to.
    double value;
};

// Scripts pass these to the unit methods; TLCT_… are offered for the mission
// scripts' own use only.
const NumericGlobal UNIT_CONSTANTS[] = {
    {"TLCT_MESH", 0}, {"TLCT_SLOT", 1}, {"SS_SURFACE", 0}, {"SS_PERISCOPE", 1}, {"SS_MAX_DEPTH", 2},
};
}

TLUnitScriptClass::TLUnitScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    // These are plain globals of the context, not fields of a unit, so scripts write SS_PERISCOPE
    // without any object, and a later assignment to that name replaces the value.
    for (const NumericGlobal& constant : UNIT_CONSTANTS)
        context->setGlobal(constant.name, context->newNumber(constant.value));
    registerMethods();
}

void TLUnitScriptClass::registerMethods()
{
    // Scripts see the methods in the game's own order.
    using C = TLUnitScriptClass;
    // One letter stands for each argument after self, in the handler's order: "t b" feeds a
    // LuaObject and a bool, "n n n" three numbers. Changing a handler's parameters means changing
    // its letters too.
    registerMethod("get_name", "-", &C::getName);
    registerMethod("get_prototype", "-", &C::getPrototype);
    registerMethod("get_template_name", "-", &C::getTemplateName);
    registerMethod("assign_position", "t", &C::assignPosition);
    registerMethod("get_position", "-", &C::getPosition);
    registerMethod("set_position", "?t", &C::setPosition);
    registerMethod("get_rotation", "-", &C::getRotation);
    registerMethod("set_rotation", "?t", &C::setRotation);
    registerMethod("set_orientation", "n n n", &C::setOrientation);
    registerMethod("set_orient_by_x", "n n n", &C::setOrientByX);
    registerMethod("yaw", "n", &C::yaw);
    registerMethod("roll", "n", &C::roll);
    registerMethod("pitch", "n", &C::pitch);
    registerMethod("convert_to_ship", "-", &C::convertToShip);
    registerMethod("move_relative", "t b", &C::moveRelative);
    registerMethod("move_by_direction", "n b", &C::moveByDirection);
    registerMethod("attack_pos", "t", &C::attackPos);
    registerMethod("attack_targets", "s", &C::attackTargets);
    // Scripts find a method by this exact text, so the camel case here is part of the interface
    // and cannot be aligned with the neighbouring names.
    registerMethod("getFoolKoef", "-", &C::getFoolKoef);
    registerMethod("getFoolCannotMove", "-", &C::getFoolCannotMove);
    registerMethod("setFoolKoef", "n", &C::setFoolKoef);
    registerMethod("setFoolCannotMove", "b", &C::setFoolCannotMove);
    registerMethod("path_point_clear", "-", &C::pathPointClear);
    registerMethod("path_point_add", "t b", &C::pathPointAdd);
    registerMethod("path_point_clear_when_attack", "b", &C::pathPointClearWhenAttack);
    registerMethod("is_have_user_target", "-", &C::isHaveUserTarget);
    registerMethod("is_reach_point", "t", &C::isReachPoint);
    registerMethod("can_fire", "-", &C::canFire);
    registerMethod("get_player_id", "-", &C::getPlayerId);
    registerMethod("set_script_on_reach_point", "s t n", &C::setScriptOnReachPoint);
    registerMethod("is_selected", "-", &C::isSelected);
    registerMethod("is_ship", "-", &C::isShip);
    registerMethod("is_air", "-", &C::isAir);
    registerMethod("set_can_fire", "b", &C::setCanFire);
    registerMethod("is_dead", "-", &C::isDead);
    registerMethod("is_stay", "-", &C::isStay);
    registerMethod("set_visible", "b", &C::setVisible);
    // The letter "n" serves integer parameters as well as floats: the three flag methods take an
    // unsigned 32-bit word, set_health a float.
    registerMethod("set_flags", "n", &C::setFlags);
    registerMethod("reset_flags", "n", &C::resetFlags);
    registerMethod("is_set_flags", "n", &C::isSetFlags);
    registerMethod("is_direct_control", "-", &C::isDirectControl);
    registerMethod("reset_orientation", "?b ?b ?b", &C::resetOrientation);
    registerMethod("set_is_target", "b", &C::setIsTarget);
    registerMethod("set_health", "n", &C::setHealth);
    registerMethod("get_health", "-", &C::getHealth);
    registerMethod("set_maxhealth", "n", &C::setMaxHealth);
    registerMethod("get_maxhealth", "-", &C::getMaxHealth);
    registerMethod("set_health_percent", "n", &C::setHealthPercent);
    registerMethod("get_health_percent", "-", &C::getHealthPercent);
    registerMethod("set_auto_reload_guns", "b", &C::setAutoReloadGuns);
    registerMethod("set_rack_airplane", "n", &C::setRackAirplane);
    registerMethod("get_rack_airplane", "-", &C::getRackAirplane);
    registerMethod("set_plane_reload_counter", "n", &C::setPlaneReloadCounter);
    registerMethod("get_plane_reload_counter", "-", &C::getPlaneReloadCounter);
    registerMethod("get_protected_unit", "-", &C::getProtectedUnit);
    registerMethod("set_protected_unit", "s", &C::setProtectedUnit);
    registerMethod("is_protection_command", "-", &C::isProtectionCommand);
    registerMethod("set_flying_height", "n n", &C::setFlyingHeight);
    registerMethod("get_my_min_speed", "-", &C::getMyMinSpeed);
    registerMethod("get_my_max_speed", "-", &C::getMyMaxSpeed);
    registerMethod("set_throw_bomb_height", "n", &C::setThrowBombHeight);
    registerMethod("set_throw_bomb_radius", "n", &C::setThrowBombRadius);
    registerMethod("set_priority_target", "n n", &C::setPriorityTarget);
    registerMethod("set_experience", "n", &C::setExperience);
    registerMethod("get_experience", "-", &C::getExperience);
    registerMethod("set_moral", "n", &C::setMoral);
    registerMethod("set_submarine_depth", "n", &C::setSubmarineDepth);
    // The handler takes a const char* where the "s" methods take a std::string, so a null pointer
    // can stand for a text that was not given.
    registerMethod("set_visible_name", "?s", &C::setVisibleName);
    registerMethod("have_bomb", "-", &C::haveBomb);
    registerMethod("send_to_landing", "s", &C::sendToLanding);
    registerMethod("is_in_air", "-", &C::isInAir);
    registerMethod("getDistanceToFirstEnemy", "-", &C::getDistanceToFirstEnemy);
    registerMethod("is_torpedo_attack_enabled", "-", &C::isTorpedoAttackEnabled);
    registerMethod("set_torpedo_attack_enabled", "b", &C::setTorpedoAttackEnabled);
    registerMethod("get_ammo_count", "-", &C::getAmmoCount);
    registerMethod("set_current_ammo", "n", &C::setCurrentAmmo);
    registerMethod("open_bays", "b", &C::openBays);
    registerMethod("drop_available_bomb", "-", &C::dropAvailableBomb);
    registerMethod("is_visible_for_player", "n", &C::isVisibleForPlayer);
    registerMethod("set_distance_type", "n", &C::setDistanceType);
    registerMethod("set_rockets_reload_time", "n", &C::setRocketsReloadTime);
    registerMethod("clear_user_target", "-", &C::clearUserTarget);
}

// Checks the values in order and stops at the first bad one, so a vector with three NaN parts
// makes one log call, not three. Callers must test the result before they touch the unit.
bool TLUnitScriptClass::acceptFinite(const char* method, std::initializer_list<float> values)
{
    for (const float value : values)
        if (!std::isfinite(value))
        {
            // The logged name is built from the script's method name, so scripts' authors see
            // set_position and not the C++ handler's name.
            const std::string function = std::string("TLUnitScriptClass::") + method;
            TLRepeatedLog::error(function.c_str(), std::string(),
                                 "a value that is no finite number leaves the unit as it is");
            return false;
        }
    return true;
}

// The finite check runs first and returns at once, so a NaN point is reported as no finite number
// and not a second time as lying beyond the limits.
bool TLUnitScriptClass::acceptPoint(const char* method, const Ogre::Vector3& point)
{
    if (!acceptFinite(method, {point.x, point.y, point.z}))
        return false;
    // Far past the battle the engine's bounds of the unit overflow.
    if (OgreExt::isWithinWorld(point))
        return true;
    const std::string function = std::string("TLUnitScriptClass::") + method;
    TLRepeatedLog::error(function.c_str(), std::string(),
                         "a point beyond the battle's limits leaves the unit as it is");
    return false;
}

// Merges two cases, no unit and a unit without a node, into one null, so the turning methods need
// a single test.
Ogre::SceneNode* TLUnitScriptClass::findNode(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? unit->getSceneNode() : nullptr;
}

// A default LuaObject is nil, which lets a script tell a missing unit from one whose name is
// empty.
LuaObject TLUnitScriptClass::getName(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? getContext()->makeString(unit->getName()) : LuaObject();
}

LuaObject TLUnitScriptClass::getPrototype(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    // A unit without a template tree answers nil, as a missing unit does.
    if (unit == nullptr || !unit->TemplateNode)
        return LuaObject();
    // Hands over the template as a tree node object, where get_template_name gives only its name
    // as a string.
    return getContext()->newTreeNode(AttributeRef(unit->TemplateNode));
}

LuaObject TLUnitScriptClass::getTemplateName(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? getContext()->makeString(unit->TemplateName) : LuaObject();
}

// Puts one unit where another is: both arguments are script objects of units, although the
// registration asks only for a table. If either has no unit behind it, nothing changes.
void TLUnitScriptClass::assignPosition(const LuaObject& self, const LuaObject& other)
{
    TLUnit* unit = findPtr(self);
    const TLUnit* source = findPtr(other);
    if (unit == nullptr || source == nullptr)
        return;
    Ogre::SceneNode* node = unit->getSceneNode();
    const Ogre::SceneNode* sourceNode = source->getSceneNode();
    // Position and orientation are copied together or not at all, while the speed below is copied
    // even when a node is missing.
    if (node != nullptr && sourceNode != nullptr)
    {
        // Node positions are relative to the parent node, so the two units end up in the same
        // place only if their parents share a transform.
        node->setPosition(sourceNode->getPosition());
        node->setOrientation(sourceNode->getOrientation());
    }
    unit->Speed = source->Speed;
}

LuaObject TLUnitScriptClass::getPosition(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? pushVector3(unit->getPosition(), getContext()) : LuaObject();
}

void TLUnitScriptClass::setPosition(const LuaObject& self, const LuaObject& position)
{
    TLUnit* unit = findPtr(self);
    // Parts missing from the table become 0 and do not keep the unit's present value, so {y = 10}
    // asks for (0, 10, 0).
    const Ogre::Vector3 place = readVector3FromTable(position, Ogre::Vector3::ZERO);
    // Through the base reference the name is looked up in TLTacticalObject, so a setPosition
    // declared in TLUnit itself cannot hide the one taking a vector.
    if (unit != nullptr && acceptPoint("set_position", place))
        static_cast<TLTacticalObject&>(*unit).setPosition(place);
}

// Angles come from the unit's Rotation field, not from the node that yaw, roll, pitch and turnFrom
// turn. The keys are those set_rotation reads, so a table from here can be changed and passed
// back.
LuaObject TLUnitScriptClass::getRotation(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return LuaObject();
    const LuaObject table = getContext()->newTable();
    // The vector's x, y and z hold roll, pitch and yaw, the same order in which setRotation passes
    // them; swapping two here would break the round trip.
    table.setNumber("roll", unit->Rotation.x);
    table.setNumber("pitch", unit->Rotation.y);
    table.setNumber("yaw", unit->Rotation.z);
    return table;
}

void TLUnitScriptClass::setRotation(const LuaObject& self, const LuaObject& rotation)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    // Missing fields, and every field of a nil or non-table value, read as 0.
    const bool table = rotation.isTable();
    // Tests for a table before each getField, so a nil argument resets all three angles to 0
    // instead of indexing a value that has no fields.
    auto field = [&](const char* key) {
        return table ? static_cast<float>(rotation.getField(key).getNumber()) : 0.0f;
    };
    const float roll = field("roll");
    const float pitch = field("pitch");
    const float yaw = field("yaw");
    // All three are checked together before the call, so one bad angle keeps the other two from
    // being applied.
    if (acceptFinite("set_rotation", {roll, pitch, yaw}))
        unit->setRotation(roll, pitch, yaw);
}

// Shared by both direction setters: `axis` is the unit's own axis that ends up pointing along
// `direction`. The direction need not have length 1, but it must not be zero.
void TLUnitScriptClass::turnFrom(const char* method, const LuaObject& self, const Ogre::Vector3& axis,
                                 const Ogre::Vector3& direction)
{
    Ogre::SceneNode* node = findNode(self);
    // The node is tested first, so a call on a missing unit stays silent even with bad numbers.
    // NaN has to be stopped here, because the zero test below would let it through.
    if (node == nullptr || !acceptFinite(method, {direction.x, direction.y, direction.z}))
        return;
    // Divided by its largest part first, a direction keeps its way however
    // short or long it is; a float's own length would vanish or overflow.
    const float largest = std::max({std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)});
    // The largest part is 0 only if all three are. Such a direction points nowhere, and dividing
    // by it would give NaN.
    if (largest == 0.0f)
    {
        const std::string function = std::string("TLUnitScriptClass::") + method;
        TLRepeatedLog::error(function.c_str(), std::string(), "a zero direction leaves the unit as it is");
        return;
    }
    // Each part divided on its own: the engine's division multiplies by the
    // inverse, which is infinite for the shortest directions.
    const Ogre::Vector3 scaled(direction.x / largest, direction.y / largest, direction.z / largest);
    // For (0, 3, -4) the largest part is 4 and the scaled vector (0, 0.75, -1); getRotationTo
    // normalises it itself. A direction exactly opposite to the axis is a half turn about an axis
    // Ogre picks, so the roll that results is not the script's choice.
    node->setOrientation(axis.getRotationTo(scaled));
}

void TLUnitScriptClass::setOrientation(const LuaObject& self, float x, float y, float z)
{
    turnFrom("set_orientation", self, Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3(x, y, z));
}

void TLUnitScriptClass::setOrientByX(const LuaObject& self, float x, float y, float z)
{
    turnFrom("set_orient_by_x", self, Ogre::Vector3::UNIT_X, Ogre::Vector3(x, y, z));
}

// Adds to the present orientation: two calls with 45 turn the node by 90 degrees in all, where
// set_orientation starts afresh each time. The order of yaw, roll and pitch matters, since each
// turn moves the axes for the next.
void TLUnitScriptClass::yaw(const LuaObject& self, float degrees)
{
    Ogre::SceneNode* node = findNode(self);
    if (node != nullptr && acceptFinite("yaw", {degrees}))
        node->yaw(Ogre::Degree(degrees));
}

void TLUnitScriptClass::roll(const LuaObject& self, float degrees)
{
    Ogre::SceneNode* node = findNode(self);
    if (node != nullptr && acceptFinite("roll", {degrees}))
        node->roll(Ogre::Degree(degrees));
}

void TLUnitScriptClass::pitch(const LuaObject& self, float degrees)
{
    Ogre::SceneNode* node = findNode(self);
    if (node != nullptr && acceptFinite("pitch", {degrees}))
        node->pitch(Ogre::Degree(degrees));
}

void TLUnitScriptClass::convertToShip(const LuaObject&)
{
    // Kept for the mission scripts that still call it: units are what their
    // template makes them.
}

// The return type is a plain integer and cannot be nil, so scripts have to compare with -1 to
// notice a missing unit.
std::int32_t TLUnitScriptClass::getPlayerId(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? unit->getPlayerId() : -1;
}

void TLUnitScriptClass::resetOrientation(const LuaObject& self, bool x, bool y, bool z)
{
    TLUnit* unit = findPtr(self);
    // The unit does the resetting, but without a scene node the call is skipped altogether.
    if (unit != nullptr && unit->getSceneNode() != nullptr)
        unit->resetOrientation(x, y, z);
}

void TLUnitScriptClass::setVisibleName(const LuaObject& self, const char* text)
{
    TLUnit* unit = findPtr(self);
    // No text leaves the present name alone; it does not clear it.
    if (unit == nullptr || text == nullptr)
        return;
    // The table is asked first, and without a host the text is taken as given. Table texts are
    // already UTF-16, while the script's own text is UTF-8 and is converted, so both reach
    // utf16ToWide in the same form.
    const bool known = mHost != nullptr && mHost->hasLevelText(text);
    unit->setVisibleName(utf16ToWide(known ? mHost->getLevelText(text) : utf8ToUtf16(text)));
}
