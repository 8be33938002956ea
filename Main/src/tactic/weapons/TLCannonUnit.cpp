/*
 * Builds a gun's working values from the game parameters and from the slot it is mounted in. The
 * parameters load on demand: a barrel reads ballistics and ammunition from its rifle entry, while
 * a turret has its first barrel loaded, copies the result and adds its own turning rates. Reload
 * time and fire sound are also written back to the template's shared record. The slot is a
 * separate path: degrees become radians, offsets around the rest direction become limits, and the
 * yaw sector is brought within one turn. Where an entry or the port is absent, defaults stand in.
 */
#include "TLCannonUnit.h"

#include "Log.h"
#include "TLTemplateNumbers.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <OgreMath.h>

#include <cmath>
#include <sstream>
#include <tuple>

namespace
{
const char* const CANNON_LOG = "TLCannonUnit";

// Game parameters write whole numbers as integers and fractions as reals;
// either form is accepted where a number is meant.
double cannonNumber(const ObjectAttributeRef& node, const std::string& name, double fallback)
{
    const AttributeRef& child = node->getChild(name);
    if (!child)
        return fallback;
    // The cast below is unchecked, so the type code has to be compared first. Everything that is
    // not an integer goes through the float reader, which also gets the fallback.
    if (child->typeCode() == IntegerAttribute::TYPE_CODE)
        return static_cast<const IntegerAttribute*>(child.get())->readValue();
    return readChildValue<FloatAttribute>(node, name, fallback, false, CANNON_LOG);
}

// An angle in degrees of a port of `templateName`: the gun's turn limits and
// rest are built from it, and NaN or an infinity would turn the gun's node by
// no number.  Such an angle is logged and read as 0.
double portAngle(const ObjectAttributeRef& node, const std::string& name, const std::string& templateName,
                 const std::string& port, const std::string& field)
{
    const double value = cannonNumber(node, name, 0.0);
    if (std::isfinite(value))
        return value;
    TLTemplateNumbers::logRefused("TLCannonUnit::loadPortLimits", templateName, port, field, "0 is used");
    return 0.0;
}

// Looks up one entry of a parameter group such as "Rifles". The result is null when the host, the
// parameters, the group or the entry is absent, so a caller needs only one test.
ObjectAttributeRef cannonParamsEntry(const std::string& group, const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef list = params ? getChildObject(params, group, false) : ObjectAttributeRef();
    // Child by child: a template name may hold a dot.
    return list ? getChildObject(list, name, false) : ObjectAttributeRef();
}

std::vector<std::string> splitAmmoList(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string item;
    // Empty pieces are dropped: "A;;B;" gives A and B, and an empty text gives an empty list,
    // which loadRifleAmmo then fills.
    while (std::getline(stream, item, ';'))
        if (!item.empty())
            out.push_back(item);
    return out;
}

// Degrees per second into radians per logic step.
float ratePerStep(double degreesPerSecond)
{
    // The factor is 1 / (180 * 33): degrees to radians, spread over 33 logic steps a second, the
    // same pace the reload is computed with. 33 degrees per second thus become one degree, about
    // 0.01745 radians, per step.
    return static_cast<float>(Ogre::Math::PI * degreesPerSecond * 0.00016835016);
}
}

TLCannonUnit::TLCannonUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                           Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    // A starting weight; a rifle's "AmmoWeight" or the first barrel's value replaces it when the
    // parameters load.
    getAmmo()->AmmoWeight = 0.1f;
    Flags &= ~(UF_SELECTABLE | UF_IS_PLANE);
    // A gun is too small to need a far model of its own.
    IsLod4Enabled = false;
}

