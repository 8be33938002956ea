/*
 * Carries out what a click on a log message does, from a small record holding a kind, a map point
 * and ids. Scripts name the kind, kindOfName turns it into a number, and makeWork later picks the
 * action by that number. The record holds ids and no pointers, so it can be copied and saved, and
 * its base is looked up only when the click comes. Actions go through the level host, the map and
 * the base manager, or run Lua code; where one of these is absent, its step is left out.
 */
#include "SLMessageHandler.h"

#include "QMIndicatorManager.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLMainAI.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"

namespace
{
const char* const HANDLER_LOAD_FUNCTION = "SLMessageHandler::load";

// Runs the code in the script manager's current context; without a script manager nothing happens.
void runHandlerScript(const char* code)
{
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->doString(code);
}
}

SLMessageHandler::SLMessageHandler(std::int32_t type, float px, float py, std::int32_t base, std::int32_t battleId)
    : mType(type)
    , x(px)
    , y(py)
    , mBase(base)
    , mBattleId(battleId)
{
}

std::int32_t SLMessageHandler::kindOfName(const std::string& name)
{
    // The order must follow the Kind values from KIND_POINT on, since the position gives the kind:
    // "base_store" stands at position 3, and 3 + KIND_POINT is 4, KIND_BASE_STORE.
    static const char* const names[] = {"point", "base_buildings", "base_formations", "base_store",
                                        "metropoly_upgrade", "battle"};
    for (std::int32_t kind = KIND_POINT; kind <= KIND_BATTLE; ++kind)
        if (name == names[kind - KIND_POINT])
            return kind;
    return KIND_NONE;
}

// The battle opens in its dialog; until that exists such messages do nothing
// when clicked, as for a battle that is gone.
void SLMessageHandler::makeWork(bool ctrl) const
{
    switch (mType)
    {
    case KIND_POINT:
        showPoint();
        SLLevelHost::get()->setTutorialFlag("is_log_right_click", true);
        break;
    case KIND_BASE_BUILDINGS:
    case KIND_BASE_FORMATIONS:
    case KIND_BASE_STORE:
        openBasePage(ctrl);
        break;
    case KIND_METROPOLY_UPGRADE:
        runHandlerScript("sl_main_control_btn()");
        runHandlerScript("sl_metropoly_technology_btn()");
        break;
    default:
        break;
    }
}

void SLMessageHandler::openBasePage(bool ctrl) const
{
    // One script for each base kind, in the order of the enum; a new base kind needs its entry
    // here at the same place.
    static const char* const pageScripts[] = {"sl_base_building_btn(sl_get_base_control_gui())",
                                              "sl_base_formations_btn(sl_get_base_control_gui())",
                                              "sl_base_materials_btn(sl_get_base_control_gui())"};
    // The base may have gone since the message was posted; the click then does nothing.
    const SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(mBase) : nullptr;
    if (base == nullptr)
        return;
    // Without the main AI the player's id is unknown, so the base counts as foreign and is only
    // shown on the map.
    const bool own = theSLMainAI != nullptr && base->getPlayerId() == theSLMainAI->getMyPlayerId();
    if (!own || ctrl)
    {
        const Ogre::Vector2 where = base->getPosition();
        if (theSLStrategMap != nullptr)
            theSLStrategMap->centerCameraOnMapPoint(where);
        showMapPointMarker(where.x, where.y);
        return;
    }
    if (theSLStrategMap != nullptr)
        theSLStrategMap->deselectAll();
    // The window opens first, with no page named, and the script then switches it to the page of
    // the kind. The index holds only for the three base kinds makeWork sends here: KIND_BASE_STORE
    // gives 4 - 2 = 2, the materials page.
    SLLevelHost::get()->openBaseWindow(mBase, std::string());
    runHandlerScript(pageScripts[mType - KIND_BASE_BUILDINGS]);
}

void SLMessageHandler::showPoint() const
{
    if (theSLStrategMap != nullptr)
        theSLStrategMap->centerCameraOnMapPoint(Ogre::Vector2(x, y));
    showMapPointMarker(x, y);
}

void SLMessageHandler::save(const ObjectAttributeRef& node) const
{
    writeChildValue<IntegerAttribute>(node, "mType", mType);
    writeChildValue<FloatAttribute>(node, "x", x);
    writeChildValue<FloatAttribute>(node, "y", y);
    writeChildValue<IntegerAttribute>(node, "mBase", mBase);
    writeChildValue<IntegerAttribute>(node, "mBattleId", mBattleId);
}

void SLMessageHandler::load(const ObjectAttributeRef& node)
{
    mType = readChildValue<IntegerAttribute>(node, "mType", 0, false, HANDLER_LOAD_FUNCTION);
    // The attribute's value is narrowed to the float the record keeps.
    x = static_cast<float>(readChildValue<FloatAttribute>(node, "x", 0.0, false, HANDLER_LOAD_FUNCTION));
    y = static_cast<float>(readChildValue<FloatAttribute>(node, "y", 0.0, false, HANDLER_LOAD_FUNCTION));
    mBase = readChildValue<IntegerAttribute>(node, "mBase", 0, false, HANDLER_LOAD_FUNCTION);
    mBattleId = readChildValue<IntegerAttribute>(node, "mBattleId", -1, false, HANDLER_LOAD_FUNCTION);
}

bool SLMessageHandler::operator==(const SLMessageHandler& other) const
{
    // Every value counts, even those the kind does not use, and the coordinates must match
    // exactly, without a tolerance.
    return mType == other.mType && x == other.x && y == other.y && mBase == other.mBase
           && mBattleId == other.mBattleId;
}

void showMapPointMarker(float x, float y)
{
    QMIndicatorManager* indicators = SLLevelHost::get()->getIndicatorManager();
    if (indicators == nullptr)
        return;
    // The map's y becomes the world's z, and the marker stands at height 50. The name
    // createIndicator returns is the handle by which the lifetime is then set.
    const std::string name = indicators->createIndicator(Ogre::Vector3(x, 50.0f, y), "", 5.0f, 0.12f, 0.0f, "");
    indicators->setLifetime(name, SLMessageHandler::MARKER_UPDATES, false);
}
