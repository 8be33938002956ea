// A gun's node of a saved battle: the tactical unit's record in "TLUnit",
// the gun's keys and ammunition list beside it, and the guns waiting for
// its command by name.  What the node leaves out (the barrel cache, rest
// angles and limits, sector, launch point, ejection ports, flashes) comes
// back from the template and slot the gun is rebuilt from.

#include "TLCannonUnit.h"

#include "SavedKeys.h"
#include "TLUnitManager.h"

namespace
{
const char* const GUN_SAVE = "TLCannonUnit::save";
const char* const GUN_LOAD = "TLCannonUnit::load";
const char* const GUN_LINKS = "TLCannonUnit::resolveUnitLinks";
}

bool TLCannonUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!TLUnit::save(boundObjectChild(node, "TLUnit", GUN_SAVE)))
        return false;
    bindProperties(node, false);
    const SavedKeys keys(node, false, GUN_SAVE, GUN_LOAD);
    const ObjectAttributeRef awaiting = keys.replaceList("AwaitingFireCannons");
    for (std::size_t i = 0; i < mAwaitingFireCannons.size(); ++i)
        writeChildValue<StringAttribute>(awaiting, SavedKeys::indexName(i),
                                         mAwaitingFireCannons[i] != nullptr ? mAwaitingFireCannons[i]->getName()
                                                                            : std::string());
    // The barrels a turret found once stay its barrels after one dies; found
    // again after the load, the dead one would be left out and the turret
    // would fire one barrel fewer than the saved one.
    const ObjectAttributeRef barrels = keys.replaceList("Barrels");
    for (std::size_t i = 0; i < mBarrels.size(); ++i)
        writeChildValue<StringAttribute>(barrels, SavedKeys::indexName(i), mBarrels[i]->getName());
    return true;
}

bool TLCannonUnit::load(const ObjectAttributeRef& node)
{
    mAwaitingFireCannonNames = std::make_unique<std::vector<std::string>>();
    ObjectAttributeRef source = node;
    if (!source)
    {
        logError(GUN_LOAD, "gun '" + Name + "' was given no node; it loads as empty");
        source = makeObjectAttribute();
    }
    if (!TLUnit::load(boundObjectChild(source, "TLUnit", GUN_LOAD)))
        return false;
    bindProperties(source, true);
    SavedKeys(source, true, GUN_SAVE, GUN_LOAD).texts("AwaitingFireCannons", *mAwaitingFireCannonNames);
    mAwaitingFireCannons.clear();
    mBarrelNames = std::make_unique<std::vector<std::string>>();
    SavedKeys(source, true, GUN_SAVE, GUN_LOAD).texts("Barrels", *mBarrelNames);
    mBarrels.clear();
    return true;
}

bool TLCannonUnit::resolveUnitLinks()
{
    if (!TLUnit::resolveUnitLinks())
        return false;
    resolveBarrels();
    if (!mAwaitingFireCannonNames)
        return true;
    // The firing step hands each waiting entry a throw: it must be a unit.
    mAwaitingFireCannons.clear();
    for (const std::string& name : *mAwaitingFireCannonNames)
    {
        TLUnit* gun = !name.empty() && theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name).get() : nullptr;
        if (gun != nullptr && gun != this)
            mAwaitingFireCannons.push_back(gun);
        else
            logWarning(GUN_LINKS, "gun '" + Name + "': the waiting gun '" + name + "' is no unit; dropped");
    }
    mAwaitingFireCannonNames.reset();
    return true;
}

// Only barrels hung under the gun are taken: the saved names are outside
// input.  Without saved names the list is found again on first use.
void TLCannonUnit::resolveBarrels()
{
    if (!mBarrelNames)
        return;
    mBarrels.clear();
    for (const std::string& name : *mBarrelNames)
    {
        TLCannonUnit* barrel = nullptr;
        for (TLUnit* sub : SubUnits)
            if (sub != nullptr && sub->getName() == name)
                barrel = dynamic_cast<TLCannonUnit*>(sub);
        if (barrel != nullptr && barrel->IsStvol)
            mBarrels.push_back(barrel);
        else
            logWarning(GUN_LINKS, "gun '" + Name + "': its barrel '" + name + "' is no barrel of it; dropped");
    }
    mBarrelNames.reset();
}