// Called with one port, adds one ejection port to the gun. Without a port or a "Transform" the
// place and the turn stay zero, but an entry is still added.
void TLCannonUnit::applyTemplateTransform(const ObjectAttributeRef& port)
{
    const ObjectAttributeRef transform = port ? getChildObject(port, "Transform", false) : ObjectAttributeRef();
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 rotation = Ogre::Vector3::ZERO;
    if (transform)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // 'X', 'Y' and 'Z' follow each other in the character set, so the axis number picks
            // both the key and the vector component.
            const std::string key(1, static_cast<char>('X' + axis));
            if (const ObjectAttributeRef translate = getChildObject(transform, "Translate", false))
                position[axis] = static_cast<float>(cannonNumber(translate, key, 0.0));
            if (const ObjectAttributeRef rotate = getChildObject(transform, "Rotate", false))
                rotation[axis] = static_cast<float>(cannonNumber(rotate, key, 0.0));
        }
    }
    // Shells start at these places in these directions.
    for (auto [part, value, kind] : {std::make_tuple("Translate", &position, TransformPart::PLACE),
                                     std::make_tuple("Rotate", &rotation, TransformPart::TURN)})
        if (!fitsTransform(kind, *value))
        {
            TLTemplateNumbers::logRefused("TLCannonUnit::applyTemplateTransform", TemplateName, port->getName(),
                                          std::string("Transform.") + part, "the default is used");
            *value = Ogre::Vector3::ZERO;
        }
    // Both lists grow together, so one index names the same port in each. A refused value is
    // replaced by zero rather than skipped for this reason.
    mEPortPositions.push_back(position);
    mEPortRotations.push_back(rotation);
}

std::int32_t TLCannonUnit::getEPortCount()
{
    // Counted at the first call and then kept: ports added by applyTemplateTransform after that do
    // not change the number, so they have to be in place before anyone asks.
    if (mEPortCount < 0)
        mEPortCount = mEPortPositions.empty() ? 1 : static_cast<std::int32_t>(mEPortPositions.size());
    return mEPortCount;
}

const std::vector<TLCannonUnit*>& TLCannonUnit::getGunBarrels()
{
    // Only a list with barrels in it counts as found. An empty one is searched again at each call,
    // so barrels attached later are still picked up.
    if (!mBarrels.empty())
        return mBarrels;
    for (TLUnit* sub : SubUnits)
    {
        auto* barrel = dynamic_cast<TLCannonUnit*>(sub);
        if (barrel != nullptr && barrel->IsStvol && !barrel->isDead())
            mBarrels.push_back(barrel);
    }
    return mBarrels;
}

void TLCannonUnit::loadFireSound(const std::string& templateName)
{
    const ObjectAttributeRef rifle = cannonParamsEntry("Rifles", templateName);
    TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(templateName);
    // The sound goes into the template's shared record, not into this gun, so without a record
    // there is nowhere to put it.
    if (!rifle || info == nullptr || !rifle->getChild("FireSound"))
        return;
    info->GunSound = readChildValue<StringAttribute>(rifle, "FireSound", info->GunSound, false, CANNON_LOG);
}

// Reads the parameters anew, whatever mNeedInitParams says, and leaves out the upgrades;
// initClassParams is the entry that adds them and guards against a second run.
void TLCannonUnit::loadClassParams()
{
    TLUnitTemplateInfo* shared = TLUnitManager::getTemplateInfo(TemplateName);
    // Without a record of its own the gun works on a copy of the defaults,
    // which must stay as they are.
    TLUnitTemplateInfo fallback = getTemplateParams() != nullptr ? *getTemplateParams() : TLUnitTemplateInfo();
    // With a shared record, what the loaders write to info reaches the other guns of the template
    // as well; with the copy it is gone when this method returns.
    TLUnitTemplateInfo& info = shared != nullptr ? *shared : fallback;
    loadCommonParams(info);
    if (IsStvol)
    {
        if (const ObjectAttributeRef rifle = cannonParamsEntry("Rifles", TemplateName))
            loadRifleParams(rifle, info);
        mNeedInitParams = false;
        return;
    }
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    if (!barrels.empty())
    {
        TLCannonUnit& first = *barrels.front();
        // A turret may be asked before its barrel has been, and copying then would take over the
        // barrel's initial member values instead of its rifle's.
        if (first.mNeedInitParams)
            first.loadClassParams();
        copyFromBarrel(first, info);
        loadTurretRates();
    }
    // Has to follow the copy, which brings the barrel's throw speed: a turret throws at the start
    // speed instead. Without barrels that is the 800 from loadCommonParams.
    mBombThrowSpeed = mStartSpeed;
    mNeedInitParams = false;
}

