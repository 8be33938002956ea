// What a script asks of a unit's state, and its flags, health and crew,
// read and written on the local copy of the battle.

#include "TLUnitScriptClass.h"

#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>

bool TLUnitScriptClass::isShip(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.isShip(); });
}

bool TLUnitScriptClass::isAir(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; });
}

bool TLUnitScriptClass::isDead(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.isDead(); });
}

bool TLUnitScriptClass::isSelected(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    const TLUnitHost* host = TLUnitHost::get();
    return unit != nullptr && unit->isSelected(host != nullptr ? host->getMyPlayerNum() : 0);
}

bool TLUnitScriptClass::isDirectControl(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.getController() != nullptr; });
}

bool TLUnitScriptClass::isVisibleForPlayer(const LuaObject& self, std::int32_t player)
{
    return readUnit(self, false, [player](const TLUnit& unit) { return unit.isVisibleForPlayer(player); });
}

void TLUnitScriptClass::setVisible(const LuaObject& self, bool visible)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    unit->setVisible(visible);
    // The whole tree sleeps or wakes.  Leaving, only the unit gives up being
    // picked and updated: its mounted parts keep the bits they were built
    // with, which hold again once it is back.
    unit->setFlagBits(TLUnit::UF_INACTIVE, !visible);
    if (visible)
    {
        unit->setFlags(TLUnit::UF_UPDATEABLE);
        unit->Flags |= TLUnit::UF_SELECTABLE;
    }
    else
        unit->Flags &= ~(TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE);
    if (theTLUnitManager == nullptr)
        return;
    if (visible)
        theTLUnitManager->addActiveUnit(unit);
    else
        theTLUnitManager->removeActiveUnit(unit);
}

void TLUnitScriptClass::setFlags(const LuaObject& self, std::uint32_t bits)
{
    if (TLUnit* unit = findPtr(self))
        unit->Flags |= bits;
}

void TLUnitScriptClass::resetFlags(const LuaObject& self, std::uint32_t bits)
{
    if (TLUnit* unit = findPtr(self))
        unit->Flags &= ~bits;
}

bool TLUnitScriptClass::isSetFlags(const LuaObject& self, std::uint32_t bits)
{
    return readUnit(self, false, [bits](const TLUnit& unit) { return (unit.Flags & bits) != 0; });
}

void TLUnitScriptClass::setHealth(const LuaObject& self, float health)
{
    setFinite(self, "set_health", health, &TLUnit::setHealth);
}

float TLUnitScriptClass::getHealth(const LuaObject& self)
{
    return readUnit(self, 0.0f, [](const TLUnit& unit) { return unit.getHealth(); });
}

void TLUnitScriptClass::setMaxHealth(const LuaObject& self, float maxHealth)
{
    setFinite(self, "set_maxhealth", maxHealth, &TLUnit::setMaxHealth);
}

float TLUnitScriptClass::getMaxHealth(const LuaObject& self)
{
    return readUnit(self, 0.0f, [](const TLUnit& unit) { return unit.getMaxHealth(); });
}

void TLUnitScriptClass::setHealthPercent(const LuaObject& self, float percent)
{
    // The unit clamps the share; a NaN would pass any clamp.
    setFinite(self, "set_health_percent", percent, &TLUnit::setHealthPercent);
}

float TLUnitScriptClass::getHealthPercent(const LuaObject& self)
{
    return readUnit(self, 0.0f, [](const TLUnit& unit) { return unit.getHealthFraction(); });
}

void TLUnitScriptClass::setClampedShare(const LuaObject& self, const char* method, float value, float low,
                                        float high, float TLUnit::*share)
{
    if (!acceptFinite(method, {value}))
        return;
    // Clamped before the unit is looked at: the value is the same for any object.
    const float clamped = std::clamp(value, low, high);
    if (TLUnit* unit = findPtr(self))
        unit->*share = clamped;
}

void TLUnitScriptClass::setExperience(const LuaObject& self, float professionalism)
{
    setClampedShare(self, "set_experience", professionalism, 0.01f, 0.99f, &TLUnit::ProfessionalismPercent);
}

float TLUnitScriptClass::getExperience(const LuaObject& self)
{
    return readUnit(self, 0.0f, [](TLUnit& unit) { return unit.getExperience(); });
}

void TLUnitScriptClass::setMoral(const LuaObject& self, float mood)
{
    setClampedShare(self, "set_moral", mood, 0.01f, 1.0f, &TLUnit::Mood);
}
