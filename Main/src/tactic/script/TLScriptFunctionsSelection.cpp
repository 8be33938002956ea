// The selection functions of the interface scripts: click and drag
// selection with its rectangle, selection by name and by named list, and the
// selection's units.

#include "LuaObject.h"
#include "LuaTableReaders.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/MouseEvent.h"
#include "ScriptClass.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "SelectionRectangle.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLBattlePlacerView.h"
#include "TLCameraControllerManager.h"
#include "TLBattleFlowHost.h"
#include "TLMinimapView.h"
#include "TLRepeatedLog.h"
#include "TLScriptFunctions.h"
#include "TLScriptHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"
#include "TLUnitSelection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A nil name matches no unit.
std::string nameOrEmpty(const char* name) { return name != nullptr ? name : std::string(); }

// Closer than this to the drag's start, the final corner is pushed to
// CLICK_BOX_SIZE from it, so that a click selects what lies under it.
constexpr float CLICK_DRAG_LIMIT = 0.02f;
constexpr float CLICK_BOX_SIZE = 0.03f;

float finalCorner(float start, float end)
{
    if (std::fabs(start - end) >= CLICK_DRAG_LIMIT)
        return end;
    return start > end ? start - CLICK_BOX_SIZE : start + CLICK_BOX_SIZE;
}

// While the local player deploys, a click on the minimap picks the first
// area under it, in the area manager's order, in the placer's list of
// areas.  The world point is tested, not its offset from the map's centre:
// the two differ once the map is centred off the origin.
void selectDeploymentAreaAt(const Ogre::Vector3& point)
{
    const TLUnitHost* host = TLUnitHost::get();
    TLBattlePlacerView* placer = theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
    if (host == nullptr || placer == nullptr || theTLAreaManager == nullptr
        || !host->isDeployMode(host->getMyPlayerNum()))
        return;
    std::vector<TLArea*> areas;
    theTLAreaManager->findAreasByPrefix(std::string(), areas);
    const auto under = std::find_if(areas.begin(), areas.end(),
                                    [&point](const TLArea* area) { return area->isInside(point.x, point.z); });
    if (under != areas.end())
        placer->selectAreaInList((*under)->getName());
}
}

bool TLScriptFunctions::bindSelectionFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_select_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectUnit);
    else if (name == "tl_unselect_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::unselectUnit);
    else if (name == "tl_unselect_all")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::unselectAll);
    else if (name == "tl_begin_selection")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::beginSelection);
    else if (name == "tl_continue_selection")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::continueSelection);
    else if (name == "tl_end_selection")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::endSelection);
    else if (name == "tl_select_by_rect")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectByRect);
    else if (name == "tl_group_selection")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::groupSelection);
    else if (name == "tl_can_select_groups")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::canSelectGroups);
    else if (name == "tl_select_group")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectGroup);
    else if (name == "tl_get_selected_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getSelectedUnits);
    else if (name == "tl_rename_all_selected")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::renameAllSelected);
    else if (name == "tl_send_empty_plane_to_point")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::sendEmptyPlaneToPoint);
    else if (name == "tl_handle_minimap_click")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::handleMinimapClick);
    else if (name == "tl_handle_minimap_right_click")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::handleMinimapRightClick);
    else if (name == "tl_get_point_under_cursor")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getPointUnderCursor);
    else if (name == "tl_main_gui_retreat_selected")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::retreatSelected);
    else
        return false;
    return true;
}

void TLScriptFunctions::selectUnit(int player, const char* name)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->selectUnitByName(player, nameOrEmpty(name));
}

void TLScriptFunctions::unselectUnit(int player, const char* name)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->unselectUnit(player, nameOrEmpty(name));
}

void TLScriptFunctions::unselectAll(int player)
{
    if (mBattle != nullptr)
        mBattle->unselectAll(player);
    else if (theTLUnitManager != nullptr)
        theTLUnitManager->unselectAll(player);
}