void TLCannonUnit::initClassParams()
{
    // applyUpgrades multiplies the rate of fire in place, so a second pass would compound it: 100
    // would become 130 and then 169 with the highest technology.
    if (!mNeedInitParams)
        return;
    loadClassParams();
    applyUpgrades();
    mNeedInitParams = false;
}

std::size_t TLCannonUnit::getAmmoTypeCount()
{
    // The lists are filled only by loading, so a count taken before it would be 0.
    initClassParams();
    if (!mAmmos.empty())
        return mAmmos.size();
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    return barrels.empty() ? 0 : barrels.front()->mAmmos.size();
}

bool TLCannonUnit::setCurrentAmmo(std::int32_t index)
{
    // The launcher would look up a type that does not exist.
    if (index < 0 || static_cast<std::size_t>(index) >= getAmmoTypeCount())
        return false;
    mCurrentAmmo = index;
    return true;
}

// Derives the gun's abilities from the template's throw speeds and sets the ballistics that a
// rifle or a barrel may replace. It has to run first, because loadRifleParams uses its range as a
// fallback and its abilities as input.
void TLCannonUnit::loadCommonParams(TLUnitTemplateInfo& info)
{
    // Fire at aircraft is left to guns that throw nothing: no bomb speed, no depth charges and no
    // torpedo speed.
    mCanFireToAir = info.BombThrowSpeed <= 0.0f && !info.CanThrowDeepBomb && info.TorpedoThrowSpeed <= 0.0f;
    mCanThrowBomb = info.BombThrowSpeed > 0.0f;
    mCanThrowDeepBomb = info.CanThrowDeepBomb;
    mCanThrowTorpedo = info.TorpedoThrowSpeed > 0.0f;
    mBombThrowSpeed = info.BombThrowSpeed;
    // canLaunchAmmo reads mCanThrowTorpedo, so that flag must be set before this line or the wrong
    // reload would be chosen.
    mTimeToReloadBombMax = static_cast<float>(canLaunchAmmo() ? info.TimeToReloadTorpedo : info.TimeToReloadBomb);
    mFireRange = info.FireRange;
    mFireRangeMin = info.FireRangeMin;
    mStartSpeed = 800.0f;
    mFinalSpeed = 700.0f;
    mMaxFireDist = -1.0f;
}

