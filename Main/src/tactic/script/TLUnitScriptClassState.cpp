// What a script asks of a unit's state, and its flags, health and crew,
// read and written on the local copy of the battle.

#include "TLUnitScriptClass.h"

#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>

bool TLUnitScriptClass::isShip(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr && unit->isShip();
}

bool TLUnitScriptClass::isAir(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr && (unit->Flags & TLUnit::UF_IS_PLANE) != 0;
}

bool TLUnitScriptClass::isDead(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr && unit->isDead();
}

bool TLUnitScriptClass::isSelected(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    const TLUnitHost* host = TLUnitHost::get();
    return unit != nullptr && unit->isSelected(host != nullptr ? host->getMyPlayerNum() : 0);
}

bool TLUnitScriptClass::isDirectControl(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr && unit->getController() != nullptr;
}

bool TLUnitScriptClass::isVisibleForPlayer(const LuaObject& self, std::int32_t player)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr && unit->isVisibleForPlayer(player);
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
    const TLUnit* unit = findPtr(self);
    return unit != nullptr && (unit->Flags & bits) != 0;
}

void TLUnitScriptClass::setHealth(const LuaObject& self, float health)
{
    TLUnit* unit = findPtr(self);
    if (unit != nullptr && acceptFinite("set_health", {health}))
        unit->setHealth(health);
}

float TLUnitScriptClass::getHealth(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? unit->getHealth() : 0.0f;
}

void TLUnitScriptClass::setMaxHealth(const LuaObject& self, float maxHealth)
{
    TLUnit* unit = findPtr(self);
    if (unit != nullptr && acceptFinite("set_maxhealth", {maxHealth}))
        unit->setMaxHealth(maxHealth);
}

float TLUnitScriptClass::getMaxHealth(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? unit->getMaxHealth() : 0.0f;
}

void TLUnitScriptClass::setHealthPercent(const LuaObject& self, float percent)
{
    TLUnit* unit = findPtr(self);
    // The unit clamps the share; a NaN would pass any clamp.
    if (unit != nullptr && acceptFinite("set_health_percent", {percent}))
        unit->setHealthPercent(percent);
}

float TLUnitScriptClass::getHealthPercent(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? unit->getHealthFraction() : 0.0f;
}

void TLUnitScriptClass::setExperience(const LuaObject& self, float professionalism)
{
    if (!acceptFinite("set_experience", {professionalism}))
        return;
    const float value = std::clamp(professionalism, 0.01f, 0.99f);
    if (TLUnit* unit = findPtr(self))
        unit->ProfessionalismPercent = value;
}

float TLUnitScriptClass::getExperience(const LuaObject& self)
{
    TLUnit* unit = findPtr(self);
    return unit != nullptr ? unit->getExperience() : 0.0f;
}

void TLUnitScriptClass::setMoral(const LuaObject& self, float mood)
{
    if (!acceptFinite("set_moral", {mood}))
        return;
    const float value = std::clamp(mood, 0.01f, 1.0f);
    if (TLUnit* unit = findPtr(self))
        unit->Mood = value;
}