// The ammunition index is checked where a round is made, so any saved
// value is safe to keep.
void TLCannonUnit::bindProperties(const ObjectAttributeRef& node, bool load)
{
    if (!node)
        return;
    const SavedKeys keys(node, load, GUN_SAVE, GUN_LOAD);
    bindLayingKeys(keys);
    bindWeaponKeys(keys);
    bindBallisticKeys(keys);
}

// The keys keep the order a saved node lists them in: these three parts
// are one table cut where it changes theme.
void TLCannonUnit::bindLayingKeys(const SavedKeys& keys)
{
    keys.flag("NeedInitParams", mNeedInitParams);
    keys.real("YChangeSpeed", mYChangeSpeed);
    keys.real("MyYChangeSpeed", mMyYChangeSpeed);
    keys.flag("CanRotate", mCanRotate);
    keys.flag("NoOrientation", mNoOrientation);
    keys.flag("AlwaysCanFire", mAlwaysCanFire);
    keys.real("MaxFireDist", mMaxFireDist);
    keys.whole("UpdateEntryCount", mUpdateEntryCount);
    keys.flag("MissAngleIsCorrect", mMissAngleIsCorrect);
    keys.flag("NowOrientedOnTarget", mNowOrientedOnTarget);
    keys.real("WeaponYAngle", mWeaponYAngle);
    keys.real("PreviousWeaponYAngle", mPreviousWeaponYAngle);
    keys.real("MyYAngle", mMyYAngle);
    keys.real("MyPreviousYAngle", mMyPreviousYAngle);
    keys.real("StvolAngleToTarget", mStvolAngleToTarget);
    keys.real("MissAngle", mMissAngle);
}

void TLCannonUnit::bindWeaponKeys(const SavedKeys& keys)
{
    keys.whole("TimeToReloadAntiAir", mTimeToReloadAntiAir);
    keys.text("DropUnitName", mDropUnitName);
    keys.whole("DropUnitUnvisible", mDropUnitUnvisible);
    keys.flag("AttemptLoadDrop", mAttemptLoadDrop);
    keys.texts("Ammos", mAmmos);
    keys.text("TypeAmmo", mTypeAmmo);
    keys.whole("CurrentAmmo", mCurrentAmmo);
    keys.flag("CanFireToAir", mCanFireToAir);
    keys.flag("CanThrowBomb", mCanThrowBomb);
    keys.flag("CanThrowTorpedo", mCanThrowTorpedo);
    keys.flag("CanThrowDeepBomb", mCanThrowDeepBomb);
    keys.real("BombThrowSpeed", mBombThrowSpeed);
    keys.real("TimeToReloadBombMax", mTimeToReloadBombMax);
}

void TLCannonUnit::bindBallisticKeys(const SavedKeys& keys)
{
    keys.real("FireRange", mFireRange);
    keys.real("FireRangeMin", mFireRangeMin);
    keys.real("Weight", mWeight);
    keys.real("Caliber", mCaliber);
    keys.real("RateOfFire", mRateOfFire);
    keys.real("StartSpeed", mStartSpeed);
    keys.real("FinalSpeed", mFinalSpeed);
    keys.real("AmmoStorage", mAmmoStorage);
    keys.real("Dispersion", mDispersion);
    keys.real("RotationRate", mRotationRate);
    keys.real("ElevationRate", mElevationRate);
    keys.text("AmmoFromBase", mAmmoFromBase);
    keys.flag("WasFireOnThisCadr", mWasFireOnThisCadr);
    keys.whole("CountCiclesWithoutFire", mCountCiclesWithoutFire);
    keys.flag("CanFireToAirAndThrowBomb", mCanFireToAirAndThrowBomb);
}