void TLCannonUnit::loadRifleParams(const ObjectAttributeRef& rifle, TLUnitTemplateInfo& info)
{
    const double rof = cannonNumber(rifle, "ROF", 1.0);
    if (rof > 0.0)
    {
        mRateOfFire = static_cast<float>(rof);
        // Rounds per minute into whole logic steps between rounds: a rate of 120 gives 60 / 120 *
        // 33 = 16.5, cut to 16. A rifle without "ROF" counts as 1 round per minute, 1980 steps.
        mTimeToReloadBombMax = std::trunc(static_cast<float>(60.0 / rof * 33.0));
    }
    else
    {
        // Without a usable rate the gun keeps the template's reload.
        if (rof == 0.0)
            logWarning(CANNON_LOG, "rifle '" + TemplateName + "' has a rate of fire of 0; its reload stays "
                                       + std::to_string(info.TimeToReloadBomb) + " steps");
        else
            mRateOfFire = static_cast<float>(rof);
        mTimeToReloadBombMax = static_cast<float>(info.TimeToReloadBomb);
    }
    // The reload goes back to the shared record, where loadCommonParams of the next gun of this
    // template reads it.
    info.TimeToReloadBomb = static_cast<std::int32_t>(mTimeToReloadBombMax);
    mCaliber = static_cast<float>(cannonNumber(rifle, "Caliber", 128.0));
    // The margin above 128 lets a calibre of exactly 128, which is also the default, still count
    // as small enough.
    if (!info.WithVisibleDropUnit)
        mCanFireToAirAndThrowBomb = mCanThrowBomb && mCaliber < 128.001f && !info.CanThrowDeepBomb;
    // The fallback undoes the conversion on the next line: a range of 1500 becomes 6, and 6 * 0.25
    // * 1000 is 1500 again. A listed "Range" of 20 gives 5000.
    const double range = cannonNumber(rifle, "Range", mFireRange * 0.004);
    mFireRange = static_cast<float>(range * 0.25) * 1000.0f;
    getAmmo()->AmmoWeight = static_cast<float>(cannonNumber(rifle, "AmmoWeight", 0.0));
    mStartSpeed = static_cast<float>(cannonNumber(rifle, "StartSpeed", 800.0));
    mFinalSpeed = static_cast<float>(cannonNumber(rifle, "FinalSpeed", 700.0));
    mAmmoStorage = static_cast<float>(cannonNumber(rifle, "AmmoStorage", 800.0));
    mDispersion = static_cast<float>(cannonNumber(rifle, "Dispersion", 10.0) * 0.001);
    mWeight = static_cast<float>(cannonNumber(rifle, "Weight", 10.0));
    loadRifleAmmo(rifle, info);
    // Comes after "AmmoWeight" has been stored, because the shell's default weights are derived
    // from it.
    loadRifleShell(rifle);
}

void TLCannonUnit::loadRifleAmmo(const ObjectAttributeRef& rifle, TLUnitTemplateInfo& info)
{
    std::string ammo = readChildValue<StringAttribute>(rifle, "Ammo", std::string(), false, CANNON_LOG);
    const TLUnit* top = getTopParent();
    // A gun standing on the ground takes the list of its owner's side: "Ammo_Jap" for side 2,
    // "Ammo_US" for any other side or without a host. The plain "Ammo" list remains the fallback
    // when the side's key is absent.
    if (top != nullptr && top->isGround())
    {
        const TLUnitHost* host = TLUnitHost::get();
        const bool japan = host != nullptr && host->getPlayerSide(top->getPlayerId()) == 2;
        const std::string key = japan ? "Ammo_Jap" : "Ammo_US";
        ammo = readChildValue<StringAttribute>(rifle, key, ammo, false, CANNON_LOG);
    }
    mAmmoFromBase = ammo;
    mAmmos = splitAmmoList(mAmmoFromBase);
    // Keeps at least one entry in a barrel's list, so that index 0, the initial mCurrentAmmo,
    // names a type.
    if (mAmmos.empty())
        mAmmos.push_back(info.BombUnitName);
}

void TLCannonUnit::loadRifleShell(const ObjectAttributeRef& rifle)
{
    TLUnitAmmo& ammo = *getAmmo();
    ammo.OneWeight = ammo.AmmoWeight;
    ammo.WeightExplosive = ammo.AmmoWeight * 0.5f;
    // "ArmPiercing" wins when a rifle names both shells. With neither key the weights set above
    // stay.
    const char* shellKey = rifle->getChild("ArmPiercing") ? "ArmPiercing" : "Fire";
    if (!rifle->getChild(shellKey))
        return;
    const std::string shellName = readChildValue<StringAttribute>(rifle, shellKey, std::string(), false, CANNON_LOG);
    const ObjectAttributeRef shell = cannonParamsEntry("Ammos", shellName);
    // A rifle naming a shell that is not listed keeps the weights above.
    if (!shell || !shell->getChild("Weight") || !shell->getChild("WeightExplosive"))
    {
        logWarning(CANNON_LOG, "rifle '" + TemplateName + "' names the shell '" + shellName
                                   + "', which has no weights among the ammunition");
        return;
    }
    ammo.OneWeight = static_cast<float>(cannonNumber(shell, "Weight", 0.0) * 1000.0);
    ammo.WeightExplosive = static_cast<float>(cannonNumber(shell, "WeightExplosive", 0.0) * 1000.0);
}