bool TLScriptFunctions::selectionPoint(const LuaObject& mouseEvent, float& x, float& y)
{
    if (!canSelectGroups())
        return false;
    const OgreExt::MouseEvent* event = ScriptClassBase::getObjectPointer<OgreExt::MouseEvent>(mouseEvent);
    if (event == nullptr)
        return false;
    x = 2.0f * event->getX() - 1.0f;
    y = 1.0f - 2.0f * event->getY();
    return true;
}

void TLScriptFunctions::beginSelection(const LuaObject& mouseEvent)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!selectionPoint(mouseEvent, x, y))
        return;
    mSelectionRect->setCorners(x, y, x, y);
    mSelectionRect->setVisible(true);
}

void TLScriptFunctions::continueSelection(const LuaObject& mouseEvent)
{
    float x = 0.0f;
    float y = 0.0f;
    if (selectionPoint(mouseEvent, x, y))
        mSelectionRect->setCorners(mSelectionRect->getX1(), mSelectionRect->getY1(), x, y);
}

void TLScriptFunctions::endSelection(const LuaObject& mouseEvent)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!selectionPoint(mouseEvent, x, y))
        return;
    const float x1 = mSelectionRect->getX1();
    const float y1 = mSelectionRect->getY1();
    mSelectionRect->setCorners(x1, y1, finalCorner(x1, x), finalCorner(y1, y));
    mSelectionRect->setVisible(false);
}

void TLScriptFunctions::selectByRect(int flagMask, bool remove, bool attack)
{
    if (mBattle == nullptr)
        return;
    const SelectionRectangle& frame = *mSelectionRect;
    const auto rect = OgreExt::ScreenRect::fromCorners(frame.getX1(), frame.getY1(), frame.getX2(), frame.getY2());
    if (attack)
        mBattle->attackByRect(rect, static_cast<std::uint32_t>(flagMask));
    else
        mBattle->selectByRect(rect, static_cast<std::uint32_t>(flagMask), remove);
}

void TLScriptFunctions::groupSelection(int player, const char* name)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->storeUnitList(player, nameOrEmpty(name));
}

bool TLScriptFunctions::canSelectGroups()
{
    if (mBattle == nullptr)
        return true;
    return mBattle->getActiveCameraControllerName() != "CCPlane" && !mBattle->isInterfaceDisabledByScript();
}

void TLScriptFunctions::selectGroup(int player, const char* name)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->selectUnitList(player, nameOrEmpty(name));
}

void TLScriptFunctions::retreatSelected()
{
    TLUnitHost* host = TLUnitHost::get();
    if (theTLUnitManager == nullptr || mBattle == nullptr || host == nullptr || mBattle->hasNetClient()
        || mBattle->getActiveCameraControllerName() != "CCGodView")
        return;
    const TLUnitSelection& selection = theTLUnitManager->getSelection(mBattle->getMyPlayerNum());
    std::vector<SharedRef<TLUnit>> own;
    selection.getUnits(own, host->getMySidePlayerNum());
    const bool othersSelected = own.size() < selection.getMembers().size();
    std::size_t retreating = 0;
    for (const SharedRef<TLUnit>& unit : own)
    {
        unit->retreat();
        retreating += (unit->Flags & TLUnit::UF_RETREATING) != 0 ? 1 : 0;
    }
    constexpr int RETREAT_LINE = 33;
    if (retreating == 1)
        host->showText("IDS_SELECTED_UNIT_RETREAT", RETREAT_LINE);
    else if (retreating > 1)
        host->showText("IDS_SELECTED_UNITS_RETREAT", RETREAT_LINE);
    else if (othersSelected)
        host->showText("IDS_CANNOT_ENEMY_SELECTED_UNITS_RETREAT", RETREAT_LINE);
}

LuaObject TLScriptFunctions::unitTable(const std::vector<SharedRef<TLUnit>>& units)
{
    if (!mUnitClass)
        return LuaObject();
    const LuaObject list = mUnitClass->getContext()->newTable();
    int key = 1;
    for (const SharedRef<TLUnit>& unit : units)
        list.setField(key++, mUnitClass->makeScriptObject(unit));
    return list;
}

