// The unit's weapons: its ammunition, the release of bombs, shells and
// torpedoes with their countdowns, gun readiness, the class parameters of a
// projectile and the owner's upgrades.

#include "TLUnit.h"

#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "TLDynamicModelManager.h"
#include "TLTorpedoUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TextConvert.h"

#include <OgreColourValue.h>

#include <algorithm>
#include <array>
#include <string>

namespace
{
const TLUnitTemplateInfo& weaponInfo(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
}

// A countdown of `steps` stretched by 5 % to 10 % plus up to one step, so
// that units released together do not fire in step; one synchronised draw.
std::int32_t stretchedCountdown(float steps)
{
    return static_cast<std::int32_t>(steps + OgreExt::Math::RangeRandom(0.05f * steps, 0.1f * steps + 1.0f));
}

using ShellOrder = std::array<const char*, 3>;

// The order in which a gun tries its shell kinds: high explosive or common
// at random without a target, armour-piercing first half of the time
// against a ship.
ShellOrder shellOrderFor(const TLUnit* target)
{
    if (target == nullptr)
        return OgreExt::Math::UnitRandom() < 0.5f ? ShellOrder{"_HE", "_Com", "_AP"} : ShellOrder{"_Com", "_HE", "_AP"};
    if (target->isShip())
        return OgreExt::Math::UnitRandom() < 0.5f ? ShellOrder{"_Com", "_HE", "_AP"} : ShellOrder{"_AP", "_Com", "_HE"};
    return ShellOrder{"_Com", "_HE", "_AP"};
}

ObjectAttributeRef ammunitionList()
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    return params ? getChildObject(params, "Ammos", false) : ObjectAttributeRef();
}

// Appends the first shell kind the ammunition list has; false when it has
// none, not even the fragmentation shell.  A missing list keeps the name.
bool chooseShellName(const TLUnit* target, std::string& name)
{
    const ObjectAttributeRef list = ammunitionList();
    if (!list)
        return true;
    for (const char* suffix : shellOrderFor(target))
        if (list->getChild(name + suffix))
        {
            name += suffix;
            return true;
        }
    if (!list->getChild(name + "_Fi"))
        return false;
    name += "_Fi";
    return true;
}

float noPatronsVolume(const TLUnitHost& host)
{
    const AttributeRef value = host.getConfigValue("Loader.Media.TacticLevelAttenuations.Misc.NoPatrons");
    if (!value || value->typeCode() != ATTR_FLOAT)
        return 0.7f;
    return static_cast<float>(static_cast<const FloatAttribute*>(value.get())->readValue());
}
}

TLUnitAmmo* TLUnit::getAmmo()
{
    if (mUnitAmmo == nullptr)
        mUnitAmmo = new TLUnitAmmo(this);
    return mUnitAmmo;
}

float TLUnit::getAmmoFraction() const { return mUnitAmmo != nullptr ? mUnitAmmo->getAmmoFraction() : 0.0f; }

bool TLUnit::canDropBomb() const
{
    if ((Flags & UF_IS_PLANE) != 0)
        return true;
    const TLUnitTemplateInfo* info = getTemplateParams();
    return info != nullptr && (info->CanThrowDeepBomb || info->BombThrowSpeed > 0.0f);
}

bool TLUnit::canLaunchAmmo() const
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    return (Flags & UF_IS_PLANE) != 0 || info == nullptr || info->TorpedoThrowSpeed > 0.0f;
}

bool TLUnit::tryDropBomb()
{
    if (!canDropBomb())
        return false;
    dropBomb();
    return true;
}

bool TLUnit::tryLaunchAmmo()
{
    if (!canLaunchAmmo() || TimeToReloadTorpedo > 0)
        return false;
    launchAmmo();
    return true;
}

void TLUnit::dropBomb()
{
    if (TimeToReloadBomb > 0)
        return;
    const TLUnitTemplateInfo& info = weaponInfo(*this);
    TimeToReloadBomb = stretchedCountdown(static_cast<float>(info.TimeToReloadBomb));
    std::string name = info.BombUnitName;
    // A launcher throws the round it shows loaded; shells the gun brought
    // from its base join with the campaign's stores, and until then the game
    // parameters list the shells.
    const auto* gun = isCannon() ? dynamic_cast<const TLCannonUnit*>(this) : nullptr;
    const TLUnit* loaded = gun != nullptr ? gun->getDropUnit() : nullptr;
    if (loaded != nullptr)
        name = loaded->TemplateName;
    else if (isCannon() && !chooseShellName(Target, name))
        return;
    TLUnit* projectile = getAmmo()->dropUnit(name);
    if (projectile == nullptr)
        return;
    projectile->setFlags(UF_DROPPED_ROUND);
    letsCannonThrowThisBomb(projectile, Ogre::Vector3::ZERO);
}

void TLUnit::launchAmmo()
{
    if (TimeToReloadTorpedo > 0)
        return;
    TimeToReloadTorpedo = stretchedCountdown(static_cast<float>(weaponInfo(*this).TimeToReloadTorpedo));
    // A gun keeps its own pace; the first draw is still made on every machine.
    if (isCannon())
        TimeToReloadTorpedo = stretchedCountdown(getTimeToReloadBombMax());
    TLUnitAmmo* ammo = getAmmo();
    TLUnit* projectile = ammo->dropUnit(ammo->getGunAmmoName());
    if (projectile == nullptr)
        return;
    if (!isCannon())
    {
        if (auto* torpedo = dynamic_cast<TLTorpedoUnit*>(projectile))
            torpedo->setRun(weaponInfo(*torpedo).TorpedoSpeed, weaponInfo(*torpedo).TorpedoUnderWaterRange);
        return;
    }
    letsCannonThrowThisBomb(projectile, Ogre::Vector3::ZERO);
    scatterLaunchedRound(*projectile);
}