// Takes over what the barrel's rifle gave, so the turret can be asked without going down to its
// barrels. The list of types, mAmmos, is not copied; getAmmoTypeCount looks it up in the first
// barrel.
void TLCannonUnit::copyFromBarrel(TLCannonUnit& barrel, const TLUnitTemplateInfo& info)
{
    mCanFireToAir = barrel.mCanFireToAir;
    mCanThrowBomb = barrel.mCanThrowBomb;
    mCanThrowDeepBomb = barrel.mCanThrowDeepBomb;
    mCanThrowTorpedo = barrel.canLaunchAmmo();
    mBombThrowSpeed = barrel.mBombThrowSpeed;
    mTimeToReloadBombMax = barrel.mTimeToReloadBombMax;
    mFireRange = barrel.mFireRange;
    mFireRangeMin = barrel.mFireRangeMin;
    // Here the turret's own template has a say too: if it throws depth charges, the barrel's
    // double use is switched off.
    mCanFireToAirAndThrowBomb = barrel.mCanFireToAirAndThrowBomb && !info.CanThrowDeepBomb;
    mCaliber = barrel.mCaliber;
    mRateOfFire = barrel.mRateOfFire;
    const TLUnitAmmo& from = *barrel.getAmmo();
    TLUnitAmmo& to = *getAmmo();
    to.AmmoWeight = from.AmmoWeight;
    to.OneWeight = from.OneWeight;
    to.WeightExplosive = from.WeightExplosive;
    mStartSpeed = barrel.mStartSpeed;
    mFinalSpeed = barrel.mFinalSpeed;
    mAmmoStorage = barrel.mAmmoStorage;
    mDispersion = barrel.mDispersion;
    mWeight = barrel.mWeight;
    mAmmoFromBase = barrel.mAmmoFromBase;
}

void TLCannonUnit::loadTurretRates()
{
    const ObjectAttributeRef turret = cannonParamsEntry("Turrets", TemplateName);
    if (!turret)
        return;
    // Fractions of a degree are cut before the conversion: 7.9 degrees per second count as 7,
    // about 0.0037 radians per step.
    mElevationRate = ratePerStep(std::trunc(cannonNumber(turret, "ElevationRate", 0.0)));
    mRotationRate = ratePerStep(std::trunc(cannonNumber(turret, "RotationRate", 0.0)));
    // One whole degree per second is already about 0.0005 radians per step, so only a zero or
    // negative rate falls below the limit and gets 0.05. mElevationRate and mRotationRate keep the
    // value as read.
    mYChangeSpeed = mElevationRate < 0.00001f ? 0.05f : mElevationRate;
    mMyYChangeSpeed = mRotationRate < 0.00001f ? 0.05f : mRotationRate;
    // The tolerated miss is five steps of traverse, so a quickly turning gun has a wider one; with
    // the fallback rate it is 0.25 radians.
    mMissAngle = mMyYChangeSpeed * 5.0f;
}

void TLCannonUnit::applyUpgrades()
{
    TLUnit::applyUpgrades();
    const TLUnitHost* host = TLUnitHost::get();
    // The rate bonus is for guns up to calibre 40. The calibre comes from the rifle, so the
    // parameters must be loaded before this.
    if (host == nullptr || mCaliber > 40.0f)
        return;
    const std::int32_t player = getPlayerId();
    // Tested from the highest level down, so the levels do not add up: an owner of all three gets
    // 1.3 times the rate, not the product.
    if (host->hasTechnology(player, "ROF_UP_3"))
        mRateOfFire *= 1.3f;
    else if (host->hasTechnology(player, "ROF_UP_2"))
        mRateOfFire *= 1.2f;
    else if (host->hasTechnology(player, "ROF_UP_1"))
        mRateOfFire *= 1.1f;
}

