// A battle for a base on the level: its making from the hand-over, the
// map's buildings bound to the base's records, and what the units ask of it.

#include "CargoHold.h"
#include "Log.h"
#include "SLBase.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "TLBattleInfo.h"
#include "TLBattleOnBase.h"
#include "TLMapBuildings.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <memory>
#include <string>
#include <utility>

namespace
{
// Builds the battle for a base from the tree another module handed over, and gives the rest of the
// level access to it. createBattleOnBase fills mBattleOnBase, which stays null when no base is
// fought over. The queries and orders below mostly forward to it or to mMapBuildings after a null
// test, and answer zero, false, null or an empty string when the target is missing. At the end
// releaseBattleOnBase writes the buildings' health back to the base's records before it drops the
// battle.
const char* const CREATE = "TacticLevelModule::createBattleOnBase";
}

void TacticLevelModule::createBattleOnBase()
{
    // Dropped first, so that each early return below leaves no battle instead of the previous one.
    mBattleOnBase.reset();
    // The countdown lives in the module, and updateBaseFight hands it to the battle; a new battle
    // starts from the full value, not from what the last one left.
    mBaseFightCountdown = TLBattleOnBase::FULL_UPDATE_RELOAD;
    const AttributeRef handedOver = mShell->getInterModuleData();
    if (mShell->isEditorMode() || !handedOver || handedOver->typeCode() != ATTR_OBJECT)
        return;
    TLBattleInfo info;
    info.readBattleInfo(mBattleInfo);
    const ObjectAttributeRef base = getChildObject(ObjectAttributeRef(handedOver), "Base", false);
    if (!base)
    {
        // With no base in the tree a planner battle still gets its object, built from the player
        // and a size alone, with no records to bind.
        if (info.fromPlanner)
            mBattleOnBase = std::make_unique<TLBattleOnBase>(info.getBasePlayer(), info.baseSize);
        return;
    }
    // Only the first child of 'Base' is used, and its name is the base's id. The count is tested
    // first, because an empty node has no first child to look at.
    if (base->childCount() == 0 || !base->childrenBegin()->second
        || base->childrenBegin()->second->typeCode() != ATTR_OBJECT)
    {
        logError(CREATE, "The hand-over's 'Base' names no base; the battle is fought for none");
        return;
    }
    const ObjectAttributeRef record(base->childrenBegin()->second);
    int id = -1;
    // A name that does not parse is only logged; the battle is still made.
    if (!parseIntExact(record->getName(), id))
        logError(CREATE, "The base id '" + record->getName() + "' is no number");
    const ObjectAttributeRef buildings = getChildObject(record, "Buildings", false);
    const AttributeRef ammo = record->findByDottedPath("DryStore.Cargos.Ammos");
    // The ammo store is optional: a missing node, or one that is no object, is passed on as an
    // empty reference.
    mBattleOnBase = std::make_unique<TLBattleOnBase>(
        id, buildings, ammo && ammo->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(ammo) : ObjectAttributeRef(),
        info.getBasePlayer());
    // The map's buildings are bound to the same 'Buildings' node that the battle was given.
    if (mMapBuildings != nullptr)
        mMapBuildings->bindBaseBuildings(buildings);
}

// Takes ownership and destroys any battle held before; null clears it. The countdown is left as it
// is.
void TacticLevelModule::setBattleOnBase(std::unique_ptr<TLBattleOnBase> battle) { mBattleOnBase = std::move(battle); }

void TacticLevelModule::releaseBattleOnBase()
{
    if (!mShell->isEditorMode() && mShell->getInterModuleData() && mBattleOnBase != nullptr)
    {
        // Must come before the reset below, since the records are reached through mBattleOnBase.
        writeBaseBuildingHealth();
        if (mUnitManager != nullptr)
            mUnitManager->reportGroundDefences();
    }
    mBattleOnBase.reset();
}

void TacticLevelModule::addMapBuilding(TLStaticObject* object)
{
    if (mMapBuildings != nullptr && object != nullptr)
        mMapBuildings->addBuilding(std::make_unique<TLBuilding>(object));
}

