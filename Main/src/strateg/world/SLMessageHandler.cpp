#include "SLMessageHandler.h"

#include "QMIndicatorManager.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"

namespace
{
const char* const HANDLER_LOAD_FUNCTION = "SLMessageHandler::load";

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
    static const char* const names[] = {"point", "base_buildings", "base_formations", "base_store",
                                        "metropoly_upgrade", "battle"};
    for (std::int32_t kind = KIND_POINT; kind <= KIND_BATTLE; ++kind)
        if (name == names[kind - KIND_POINT])
            return kind;
    return KIND_NONE;
}

// The base pages open in the base window and the battle in its dialog; until
// those windows exist such messages do nothing when clicked, as for a base or
// battle that is gone.
void SLMessageHandler::makeWork(bool ctrl) const
{
    (void)ctrl;
    switch (mType)
    {
    case KIND_POINT:
        showPoint();
        SLLevelHost::get()->setTutorialFlag("is_log_right_click", true);
        break;
    case KIND_METROPOLY_UPGRADE:
        runHandlerScript("sl_main_control_btn()");
        runHandlerScript("sl_metropoly_technology_btn()");
        break;
    default:
        break;
    }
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
    x = static_cast<float>(readChildValue<FloatAttribute>(node, "x", 0.0, false, HANDLER_LOAD_FUNCTION));
    y = static_cast<float>(readChildValue<FloatAttribute>(node, "y", 0.0, false, HANDLER_LOAD_FUNCTION));
    mBase = readChildValue<IntegerAttribute>(node, "mBase", 0, false, HANDLER_LOAD_FUNCTION);
    mBattleId = readChildValue<IntegerAttribute>(node, "mBattleId", -1, false, HANDLER_LOAD_FUNCTION);
}

bool SLMessageHandler::operator==(const SLMessageHandler& other) const
{
    return mType == other.mType && x == other.x && y == other.y && mBase == other.mBase
           && mBattleId == other.mBattleId;
}

void showMapPointMarker(float x, float y)
{
    QMIndicatorManager* indicators = SLLevelHost::get()->getIndicatorManager();
    if (indicators == nullptr)
        return;
    const std::string name = indicators->createIndicator(Ogre::Vector3(x, 50.0f, y), "", 5.0f, 0.12f, 0.0f, "");
    indicators->setLifetime(name, SLMessageHandler::MARKER_UPDATES, false);
}