void TLCannonUnit::takeStrategicRecord()
{
    // The base class goes first, so that the carrier's value below is the one that stays.
    TLUnit::takeStrategicRecord();
    if (const TLUnit* carrier = getTopParent())
        ProfessionalismPercent = carrier->ProfessionalismPercent * carrier->Mood;
}

// Turns the slot's angles into the gun's rest position and its absolute limits, then puts the gun
// there. For barrels on an elevating turret, the turret must have been through this first, because
// chooseElevationOffsets reads the offsets stored here.
void TLCannonUnit::loadPortLimits(const ObjectAttributeRef& port)
{
    // Stands before the port test, so a gun without a port still gets its fire sound.
    loadFireSound(TemplateName);
    if (!port)
        return;
    const float toRadians = Ogre::Math::PI / 180.0f;
    // The port is the carrier's.
    const std::string& owner = Parent != nullptr ? Parent->TemplateName : TemplateName;
    const auto angle = [&](const ObjectAttributeRef& node, const std::string& name, const std::string& field) {
        return static_cast<float>(portAngle(node, name, owner, port->getName(), field)) * toRadians;
    };
    const float yawMinOffset = angle(port, "PortMinValueY", "PortMinValueY");
    const float yawMaxOffset = angle(port, "PortMaxValueY", "PortMaxValueY");
    mElevationMinOffset = angle(port, "PortMinValueZ", "PortMinValueZ");
    mElevationMaxOffset = angle(port, "PortMaxValueZ", "PortMaxValueZ");
    mCanRotate = readChildValue<BooleanAttribute>(port, "CanRotate", true, false, CANNON_LOG);
    mNoOrientation = readChildValue<BooleanAttribute>(port, "NoOrientation", false, false, CANNON_LOG);
    const ObjectAttributeRef transform = getChildObject(port, "Transform", false);
    const ObjectAttributeRef rotate = transform ? getChildObject(transform, "Rotate", false) : ObjectAttributeRef();
    if (rotate)
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::string key(1, static_cast<char>('X' + axis));
            mSlotRotation[axis] = angle(rotate, key, "Transform.Rotate." + key);
        }

    const bool onCannon = Parent != nullptr && Parent->isCannon();
    float minOffset = mElevationMinOffset;
    float maxOffset = mElevationMaxOffset;
    if (IsStvol)
    {
        // Only a barrel takes its rest elevation from the slot; a turret keeps the one it has.
        mRestElevation = mSlotRotation.z;
        chooseElevationOffsets(minOffset, maxOffset);
    }
    // A barrel on another gun is turned by that gun, so the slot's yaw is not taken as a rest yaw
    // of its own.
    if (!(IsStvol && onCannon))
        mRestYaw = mSlotRotation.y;
    // Brings an angle written as 0 to 360 degrees into the half turn either side of zero: 270
    // degrees becomes -90. One turn is taken off at most.
    if (mRestElevation > Ogre::Math::PI)
        mRestElevation -= Ogre::Math::TWO_PI;
    if (mRestYaw > Ogre::Math::PI)
        mRestYaw -= Ogre::Math::TWO_PI;

    mMyYAngle = mRestYaw;
    // The previous angles start slightly off the current ones, so that the two do not begin equal.
    mMyPreviousYAngle = mRestYaw - 0.01f;
    mWeaponYAngle = mRestElevation;
    mPreviousWeaponYAngle = mRestElevation - 0.01f;
    // The port's limits are offsets from the rest direction: a rest of 90 degrees with -45 and 45
    // gives 45 to 135.
    mYawMin = mRestYaw + yawMinOffset;
    mYawMax = mRestYaw + yawMaxOffset;
    mElevationMin = mRestElevation + minOffset;
    mElevationMax = mRestElevation + maxOffset;

    // Limits that coincide mean one of two things: a fixed gun, if it may not rotate and both
    // offsets are 0, or else a gun without a yaw limit. The fixed gun leaves here, so its sector
    // form, clamping and orientation are skipped.
    if (std::fabs(mYawMin - mYawMax) < 0.001f)
    {
        if (!mCanRotate && yawMinOffset == 0.0f && yawMaxOffset == 0.0f)
        {
            mAlwaysCanFire = true;
            return;
        }
        // Stands for "no limit". setTraverseSectorForm recognises it by being below -100 and does
        // not wrap it.
        mYawMin = -1000.0f;
        mYawMax = 1000.0f;
    }
    else if (mYawMin > mYawMax)
        std::swap(mYawMin, mYawMax);
    if (std::fabs(mElevationMin - mElevationMax) < 0.001f)
    {
        mElevationMin = -1000.0f;
        mElevationMax = 1000.0f;
    }
    else if (mElevationMin > mElevationMax)
        std::swap(mElevationMin, mElevationMax);
    // The limits must have their final form before the angles are clamped to them, and the angles
    // must be clamped before the node is turned.
    setTraverseSectorForm();
    clampTurretAngles();
    applyTurretOrientation();
}

