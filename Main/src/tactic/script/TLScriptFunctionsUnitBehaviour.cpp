// Scripts tune how the battle's units fight.
#include "TLScriptFunctions.h"

#include "TLMissileUnit.h"

#include <cmath>

bool TLScriptFunctions::bindUnitBehaviourFunction(const TLScriptRegistration& entry)
{
    const std::string name = entry.name;
    if (name != "tl_set_armor_piercing_multiplier")
        return false;
    registerGlobalWithHelp(name, entry.help, entry.args, &TLScriptFunctions::setArmorPiercingMultiplier);
    return true;
}

void TLScriptFunctions::setArmorPiercingMultiplier(float coef)
{
    // NaN would make every later comparison false on some paths and true on
    // none; it switches the multiplier off like 0 does.
    TLMissileUnit::setArmourPiercingMultiplier(std::isnan(coef) ? 0.0f : coef);
}