void TLUnit::scatterLaunchedRound(TLUnit& projectile) const
{
    // Without a target unit the round scatters as if it flew 1000 far.
    const float distance = Target != nullptr ? getPosition().distance(Target->getPosition()) : 1000.0f;
    float ratio = distance > 0.0f ? projectile.Speed.length() / distance : 0.0f;
    if (ratio == 0.0f)
        ratio = 1000.0f;
    const float spread = std::min(0.1f * distance, 200.0f);
    projectile.Speed.z += OgreExt::Math::RangeRandom(-spread, spread) * ratio;
    projectile.Speed.x += OgreExt::Math::RangeRandom(-spread, spread) * ratio;
}

void TLUnit::setRocketsReloadTime(float steps)
{
    auto* gun = isCannon() ? dynamic_cast<TLCannonUnit*>(this) : nullptr;
    if (gun != nullptr && gun->getDropUnit() != nullptr)
    {
        // The round shows again for the last 50 steps of a long reload.
        gun->mDropUnitUnvisible = static_cast<std::int32_t>(steps > 50.0f ? steps - 50.0f : steps);
        TimeToReloadBomb = static_cast<std::int32_t>(steps);
        gun->mTimeToReloadBombMax = steps;
    }
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->setRocketsReloadTime(steps);
}

bool TLUnit::canFireNow(std::int32_t player, bool trigger, bool showMessages, bool checkOnly)
{
    TLUnitHost* host = TLUnitHost::get();
    const float step = host != nullptr ? host->getStepTime() : 0.03f;
    if (checkOnly)
    {
        if (TimeReloadingCurrent > 0.0f || TimeReloadingCurrent < -100.0f)
            return false;
        return TimeFiringCurrent + step <= TimeFiring;
    }
    const bool playerFlown = (Flags & UF_PLAYER_FLOWN) != 0;
    const bool localPlayer = host != nullptr && player == host->getMyPlayerNum();
    if (TimeReloadingCurrent < 0.0f)
    {
        // Once per pull of the trigger, not once per call.
        if (trigger && showMessages && localPlayer && playerFlown && !IsTryFiringLastFrame)
        {
            host->addMessage(host->getTacticalText("IDS_AMMO_IS_OUT"), 28, Ogre::ColourValue::Red);
            const TLUnitTemplateInfo* gun = getFiredGunInfo();
            const std::string sound = gun != nullptr ? gun->GunSound : std::string();
            if (!sound.empty())
                host->playSound2D(sound + "_no_patrons", noPatronsVolume(*host));
        }
        IsTryFiringLastFrame = trigger;
        if (!playerFlown)
            TimeReloadingCurrent = TimeReloading;
        return false;
    }
    bool ready = true;
    if (TimeReloadingCurrent > 0.0f)
    {
        TimeReloadingCurrent = std::max(0.0f, TimeReloadingCurrent - step);
        ready = false;
        if (showMessages && localPlayer && playerFlown)
        {
            const float done = std::min(100.0f, 100.0f - TimeReloadingCurrent / TimeReloading * 100.0f);
            host->addMessage(host->getTacticalText("IDS_RELOADING")
                                 + utf8ToUtf16(": " + std::to_string(static_cast<int>(done)) + "%"),
                             27, Ogre::ColourValue::Red);
        }
    }
    else if (playerFlown && trigger)
    {
        TimeFiringCurrent += step;
        if (TimeFiringCurrent > TimeFiring)
        {
            TimeReloadingCurrent = -1000.0f;
            TimeFiringCurrent = 0.0f;
        }
    }
    // Every machine draws here whatever its own player sees.
    OgreExt::Math::UnitRandom();
    return ready;
}

void TLUnit::loadClassParams()
{
    if (const ObjectAttributeRef entry = findAmmoTypeNode(TemplateName))
        getAmmo()->loadAmmoParameters(entry);
}

void TLUnit::setUpAtActivation()
{
    // The ammunition of the unit's type alone: a kind's own class
    // parameters would make it whole again.
    TLUnit::loadClassParams();
    applyUpgrades();
    armAtActivation();
}

void TLUnit::applyUpgrades()
{
    ++UpgradeRuns;
    if (const ObjectAttributeRef model = getChildObject(TemplateNode, "DynamicModel", false))
    {
        const std::string name = getStringValue(model->getChild("ModelName"), std::string());
        const TLDynamicModelManager* models = theTLDynamicModelManager;
        DynamicModel = models != nullptr ? models->getModel(name).get() : nullptr;
        if (DynamicModel != nullptr)
            DynamicModel->attachUnit(this);
    }
    if (const TLUnitHost* host = TLUnitHost::get())
    {
        const std::int32_t player = getPlayerId();
        if (host->hasTechnology(player, "ArmUP_3"))
            Armour *= 1.3f;
        else if (host->hasTechnology(player, "ArmUP_2"))
            Armour *= 1.2f;
        else if (host->hasTechnology(player, "ArmUP_1"))
            Armour *= 1.1f;
    }
    getAmmo()->updateExplosiveFactor();
}

float TLUnit::getMaxCaliber() const
{
    float largest = 0.0f;
    for (const TLUnit* sub : SubUnits)
    {
        const auto* gun = dynamic_cast<const TLCannonUnit*>(sub);
        if (gun == nullptr || gun->isDead())
            continue;
        // Calibres of 500 and more mark launchers, not guns.
        const float caliber = gun->mCaliber;
        if (caliber < 500.0f && caliber > largest)
            largest = caliber;
    }
    return largest;
}

void TLUnit::setFuel(float amount)
{
    FuelPercent = MaxFuel > 0.0f ? std::min(amount / MaxFuel, 1.0f) : 0.0f;
}