void TLCannonUnit::chooseElevationOffsets(float& minOffset, float& maxOffset) const
{
    const auto* turret = dynamic_cast<const TLCannonUnit*>(Parent);
    // Unless the parent is a gun that can elevate, the barrel keeps the offsets of its own port.
    if (turret == nullptr || (Parent->Flags & UF_ZROTATABLE) == 0)
        return;
    minOffset = turret->mElevationMinOffset;
    maxOffset = turret->mElevationMaxOffset;
}

// Brings both yaw limits within half a turn of zero. A sector across the seam at 180 degrees
// cannot be written as min to max there, so its ends are swapped and it is marked inverted: the
// allowed yaws then lie outside min to max.
void TLCannonUnit::setTraverseSectorForm()
{
    mYawSectorInverted = false;
    // Ends a whole turn apart, such as -180 and 180, fall on the same direction. The full circle
    // is stored as an inverted sector of no width, which excludes nothing.
    if (wrapAngleTwoPi(mYawMax - mYawMin) < 0.00001f)
    {
        mYawSectorInverted = true;
        mYawMin = 0.0f;
        mYawMax = 0.0f;
        return;
    }
    // A rest of -170 degrees with 30 to either side gives -200 to -140. The lower end becomes 160,
    // and after the final swap the sector is -140 to 160, inverted.
    if (mYawMin > -100.0f && (mYawMin < -Ogre::Math::PI || mYawMax < -Ogre::Math::PI))
    {
        mYawSectorInverted = true;
        if (mYawMin < -Ogre::Math::PI)
            mYawMin += Ogre::Math::TWO_PI;
        if (mYawMax < -Ogre::Math::PI)
            mYawMax += Ogre::Math::TWO_PI;
    }
    // The same at the other side: 140 to 200 degrees becomes 140 and -160, stored as -160 to 140,
    // inverted.
    if (mYawMin > -100.0f && (mYawMin > Ogre::Math::PI || mYawMax > Ogre::Math::PI))
    {
        mYawSectorInverted = true;
        if (mYawMin > Ogre::Math::PI)
            mYawMin -= Ogre::Math::TWO_PI;
        if (mYawMax > Ogre::Math::PI)
            mYawMax -= Ogre::Math::TWO_PI;
    }
    // Moving one end by a whole turn reverses their order, so it is restored here.
    if (mYawMin > mYawMax)
        std::swap(mYawMin, mYawMax);
}
