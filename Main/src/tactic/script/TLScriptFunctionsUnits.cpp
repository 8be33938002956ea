/*
 * Lets mission scripts create, find, list, move and remove units by name, save and restore whole
 * layouts, and give a unit a controller. Each call looks its unit up afresh in theTLUnitManager,
 * and units go back to Lua as script objects made by mUnitClass. When the manager or that class is
 * missing, calls do nothing or return nil, except that getAllUnits still returns an empty table
 * without a manager. A bad position, point or controller is logged and the script goes on, while a
 * bad layout name throws ScriptError.
 */
#include "TLScriptFunctions.h"

#include "LuaObject.h"
#include "LuaTableReaders.h"
#include "Log.h"
#include "ConfigValues.h"
#include "ScriptError.h"
#include "TLUnitHost.h"
#include "TLPlaneFormation.h"
#include "TLRepeatedLog.h"
#include "TLScriptHost.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObjectManager.h"
#include "TLStaticObjectScriptClass.h"
#include "TLUnit.h"
#include "TLUnitController.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"
#include "TLAISupervisor.h"
#include "TLUnitTemplateInfo.h"
#include "OgreExt/EngineUtil.h"

#include <OgreException.h>

#include <cstdint>

namespace
{
// Planes join their type's group; the rocket ships and the other ships have
// a group each.
constexpr std::int32_t ROCKET_SHIP_GROUP = 201986;
constexpr std::int32_t SHIP_GROUP = 201987;
// Compared with TemplateName as a whole and with case. A ship whose template is not in this list
// joins SHIP_GROUP.
const char* const ROCKET_SHIPS[] = {"PU_Rheintochter", "PU_V1", "PU_V2"};

// The configured folder + name + ".svg"; a name that would leave the folder
// is the script's fault.
std::string layoutPath(const char* folderKey, const char* name)
{
    // The name is checked before any path is built, and ".." is refused anywhere in it, so "a..b"
    // fails too. No separator is added between folder and name: the folder "maps/" with the name
    // "a" gives "maps/a.svg", but "maps" gives "mapsa.svg". The configured folder therefore has to
    // end in a slash.
    const std::string text = name != nullptr ? name : "";
    if (text.find_first_of("/\\") != std::string::npos || text.find("..") != std::string::npos)
        throw ScriptError("'" + text + "' is no layout name (a folder or '..' in it)");
    const TLUnitHost* host = TLUnitHost::get();
    const std::string folder = getStringValue(host != nullptr ? host->getConfigValue(folderKey) : AttributeRef(), "");
    return folder + text + ".svg";
}

bool isRocketShip(const std::string& templateName)
{
    for (const char* name : ROCKET_SHIPS)
        if (templateName == name)
            return true;
    return false;
}

// The group a new unit joins while no formation hands out one: planes of one
// type share a group, ships share one of two; -1 for no group.
std::int32_t chooseNewUnitGroup(const TLUnit& unit)
{
    // Planes are sorted out first, so the ship tests below never see one.
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
        return TLAISupervisor::planeGroupOf(unit);
    if (!unit.isShip())
        return -1;
    return isRocketShip(unit.TemplateName) ? ROCKET_SHIP_GROUP : SHIP_GROUP;
}
}

