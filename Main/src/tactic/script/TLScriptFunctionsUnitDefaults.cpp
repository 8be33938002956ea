// Scripts put units into a battle the way missions do: through the AI's
// unit creation, with defaults for everything a script leaves out.
#include "TLScriptFunctions.h"

#include "AINode.h"
#include "LuaTableReaders.h"
#include "ScriptBinding.h"
#include "Log.h"
#include "TLAISupervisor.h"
#include "TLPlayerAIData.h"
#include "TLScriptHost.h"
#include "TLUnitScriptClass.h"

#include <exception>

namespace
{
constexpr const char* CREATE_FUNCTION = "TLScriptFunctions::createUnitDefault";

// A text field: strings (and numbers, as Lua turns them into text); any
// other value counts as missing.
std::string textField(const LuaObject& params, const char* key, const char* fallback)
{
    const LuaObject value = params.isTable() ? params.getField(key) : LuaObject();
    return value.isString() || value.isNumber() ? value.getString() : std::string(fallback);
}

// Numbers past the integer range saturate and NaN reads as 0, as for the
// integer arguments of every bound function.
int intField(const LuaObject& params, const char* key, int fallback)
{
    const LuaObject value = params.isTable() ? params.getField(key) : LuaObject();
    return value.isNumber() ? ScriptBinding::toInteger<int>(value.getNumber()) : fallback;
}

bool boolField(const LuaObject& params, const char* key, bool fallback)
{
    const LuaObject value = params.isTable() ? params.getField(key) : LuaObject();
    return value.isNil() ? fallback : value.getBoolean();
}
}

bool TLScriptFunctions::bindUnitDefaultsFunction(const TLScriptRegistration& entry)
{
    const std::string name = entry.name;
    if (name != "tl_create_unit_default")
        return false;
    registerGlobalWithHelp(name, entry.help, entry.args, &TLScriptFunctions::createUnitDefault);
    return true;
}

LuaObject TLScriptFunctions::createUnitDefault(const LuaObject& params)
{
    TLUnitScriptClass* units = mUnitClass.get();
    TLPlayerAIData* record = mHost != nullptr ? mHost->getPlayerAIData(0) : nullptr;
    if (units == nullptr || record == nullptr)
        return LuaObject();
    const LuaObject position = params.isTable() ? params.getField("pos") : LuaObject();
    TLUnit* unit = nullptr;
    try
    {
        unit = TLAISupervisor::createDefaultUnitModification(
            textField(params, "name", ""), textField(params, "template", "pushka_01"), intField(params, "pid", 0),
            appendNewAINode(record->aiRoots), readVector3FromTable(position, Ogre::Vector3::ZERO),
            boolField(params, "check", false), textField(params, "fullmod", ""),
            textField(params, "slot", "Turret_20x1"));
    }
    catch (const std::exception& error)
    {
        // Lua would carry the fault on to the script's caller and end the
        // mission script; the script gets nil instead.
        logError(CREATE_FUNCTION, error.what());
        return LuaObject();
    }
    return units->makeScriptObject(unit);
}