void TacticLevelModule::removeMapBuilding(const std::string& objectName)
{
    if (mMapBuildings != nullptr)
        mMapBuildings->removeBuilding(objectName);
}

void TacticLevelModule::writeBaseBuildingHealth()
{
    if (mMapBuildings != nullptr && mBattleOnBase != nullptr)
        mMapBuildings->writeBaseBuildingHealth(mBattleOnBase->getBuildings());
}

std::string TacticLevelModule::getBuildingKind(const std::string& objectName) const
{
    const TLBuilding* building = mMapBuildings != nullptr ? mMapBuildings->findBuilding(objectName) : nullptr;
    return building != nullptr ? building->getKind() : std::string();
}

// An empty string covers two cases: no building of that name, and a building bound to no record.
std::string TacticLevelModule::getBuildingRecordName(const std::string& objectName) const
{
    const TLBuilding* building = mMapBuildings != nullptr ? mMapBuildings->findBuilding(objectName) : nullptr;
    return building != nullptr && building->getRecord() ? building->getRecord()->getName() : std::string();
}

std::int32_t TacticLevelModule::getBaseAmmoAmount(const std::string& ammo) const
{
    return mBattleOnBase != nullptr ? mBattleOnBase->getBaseAmmoAmount(ammo) : 0;
}

CargoHold* TacticLevelModule::getBaseDryStore() const
{
    const SLBase* base = mBattleOnBase != nullptr ? mBattleOnBase->getBase() : nullptr;
    return base != nullptr ? base->getCargoStore(CargoHold::DRY) : nullptr;
}

std::int32_t TacticLevelModule::takeBaseAmmo(const std::string& ammo, std::int32_t count)
{
    return mBattleOnBase != nullptr ? mBattleOnBase->takeBaseAmmo(ammo, count) : 0;
}

void TacticLevelModule::applyExplosionCasualties(float weightKg)
{
    if (mBattleOnBase != nullptr)
        mBattleOnBase->applyExplosionCasualties(weightKg);
}

void TacticLevelModule::markBaseBattleForRecount()
{
    if (mBattleOnBase != nullptr)
        mBattleOnBase->markDirty();
}

void TacticLevelModule::applyBuildingCasualties(const std::string& path)
{
    if (mBattleOnBase != nullptr)
        mBattleOnBase->applyBuildingCasualties(path);
}

void TacticLevelModule::setBuildingHealth(const std::string& path, float health)
{
    if (mBattleOnBase != nullptr)
        mBattleOnBase->setBuildingHealth(path, health);
}

bool TacticLevelModule::removeBuildingRecord(const std::string& path)
{
    return mBattleOnBase != nullptr && mBattleOnBase->removeBuildingRecord(path);
}

void TacticLevelModule::updateBaseFight()
{
    if (mBattleOnBase != nullptr)
        mBattleOnBase->stepCadence(mBaseFightCountdown);
}

// The status is dropped silently unless the campaign handed the battle over and its tree has a
// 'CommonInfo'.
void TacticLevelModule::setReturnStatus(const std::string& status)
{
    if (!isBattleHandedOverByCampaign())
        return;
    if (const ObjectAttributeRef common = getHandedOverCommonInfo())
        writeChildValue<StringAttribute>(common, "ReturnStatus", status);
}

// Empty when nothing, or something other than an object, was handed over, so callers must test the
// result as setReturnStatus does.
ObjectAttributeRef TacticLevelModule::getHandedOverCommonInfo() const
{
    const AttributeRef handedOver = mShell->getInterModuleData();
    if (!handedOver || handedOver->typeCode() != ATTR_OBJECT)
        return ObjectAttributeRef();
    return getChildObject(ObjectAttributeRef(handedOver), "CommonInfo", false);
}

void TacticLevelModule::askQuestion(const StringW& text, const std::string& actions, const std::string& yesKey,
                                    const std::string& noKey)
{
    showMessageBox(text, MsgBox::TYPE_YES_NO, actions, yesKey, noKey);
}