// A name without a branch here is passed to bindUnitCountFunction, and its answer is returned:
// false means that neither function knows the name.
bool TLScriptFunctions::bindUnitFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_create_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createUnit);
    else if (name == "tl_get_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getUnit);
    else if (name == "tl_get_object")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getObject);
    else if (name == "tl_remove_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::removeUnit);
    else if (name == "tl_save_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::saveUnitsLayout);
    else if (name == "tl_restore_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::restoreUnitsLayout);
    else if (name == "tl_get_all_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getAllUnits);
    else if (name == "tl_get_group_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getGroupUnits);
    else if (name == "tl_send_unit_to_point")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::sendUnitToPoint);
    else if (name == "tl_assign_controller")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::assignController);
    else
        return bindUnitCountFunction(entry);
    return true;
}

// The steps build on each other: the unit is instantiated, then joins a group, then is placed. A
// failure to build it returns nil, but a refused position does not: the unit then exists and is
// returned at the place it already had.
LuaObject TLScriptFunctions::createUnit(const char* templateName, const char* name, float x, float y, float z,
                                        const char* section)
{
    TLUnitManager* manager = theTLUnitManager;
    Ogre::SceneNode* parent = mHost != nullptr ? mHost->getUnitRoot() : nullptr;
    if (templateName == nullptr || name == nullptr || manager == nullptr || parent == nullptr || !mUnitClass)
        return LuaObject();
    TLUnitRef unit;
    // Only Ogre's exceptions are caught here; one of any other type leaves this function and
    // reaches the caller.
    try
    {
        unit = manager->instantiate(parent, templateName, name, true, section != nullptr ? section : "");
    }
    catch (const Ogre::Exception& error)
    {
        // One broken template must not end the mission script that asked
        // for it; the unit being built was destroyed on the way out.
        TLRepeatedLog::error("TLScriptFunctions::createUnit", templateName,
                             "unit '" + std::string(name) + "' of template '" + templateName + "': " +
                                 error.getDescription());
        return LuaObject();
    }
    // The manager can also hand back an empty reference without throwing, and everything below
    // uses the unit.
    if (!unit)
        return LuaObject();
    // Every shell a gun fires is made here.
    TLRepeatedLog::write(TLRepeatedLog::Level::INFO, "TLScriptFunctions::createUnit", templateName,
                         std::string("create unit: ") + templateName);
    // A formation's current group comes first, whatever kind of unit this is: with id 7 a ship
    // joins group 7 too. With no formation, or a negative id, the kind decides, so a ship of
    // template "PU_V2" joins 201986. If -1 is still left, setGroupID is not called at all.
    std::int32_t group = -1;
    if (const TLPlaneFormation* formation = manager->getPlaneFormation())
        group = formation->getCurrentGroupId();
    if (group < 0)
        group = chooseNewUnitGroup(*unit);
    // Groups are kept per player, so the group manager is looked up by the unit's own player id.
    // That id has to be set by the time instantiate returns.
    if (group >= 0)
        unit->setGroupID(manager->getPlayerGroupManager(unit->getPlayerId()), group);
    // A NaN, an infinity or a place whose bounds overflow would put the unit
    // nowhere: it stays where it is.
    if (OgreExt::isWithinWorld(Ogre::Vector3(x, y, z)))
        static_cast<TLTacticalObject&>(*unit).setPosition(Ogre::Vector3(x, y, z));
    else
        TLRepeatedLog::error("TLScriptFunctions::createUnit", "position",
                             "unit '" + std::string(name) + "': a position that is no finite number or lies beyond "
                                                            "the battle's limits leaves it where it is");
    return mUnitClass->makeScriptObject(unit);
}

LuaObject TLScriptFunctions::getUnit(const char* name)
{
    if (name == nullptr || theTLUnitManager == nullptr || !mUnitClass)
        return LuaObject();
    return mUnitClass->makeScriptObject(theTLUnitManager->getUnit(name));
}

LuaObject TLScriptFunctions::getObject(const char* name)
{
    if (name == nullptr || !mStaticObjectClass)
        return LuaObject();
    // The mark registry is asked first, then the static object manager. The cast gives null for a
    // unit as well as for an unknown name, so a unit that bears the name does not hide a static
    // object the second lookup can find.
    TLStaticObject* object = nullptr;
    // Units share the registry; only a static object has a script object here.
    if (theTLSelectionMarkManager != nullptr)
        object = dynamic_cast<TLStaticObject*>(theTLSelectionMarkManager->findObject(name));
    if (object == nullptr && theTLStaticObjectManager != nullptr)
        object = theTLStaticObjectManager->getObject(name);
    return object != nullptr ? mStaticObjectClass->makeScriptObject(object) : LuaObject();
}

void TLScriptFunctions::removeUnit(const char* name)
{
    if (name != nullptr && theTLUnitManager != nullptr)
        theTLUnitManager->remove(name);
}

void TLScriptFunctions::saveUnitsLayout(const char* name)
{
    // The path is made before the manager is checked, so a bad name raises its error even when
    // there is no manager to save with.
    const std::string path = layoutPath("TLevel.PathToSVGForSave", name);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->saveUnits(path);
}

void TLScriptFunctions::restoreUnitsLayout(const char* name)
{
    // Restoring reads another folder setting than saving. A layout written by saveUnitsLayout is
    // found here under the same name only if both settings lead to the same folder.
    const std::string path = layoutPath("TLevel.PathToSVG", name);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->restore(path);
}

void TLScriptFunctions::sendUnitToPoint(const char* name, const LuaObject& point)
{
    static const char* const FUNCTION = "TLScriptFunctions::sendUnitToPoint";
    if (name == nullptr || theTLUnitManager == nullptr)
        return;
    // An unknown unit ends the call without a log entry; only a bad point is reported.
    const TLUnitRef unit = theTLUnitManager->getUnit(name);
    if (!unit)
        return;
    const Ogre::Vector3 target = readVector3FromTable(point, Ogre::Vector3::ZERO);
    // The table test is needed besides the range test: a point that cannot be read falls back to
    // zero, which is a finite position, and the unit would be sent to the origin instead of
    // keeping its course.
    if (!point.isTable() || !OgreExt::isWithinWorld(target))
    {
        TLRepeatedLog::error(FUNCTION, std::string(),
                             "unit '" + std::string(name) + "': the point is no table of finite numbers within the "
                                                            "battle's limits; the unit keeps its course");
        return;
    }
    // Not keeping its target (0), as an order of the player (1).
    unit->moveTo(target.x, target.y, target.z, 0, 1);
}

void TLScriptFunctions::assignController(const char* unitName, const char* controllerName)
{
    if (theTLUnitManager == nullptr || theTLUnitControllerManager == nullptr)
        return;
    // A null name becomes an empty reference and so ends in the same warning as an unknown one.
    // Both lookups come before any change, so when either fails the unit keeps the controller it
    // has.
    const TLUnitRef unit = unitName != nullptr ? theTLUnitManager->getUnit(unitName) : TLUnitRef();
    const SharedRef<TLUnitController> controller = controllerName != nullptr
                                                       ? theTLUnitControllerManager->getController(controllerName)
                                                       : SharedRef<TLUnitController>();
    if (!unit || !controller)
    {
        TLRepeatedLog::warning("TLScriptFunctions::assignController", std::string(),
                   std::string("no unit '") + (unitName != nullptr ? unitName : "") + "' or no controller '" +
                       (controllerName != nullptr ? controllerName : "") + "'");
        return;
    }
    // The unit is given a bare pointer, and the local reference ends with this call.
    unit->setController(controller.get());
}

LuaObject TLScriptFunctions::getAllUnits()
{
    // Nothing is filtered: dead and inactive units are listed with the rest, and so are fired
    // rounds the manager holds as units. getAllUnitsByType is the narrower choice. Keys run from 1
    // in the order of the manager's container.
    if (!mUnitClass)
        return LuaObject();
    const LuaObject list = mUnitClass->getContext()->newTable();
    if (theTLUnitManager == nullptr)
        return list;
    int key = 1;
    for (const auto& entry : theTLUnitManager->getUnits())
        list.setField(key++, mUnitClass->makeScriptObject(entry.second));
    return list;
}