LuaObject TLScriptFunctions::getSelectedUnits(int player)
{
    std::vector<SharedRef<TLUnit>> units;
    if (theTLUnitManager != nullptr)
        for (const auto& [name, unit] : theTLUnitManager->getSelection(player).getMembers())
            units.push_back(unit);
    return unitTable(units);
}

void TLScriptFunctions::renameAllSelected(const char* name)
{
    if (theTLUnitManager == nullptr || name == nullptr || mBattle == nullptr)
        return;
    // Renaming re-files units by name: the selection is read first.
    std::vector<SharedRef<TLUnit>> units;
    for (const auto& [unitName, unit] : theTLUnitManager->getSelection(mBattle->getMyPlayerNum()).getMembers())
        units.push_back(unit);
    const bool numbered = units.size() > 1;
    for (const SharedRef<TLUnit>& unit : units)
        unit->setName(name, numbered);
}

LuaObject TLScriptFunctions::getGroupUnits(int player, const char* name)
{
    if (theTLUnitManager == nullptr)
        return unitTable({});
    return unitTable(theTLUnitManager->getUnitListUnits(player, nameOrEmpty(name)));
}

void TLScriptFunctions::resetSelectionRectangle()
{
    mSelectionRect->setCorners(0.0f, 0.0f, 0.0f, 0.0f);
    mSelectionRect->setVisible(false);
}

void TLScriptFunctions::sendEmptyPlaneToPoint(const LuaObject& params)
{
    static const char* const FUNCTION = "TLScriptFunctions::sendEmptyPlaneToPoint";
    const LuaObject pos = params.getField("pos");
    if (theTLUnitManager == nullptr || pos.isNil())
        return;
    const Ogre::Vector3 target = readVector3FromTable(pos, Ogre::Vector3::ZERO);
    if (!pos.isTable() || !OgreExt::isWithinWorld(target))
    {
        TLRepeatedLog::error(FUNCTION, std::string(),
                             "the point is no table of finite numbers within the battle's limits; nobody is sent");
        return;
    }
    // Nil means every player; a number that names no player sends nobody.
    const LuaObject field = params.getField("playerid");
    const double number = field.isNumber() ? field.getNumber() : -1.0;
    const int player = number >= -1.0 && number < TLUnitManager::PLAYER_SLOTS ? static_cast<int>(number)
                                                                              : TLUnitManager::PLAYER_SLOTS;
    TLUnitManager::UnitVector planes;
    theTLUnitManager->getPlanesWithoutAmmo(player, &planes);
    theTLUnitManager->sendUnitsToPoint(planes, target, true);
}

void TLScriptFunctions::handleMinimapClick(float x, float y)
{
    const TLMinimapView* view = mHost != nullptr ? mHost->getMinimapView() : nullptr;
    const std::optional<Ogre::Vector3> point = view != nullptr ? minimapClickPoint(*view, x, y) : std::nullopt;
    if (!point)
        return;
    // A height of -1 keeps the camera's own height; only the overview camera
    // takes the place, at its next frame.
    TLCameraController* active =
        theTLCameraControllerManager != nullptr ? theTLCameraControllerManager->getActiveController() : nullptr;
    if (active != nullptr)
        active->setPosForNextFrame(Ogre::Vector3(point->x, -1.0f, point->z));
    runMinimapClickHook();
    selectDeploymentAreaAt(*point);
}

// The point is worked out here, on the clicking machine; every machine then
// runs the same order in the same cycle.
void TLScriptFunctions::handleMinimapRightClick(float x, float y)
{
    const TLMinimapView* view = mHost != nullptr ? mHost->getMinimapView() : nullptr;
    const std::optional<Ogre::Vector3> point = view != nullptr ? minimapClickPoint(*view, x, y) : std::nullopt;
    const ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (!point || scripts == nullptr || !scripts->getCurrentContext())
        return;
    LuaObject target = scripts->getCurrentContext()->newTable();
    target.setNumber("x", point->x);
    target.setNumber("y", 0.0);
    target.setNumber("z", point->z);
    sendUnitsToPoint(target, 1);
}
