// What a unit's releases sound like and how loud its guns fire.  Names
// and volume factors come from the configuration, so that a mod can change
// them without the program; a missing name plays nothing.  Sound only:
// nothing here draws from the synchronised stream or changes what the
// battle reads.

#include "ConfigValues.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitPlayerSlots.h"
#include "TLUnitTemplateInfo.h"

#include <string>

namespace
{
const char* const DROP_SOUNDS = "Loader.Media.SoundFX.DropObject.";
const char* const DROP_ATTENUATIONS = "Loader.Media.TacticLevelAttenuations.DropObject";
const char* const GUN_ATTENUATIONS = "Loader.Media.TacticLevelAttenuations.Guns";
const char* const PILOT_SPEECH = "Loader.Media.TacticLevelAttenuations.Misc.PilotSpeech";

AttributeRef soundConfig(const std::string& path)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getConfigValue(path) : AttributeRef();
}

// The factor of `key` while the node exists, else 1.
float dropVolume(const char* key)
{
    if (!soundConfig(DROP_ATTENUATIONS))
        return 1.0f;
    return static_cast<float>(getFloatValue(soundConfig(std::string(DROP_ATTENUATIONS) + "." + key), 1.0));
}

// Only a text names a sound; anything else at the path plays nothing.
std::string soundName(const std::string& path)
{
    const AttributeRef value = soundConfig(path);
    if (!value || value->typeCode() != ATTR_STRING)
        return std::string();
    return getStringValue(value, std::string());
}

// The bomb leaves an aircraft that the player on this machine flies.
bool isLocalPlayersDrop(const TLUnit& bomb)
{
    // Looked up by name, as the pointer may outlive its unit; a sound
    // leaves the projectile's record of its thrower as it is.
    const TLUnitRef found = theTLUnitManager != nullptr && !bomb.UnitWhoThrowBomb.empty()
                                ? theTLUnitManager->getUnit(bomb.UnitWhoThrowBomb)
                                : TLUnitRef();
    const TLUnit* thrower = found.get();
    const TLUnitHost* host = TLUnitHost::get();
    if (thrower == nullptr || host == nullptr)
        return false;
    const TLUnitCockpit* cockpit = thrower->getActiveCockpit();
    if ((thrower->Flags & TLUnit::UF_PLAYER_FLOWN) == 0 && cockpit == nullptr)
        return false;
    return TLUnitPlayerSlots::planeSlotOf(*thrower) == host->getMyPlayerNum();
}

void playDropSound(const TLUnit& unit, const char* key)
{
    const std::string name = soundName(std::string(DROP_SOUNDS) + key);
    TLUnitHost* host = TLUnitHost::get();
    if (!name.empty() && host != nullptr)
        host->playSound3D(name, unit.getPosition(), false, dropVolume(key));
}

void playPilotCall(const TLUnit& unit)
{
    const std::string nation = unit.Country == 1 ? "USA" : "Japan";
    const std::string name = soundName("Loader.Media.SoundFX." + nation + ".Plane.Pilots.Bomb_swoop");
    TLUnitHost* host = TLUnitHost::get();
    if (!name.empty() && host != nullptr)
        host->playSound2D(name, static_cast<float>(getFloatValue(soundConfig(PILOT_SPEECH), 0.5)));
}

// Game parameters write whole calibres as integers and fractions as reals.
double rifleCalibre(const std::string& rifleType)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef rifles = params ? getChildObject(params, "Rifles", false) : ObjectAttributeRef();
    // Child by child: a type name may hold a dot.
    const ObjectAttributeRef rifle = rifles ? getChildObject(rifles, rifleType, false) : ObjectAttributeRef();
    const AttributeRef calibre = rifle ? rifle->getChild("Caliber") : AttributeRef();
    if (!calibre)
        return -1.0;
    if (calibre->typeCode() == ATTR_INTEGER)
        return getIntValue(calibre, -1);
    return getFloatValue(calibre, -1.0);
}
}

Ogre::Vector3 TLUnit::addDropUnitSpecialEffect(TLUnit* dropped)
{
    if (dropped == nullptr)
        return Ogre::Vector3::ZERO;
    const TLUnitTemplateInfo* info = dropped->getTemplateParams();
    if ((dropped->Flags & UF_MISSILE) != 0)
        playDropSound(*this, "Missile");
    else if (info != nullptr && info->IsTorpedo)
        playDropSound(*this, "Torpedo");
    else if (info != nullptr && (info->IsBomb || info->IsDeepBomb) && isLocalPlayersDrop(*this))
    {
        playDropSound(*this, "Bomb");
        playPilotCall(*this);
    }
    return getPosition();
}

float TLUnit::getGunSoundVolume(const std::string& rifleType)
{
    if (!soundConfig(GUN_ATTENUATIONS))
        return 1.0f;
    const double calibre = rifleCalibre(rifleType);
    if (calibre <= 0.0)
        return 1.0f;
    struct Band
    {
        double below;
        const char* key;
        double fallback;
    };
    static const Band bands[] = {{80.0, "Small", 0.7}, {200.0, "Medium", 0.9}, {500.0, "Big", 0.9}};
    const Band* band = nullptr;
    for (const Band& candidate : bands)
        if (band == nullptr && calibre < candidate.below)
            band = &candidate;
    const char* key = band != nullptr ? band->key : "Torpedo";
    const double fallback = band != nullptr ? band->fallback : 0.7;
    return static_cast<float>(getFloatValue(soundConfig(std::string(GUN_ATTENUATIONS) + "." + key), fallback));
}

void TLUnit::playMovingPartSound(const std::string& setName, std::int32_t kind)
{
    TLUnitHost* host = TLUnitHost::get();
    std::int32_t& handle = SoundsByName.try_emplace(setName, -1).first->second;
    if (handle >= 0 && host != nullptr)
        host->stopSound(handle);
    handle = -1;
    if ((Flags & UF_PLAYER_FLOWN) == 0 || host == nullptr || setName != "flaps" || (kind != 0 && kind != 2))
        return;
    const std::string nation = host->getMyNation() == 2 ? "Japan" : "USA";
    const std::string name =
        soundName("Loader.Media.SoundFX." + nation + ".Plane." + (kind == 0 ? "FlapsUp" : "FlapsDown"));
    if (name.empty())
        return;
    const float volume = static_cast<float>(
        getFloatValue(soundConfig("Loader.Media.TacticLevelAttenuations.Misc.OnMovePart"), 0.8));
    handle = host->playSound3D(name, getPosition(), true, volume);
}
