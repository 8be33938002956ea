// The interface scripts' markers over points and units, the cursor's look
// and the module's progress bar.

#include "TLScriptFunctions.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "QMIndicatorManager.h"
#include "ScriptManager.h"
#include "TLProgressBarScriptClass.h"
#include "TLScriptHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreExt/CursorOverlay.h>
#include <OgreExt/EngineUtil.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>

#include <cmath>

namespace
{
// How far an indicator bobs and how fast.
constexpr float INDICATOR_AMPLITUDE = 5.0f;
constexpr float INDICATOR_SPEED = 0.12f;
// A unit's indicator below this height offset stands this high.
constexpr float MIN_UNIT_HEIGHT = 0.01f;
// Replaces a unit's offset that is missing, zero or negative, so the marker does not sit at the
// unit's own origin.
constexpr float UNIT_HEIGHT = 40.0f;

// Null while no level is running, which every caller has to test.
QMIndicatorManager* indicatorManager()
{
    const TLUnitHost* level = TLUnitHost::get();
    return level != nullptr ? level->getIndicatorManager() : nullptr;
}

// Accepts a number as well as a string, giving its text. Anything else, including a missing key,
// gives an empty string, which the callers treat as not given.
std::string textField(const LuaObject& params, const char* key)
{
    const LuaObject value = params.getField(key);
    return value.isString() || value.isNumber() ? value.getString() : std::string();
}

// A missing "enable" counts as true, so a script has to pass false to take a marker away.
bool enabledIn(const LuaObject& params)
{
    const LuaObject enable = params.getField("enable");
    return enable.isNil() || enable.getBoolean();
}

// False, logged, for a height offset no number can stand for.
bool readHeight(const LuaObject& params, float& height)
{
    // The result is written before it is tested, so after a false return the height must not be
    // used. A missing key gives 0 and passes.
    const LuaObject value = params.getField("dheight");
    height = value.isNil() ? 0.0f : static_cast<float>(value.getNumber());
    if (std::isfinite(height) && std::fabs(height) < 1.0e6f)
        return true;
    logError("tl_set_indicator", "\"dheight\" must be a finite number");
    return false;
}
}

bool TLScriptFunctions::bindIndicatorFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_indicator")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setIndicator);
    else if (name == "tl_set_indicator_text")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setIndicatorText);
    else if (name == "tl_set_cursor")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setCursor);
    else if (name == "tl_get_progress_bar")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getProgressBar);
    else
        return false;
    return true;
}

// Creates or removes a marker, on a unit if "unitname" is given and at a point otherwise. The
// result is a table in every case; "indname" is in it only when a marker stands, so the script
// tells success by that key and needs its value later to remove a point's marker.
LuaObject TLScriptFunctions::setIndicator(const LuaObject& params)
{
    LuaObject result = ScriptManager::getSingleton().getCurrentContext()->newTable();
    QMIndicatorManager* indicators = indicatorManager();
    float height = 0.0f;
    if (indicators == nullptr || !readHeight(params, height))
        return result;
    const bool enable = enabledIn(params);
    const std::string material = textField(params, "matname");
    const std::string unitName = textField(params, "unitname");
    // A unit name takes precedence: "pos" and "indname" are not read in this branch.
    if (!unitName.empty())
    {
        const std::string name = unitIndicator(params, unitName, enable);
        if (!name.empty())
            result.setString("indname", name);
        return result;
    }
    // A point's marker is known only by the name returned when it was made, so without "indname"
    // nothing is removed.
    if (!enable)
    {
        const std::string name = textField(params, "indname");
        if (!name.empty())
            indicators->removeIndicator(name);
        return result;
    }
    // Creating at a point needs a table here; otherwise the empty result goes back without a log
    // entry.
    const LuaObject pos = params.getField("pos");
    if (!pos.isTable())
        return result;
    const Ogre::Vector3 point = readVector3FromTable(pos, Ogre::Vector3::ZERO);
    if (!OgreExt::isWithinWorld(point))
    {
        logError("tl_set_indicator", "\"pos\" is no finite point within the world; no indicator is made");
        return result;
    }
    result.setString("indname", indicators->createIndicator(point, material, INDICATOR_AMPLITUDE, INDICATOR_SPEED,
                                                            height, std::string()));
    return result;
}

// Returns the name of the unit's marker, or an empty string when the unit or the manager is absent
// or the marker was taken away. The unit itself remembers the name, so a script can switch the
// marker off knowing only the unit.
std::string TLScriptFunctions::unitIndicator(const LuaObject& params, const std::string& unitName, bool enable)
{
    TLUnit* unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(unitName, false).get() : nullptr;
    QMIndicatorManager* indicators = indicatorManager();
    if (unit == nullptr || indicators == nullptr)
        return std::string();
    if (!enable)
    {
        // Forgotten with its indicator, so that the unit can be marked again.
        const std::string name = unit->takeIndicatorName();
        if (!name.empty())
            indicators->removeIndicator(name);
        return std::string();
    }
    // A unit carries one marker at a time. Enabling it again returns the existing name, and a new
    // material or height has no effect until the marker has been disabled once.
    if (unit->IndicatorName.empty())
    {
        float height = 0.0f;
        // The return value can be dropped because setIndicator has already accepted the same field
        // before calling here.
        readHeight(params, height);
        // Without "dheight" the height is 0, below 0.01, and becomes 40; -10 also becomes 40,
        // while 0.5 is kept.
        if (height < MIN_UNIT_HEIGHT)
            height = UNIT_HEIGHT;
        unit->IndicatorName = indicators->createUnitIndicator(unitName, textField(params, "matname"),
                                                              INDICATOR_AMPLITUDE, INDICATOR_SPEED, height);
    }
    return unit->IndicatorName;
}

// Null arguments from the script are ignored, as is a call made while no level runs.
void TLScriptFunctions::setIndicatorText(const char* name, const char* key)
{
    QMIndicatorManager* indicators = indicatorManager();
    if (name != nullptr && key != nullptr && indicators != nullptr)
        indicators->setTextByKey(name, key);
}

void TLScriptFunctions::setCursor(const std::string& material)
{
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    if (cursor == nullptr || cursor->getCursorGui() == nullptr)
        return;
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    // Looked up first so that a misspelt name is logged and leaves the present cursor in place.
    if (materials == nullptr || !materials->getByName(material))
    {
        logError("tl_set_cursor", "no material '" + material + "'; the cursor keeps its look");
        return;
    }
    cursor->getCursorGui()->setMaterialName(material);
}

// Returns an empty LuaObject only when the progress bar class is not there. Without a host the
// class still makes the object, from a null bar.
LuaObject TLScriptFunctions::getProgressBar()
{
    CProgressBar* bar = mHost != nullptr ? mHost->getModuleProgressBar() : nullptr;
    if (mProgressBarClass == nullptr)
        return LuaObject();
    return mProgressBarClass->makeScriptObject(bar);
}
