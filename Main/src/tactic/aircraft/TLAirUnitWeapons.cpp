// The aircraft's weapons: what it drops next, its bomb bays and the load they
// show, dropping and launching, and its guns.

#include "TLAirUnit.h"

#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

namespace
{

const TLUnitTemplateInfo* ammoTypeInfo(const std::string& name)
{
    TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
    return TLUnitManager::getTemplateInfo(name);
}
} // namespace

std::string TLAirUnit::getCurrentBombName(bool bomb) const
{
    if (mUnitAmmo == nullptr)
        return std::string();
    const std::string& current = mUnitAmmo->CurrentAvailableBomb;
    if (!current.empty())
        if (const TLUnitTemplateInfo* info = ammoTypeInfo(current))
            if (bomb ? info->IsBomb : info->IsTorpedo)
                return current;
    return mUnitAmmo->findAvailableBombByType(bomb ? TLUnitAmmo::SK_BOMB : TLUnitAmmo::SK_TORPEDO);
}

std::string TLAirUnit::getCurrentDeepBombName() const
{
    if (mUnitAmmo == nullptr)
        return std::string();
    const std::string& current = mUnitAmmo->CurrentAvailableBomb;
    if (!current.empty())
        if (const TLUnitTemplateInfo* info = ammoTypeInfo(current); info != nullptr && info->IsDeepBomb)
            return current;
    return mUnitAmmo->findAvailableBombByType(TLUnitAmmo::SK_DEEP_BOMB);
}

bool TLAirUnit::hasAnyAmmo() const { return mUnitAmmo != nullptr && mUnitAmmo->getAmmoCount(std::string()) > 0; }

void TLAirUnit::setPartsVisible(bool visible)
{
    if (IsBombsVisible == visible)
        return;
    if (PlaneData != nullptr)
        for (const std::string& name : PlaneData->hullPieces)
            hideComponentModel(name, !visible);
    IsBombsVisible = visible;
}

bool TLAirUnit::isPilotEventBlocked(std::int32_t event) const
{
    return event >= 0 && event < static_cast<std::int32_t>(PILOT_EVENTS)
           && PilotSoundBlocks[static_cast<std::size_t>(event)] != 0;
}

void TLAirUnit::setPilotEventBlock(std::int32_t event, std::int32_t value)
{
    if (event >= 0 && event < static_cast<std::int32_t>(PILOT_EVENTS))
        PilotSoundBlocks[static_cast<std::size_t>(event)] = value;
}
