// What an aircraft shows and sounds beyond the unit's own picture: the
// smoke of a plane shot down, the engine effects and glowing engine
// textures that follow the throttle, the wakes of a seaplane on the water,
// the engine sound, the whistle of a falling plane and the pilots' calls.
// Nothing here changes the battle: every chance draws from the
// non-networked table, and the camera only decides what is seen or heard.

#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "StringUtils.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitCockpit.h"
#include "TLUnitHost.h"
#include "TLUnitSceneComponent.h"
#include "TLUnitTemplateInfo.h"

#include <OgreController.h>
#include <OgreControllerManager.h>
#include <OgrePredefinedControllers.h>
#include <OgreTextureUnitState.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Turns the aircraft's state into particle effects, texture speeds and sounds, reading volumes and
// sound names from the host's configuration. The engine and the falling whistle share one sound
// handle, MoveSound, where a negative value means that nothing plays, and mPlayingSoundName tells
// which of the two it holds. The logic step calls updateDownfallSound for a falling wreck first,
// then graphUpdate, then stepEngineSound, which starts, follows or stops the engine sound.
// Throttle changes come in through updateEngineSound, which also switches the engine particles and
// sets the pace of the textures. Without a host no sound is started, and numbers read from the
// configuration take their fallbacks.
constexpr float SMOKE_MIN_HEIGHT = 10.0f;
constexpr float ENGINE_RUNNING_THROTTLE = 0.01f;
// Added only after the running test in updateEngineSound, so the boost raises pitch and texture
// speed but cannot by itself switch the engine effects on.
constexpr float BOOST_THROTTLE = 0.1f;
// Chance for one step: 0.005 gives about 200 steps on average before the draw succeeds.
constexpr float DEAD_SOUND_STOP_CHANCE = 0.005f;
// Counted in steps, and kept for each event number separately.
constexpr std::int32_t PILOT_VOICE_BLOCK_STEPS = 500;

AttributeRef effectsConfig(const std::string& path)
{
    const TLUnitHost* host = TLUnitHost::get();
    // An empty reference stands for "no host", so the readers of a value need no host check of
    // their own.
    return host != nullptr ? host->getConfigValue(path) : AttributeRef();
}

float effectsNumber(const std::string& path, float fallback)
{
    return static_cast<float>(getFloatValue(effectsConfig(path), fallback));
}

// Ends in a dot because the key is joined straight on.
const char* const MISC_ATTENUATIONS = "Loader.Media.TacticLevelAttenuations.Misc.";

float attenuationOf(const std::string& key, float fallback) { return effectsNumber(MISC_ATTENUATIONS + key, fallback); }

float viewAttenuation()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getViewSoundAttenuation() : 1.0f;
}

TLUnitSceneComponent* firstScenePart(const TLUnit& unit)
{
    if (unit.Components.empty())
        return nullptr;
    // Gives null both for a unit without components and for a first component that is not a scene
    // part; callers must test for it.
    return dynamic_cast<TLUnitSceneComponent*>(*unit.componentsBegin());
}

// A variant count may be written as a whole or as a decimal number.
std::int32_t variantCount(const AttributeRef& value)
{
    if (value && value->typeCode() == ATTR_FLOAT)
        return static_cast<std::int32_t>(getFloatValue(value, 0.0));
    // With no value the count is 0, which playSoundOnEvent takes as having no calls to play.
    return getIntValue(value, 0);
}
} // namespace

bool TLAirUnit::graphUpdate()
{
    // The path lines of the route join with the order lines.
    const bool alive = TLUnit::graphUpdate();
    if (!isDead())
        updateSelectionMarkSize();
    // The flag is set only once a scene part was there to detach from; until then the removal is
    // tried again at each update, and afterwards it is not repeated.
    if (getPosition().y < 0.0f && !SunkSmokeRemoved)
        if (TLUnitSceneComponent* first = firstScenePart(*this))
        {
            // Detached by name, so the two suffixes must stay the same as those in
            // showDamageEffect, or the effects would stay on the sunken wreck.
            first->detachParticleSystem(nullptr, getEngineName() + "_p_smoke");
            first->detachParticleSystem(nullptr, getEngineName() + "_p_fire");
            SunkSmokeRemoved = true;
        }
    return alive;
}

void TLAirUnit::showDamageEffect()
{
    // Only planes smoke, and only while they are still flying: a crash in this step or a height
    // below 10 leaves the effects out.
    if ((Flags & UF_IS_PLANE) == 0 || UnitIsCrashed || HeightOverLand < SMOKE_MIN_HEIGHT)
        return;
    if (TLUnitSceneComponent* first = firstScenePart(*this))
    {
        first->attachParticleSystem(getEngineName() + "_p_smoke", "planesmoke");
        first->attachParticleSystem(getEngineName() + "_p_fire", "planefire");
    }
}

void TLAirUnit::updateEngineSound()
{
    if (PlaneData == nullptr)
        return;
    float throttle = PlaneData->rigidBody.throttle;
    const bool running = std::fabs(throttle) > ENGINE_RUNNING_THROTTLE;
    // Switching gathers the particle systems from all components, so it is done only when the
    // running state changes, not at every throttle change.
    if (running != EngineEffectsOn)
        switchEngineEffects(running);
    if (PlaneData->methanolBoost && PlaneData->methanolReserve > 0.0f)
        throttle += BOOST_THROTTLE;
    // A throttle of 0.7 plays the sound at its natural pitch. Full throttle gives (1.0 - 0.7) *
    // 0.5 + 1 = 1.15, with the boost 1.2, and a standing engine 0.65.
    if (MoveSound >= 0)
        if (TLUnitHost* host = TLUnitHost::get())
            host->setSoundFrequencyScale(MoveSound, (throttle - 0.7f) * 0.5f + 1.0f);
    scaleEngineTextures(throttle);
}

void TLAirUnit::switchEngineEffects(bool on)
{
    std::vector<Ogre::ParticleSystem*> systems;
    getComponentEffects(systems, "Jet_solid");
    getComponentEffects(systems, "Turbo");
    for (Ogre::ParticleSystem* system : systems)
        OgreExt::ParticleSystems::setEnabled(system, on);
    EngineEffectsOn = on;
}

void TLAirUnit::removeEngineTexture(Ogre::TextureUnitState* layer)
{
    // EngineTextures holds bare pointers which scaleEngineTextures follows, so a layer has to be
    // taken out here before it is destroyed.
    EngineTextures.erase(std::remove(EngineTextures.begin(), EngineTextures.end(), layer), EngineTextures.end());
}

void TLAirUnit::scaleEngineTextures(float throttle) const
{
    // The offset keeps the textures moving at zero throttle: the factor runs from -0.2 there to
    // -2.2 at full throttle, the sign giving the direction.
    const Ogre::Real factor = -2.0f * throttle - 0.2f;
    for (Ogre::TextureUnitState* layer : EngineTextures)
    {
        if (layer == nullptr)
            continue;
        // The method is const because only the layers' controllers change, not the list. Each
        // controller gets its own function object, owned by the shared pointer, and effects
        // without a controller are skipped.
        for (const auto& effect : layer->getEffects())
            if (effect.second.controller != nullptr)
                effect.second.controller->setFunction(
                    Ogre::ControllerFunctionRealPtr(new Ogre::ScaleControllerFunction(factor, true)));
    }
}

void TLAirUnit::stepEngineSound()
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    if (isDead())
    {
        // The random draw is made only while a sound plays and the wreck is not below height 0;
        // under the water the sound stops at once.
        if (MoveSound >= 0 &&
            (getPosition().y < 0.0f || OgreExt::Math::UnitRandomNoNet() < DEAD_SOUND_STOP_CHANCE))
            stopOwnSound();
        return;
    }
    const float attenuation = viewAttenuation();
    // Holds back only the start of a sound. One that already plays goes on to the checks below, so
    // that it can still be followed or stopped.
    if ((GraphUpdateCount == 0 || !host->isSoundEnabled()) && MoveSound < 0)
        return;
    if (MoveSound < 0 && IsVisible)
    {
        startEngineSound(attenuation, getPosition());
        return;
    }
    const Ogre::Vector3& at = getPosition();
    // The sound is also given up when the host no longer accepts the handle. With the handle back
    // at -1, a visible aircraft starts a new sound in the next step.
    if (MoveSound >= 0 && IsVisible && host->setSoundPosition(MoveSound, at.x, at.y, at.z))
        keepEngineSound(attenuation);
    else
        stopOwnSound();
}

void TLAirUnit::playEngineSoundAt(const Ogre::Vector3& where) { startEngineSound(viewAttenuation(), where); }

void TLAirUnit::stopEngineSound() { stopOwnSound(); }

void TLAirUnit::startEngineSound(float attenuation, const Ogre::Vector3& where)
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    TLUnitHost* host = TLUnitHost::get();
    if (info == nullptr || info->EngineSound.empty() || host == nullptr)
        return;
    MoveSound = host->playSound3D(info->EngineSound, where, true, engineVolume(attenuation));
    // Tried again in every step while no sound plays: a name already empty
    // is left alone, so that its line is not written back to memory.
    if (MoveSound >= 0)
        mPlayingSoundName = info->EngineSound;
    else if (!mPlayingSoundName.empty())
        mPlayingSoundName.clear();
    // Sets the pitch for the present throttle at once; otherwise the new sound would keep its
    // natural pitch until the throttle next changed.
    updateEngineSound();
}

void TLAirUnit::keepEngineSound(float attenuation)
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    // The volume is touched only when the handle carries this unit's engine sound, not another one
    // such as the falling whistle.
    if (info == nullptr || mPlayingSoundName != info->EngineSound)
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->setSoundVolume(MoveSound, engineVolume(ownEngineAttenuation(attenuation)));
}

float TLAirUnit::ownEngineAttenuation(float attenuation) const
{
    // Inside his own plane the player hears its engine by the place he
    // sits in, not by the view's attenuation.
    static const std::array<std::string, 3> keys = {
        "Loader.Media.TacticLevelAttenuations.Common.MyEngineInCockpit",
        "Loader.Media.TacticLevelAttenuations.Common.MyEngineInTurret",
        "Loader.Media.TacticLevelAttenuations.Common.MyEngineInBombBay"};
    const TLUnitCockpit* cockpit = getActiveCockpit();
    // The kind is the index into the keys, so their order matters: 1 reads MyEngineInTurret. The
    // value found replaces the view's attenuation instead of multiplying it.
    if (cockpit == nullptr || cockpit->kind < 0 || cockpit->kind >= static_cast<std::int32_t>(keys.size()) ||
        !isFlownByLocalPlayer())
        return attenuation;
    return effectsNumber(keys[static_cast<std::size_t>(cockpit->kind)], 0.8f);
}

float TLAirUnit::engineVolume(float attenuation) const
{
    // Read in every step of every aircraft: the path is made once.
    static const std::string path = std::string(MISC_ATTENUATIONS) + "AirplaneEngine";
    return attenuation * effectsNumber(path, 1.0f);
}

void TLAirUnit::stopOwnSound()
{
    if (MoveSound >= 0)
        if (TLUnitHost* host = TLUnitHost::get())
            host->stopSound(MoveSound);
    // The handle is reset even without a host, so calling this again does no harm. The name counts
    // only while the handle is not negative, since stopUnitSound resets the handle alone.
    MoveSound = -1;
    mPlayingSoundName.clear();
}

std::string TLAirUnit::downfallSoundName() const
{
    static const std::string FALLBACK = "common/Airplane/downfall";
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const AttributeRef entry = params ? params->findByPath(AttributePath("Airplanes." + TemplateName)) : AttributeRef();
    AttributeRef weightValue;
    if (entry && entry->typeCode() == ATTR_OBJECT)
        weightValue = ObjectAttributeRef(entry)->getChild("Weight");
    // Compared as the game parameters' single-precision tonnes.
    const auto weight = static_cast<float>(getFloatValue(weightValue, 3.0));
    // The bounds belong to the heavier class: 5.1 is Medium and 11 is Big. The fallback weight of
    // 3.0 gives Small.
    const char* size = weight < 5.1f ? "Small" : weight < 11.0f ? "Medium" : "Big";
    return getStringValue(effectsConfig(std::string("Loader.Media.SoundFX.Airplanes.Downfall.Down") + size),
                          FALLBACK);
}

void TLAirUnit::updateDownfallSound()
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !isDead() || getPosition().y <= 0.0f || UnitAlreadyShowGroundExplo || !IsVisible)
        return;
    const std::string name = downfallSoundName();
    const float attenuation = viewAttenuation();
    const float fallVolume = attenuationOf("AirplaneFall", 0.8f);
    // Once the whistle plays, only its pitch and volume follow the speed. On the first step the
    // handle may still hold the engine sound, which is stopped below before the whistle takes its
    // place.
    if (MoveSound >= 0 && mPlayingSoundName == name)
    {
        const std::string node = "Loader.Media.SoundFX.Airplanes.Downfall.";
        const float speed = std::min(Speed.length(), effectsNumber(node + "MaxSpeed", 1000.0f));
        // With the fallback numbers a speed of 250 gives 250 / 500 + 0.5 = 1.0, and the cap of
        // 1000 gives 2.5. For the volume, a speed of 50 gives half loudness, and from 100 on it is
        // full.
        host->setSoundFrequencyScale(MoveSound, speed / effectsNumber(node + "NominalSpeed", 500.0f) + 0.5f);
        const float loudness = std::min(speed / effectsNumber(node + "MaxSpeedForVolume", 100.0f), 1.0f);
        host->setSoundVolume(MoveSound, loudness * fallVolume * attenuation);
        return;
    }
    stopOwnSound();
    MoveSound = host->playSound3D(name, getPosition(), true, fallVolume * attenuation);
    mPlayingSoundName = MoveSound >= 0 ? name : std::string();
}

bool TLAirUnit::isOnLocalSide() const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return false;
    // In a cooperative game the players numbered above 1 count as side 0, so player 3 is on the
    // local side when that side is 0.
    const std::int32_t side = host->isCooperativeGame() && PlayerID > 1 ? 0 : PlayerID;
    return side == host->getMySidePlayerNum();
}

bool TLAirUnit::isFlownByLocalPlayer() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return (Flags & UF_PLAYER_FLOWN) != 0 ||
           (host != nullptr && host->isPlayerInPlaneCockpit() && host->getLocalPlayerUnit() == this);
}

bool TLAirUnit::playSoundOnEvent(std::int32_t event)
{
    TLUnitHost* host = TLUnitHost::get();
    if (event < 0 || event >= static_cast<std::int32_t>(PILOT_EVENTS) || host == nullptr || !isOnLocalSide() ||
        isPilotEventBlocked(event) || !host->arePilotsVoicesEnabled())
        return false;
    // The event number is joined to the word before it: event 4 of country 1 reads
    // "Loader.Media.SoundFX.USA.Plane.Pilots4.SndCount". Every country other than 1 uses the
    // Japanese calls.
    const std::string prefix = std::string("Loader.Media.SoundFX.") + (Country == 1 ? "USA" : "Japan") +
                               ".Plane.Pilots" + std::to_string(event) + ".";
    const std::int32_t count = variantCount(host->getConfigValue(prefix + "SndCount"));
    const std::string path = getStringValue(host->getConfigValue(prefix + "Path"), std::string());
    if (count <= 0 || path.empty())
        return false;
    // The cast cuts off the fraction, so a count of 3 draws from 0 to 2.999 and gives 0, 1 or 2.
    // The small subtraction keeps the upper end from naming a variant 3.
    const auto variant =
        static_cast<std::int32_t>(OgreExt::Math::RangeRandomNoNet(0.0f, static_cast<float>(count) - 0.001f));
    const float loudness = isFlownByLocalPlayer() ? 1.0f : 0.8f;
    const float volume =
        loudness * OgreExt::Math::RangeRandomNoNet(0.6f, 1.0f) * attenuationOf("AirUnitPlaySoundOnEvent", 1.0f);
    host->playSound2D(path + std::to_string(variant), volume);
    // Blocked only after a call was handed to the host; an event refused above can be tried again
    // at once.
    setPilotEventBlock(event, PILOT_VOICE_BLOCK_STEPS);
    return true;
}

void TLAirUnit::createLandingTraces(const ObjectAttributeRef& componentNode)
{
    if (!componentNode)
        return;
    const std::string type = toLowerAscii(getStringValue(componentNode->getChild("Type"), std::string()));
    const std::string concrete = getStringValue(componentNode->getChild("ConcreteType"), std::string());
    const std::string portType = getStringValue(componentNode->getChild("PortType"), std::string());
    // The component must already exist under the node's name, or the port is passed over. PortType
    // serves twice: as the test and as the particle template.
    if (type == "port" && concrete == "EPort" && portType.find("LandingTrace") != std::string::npos)
        if (auto* part = dynamic_cast<TLUnitSceneComponent*>(getComponent(componentNode->getName())))
        {
            // Named as the part's entity is: the unit's own node, "/", the part.
            const std::string entityName = getEngineName() + "/" + part->mName;
            if (Ogre::ParticleSystem* trace = part->attachParticleSystem(entityName + "_p_landtrace", portType))
                LandingTraces.push_back(trace);
        }
    const AttributeRef children = componentNode->getChild("SubComponents");
    if (!children || children->typeCode() != ATTR_OBJECT)
        return;
    const ObjectAttributeRef list(children);
    // Goes down through nested parts, so one call with the root node reaches the ports at every
    // depth.
    for (auto child = list->childrenBegin(); child != list->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
            createLandingTraces(ObjectAttributeRef(child->second));
}

void TLAirUnit::destroyLandingTraces()
{
    // The list does not record which part holds a trace, so the scene parts are asked in turn
    // until one has detached it. The pointers must not be used afterwards, hence the clearing.
    for (Ogre::ParticleSystem* trace : LandingTraces)
        for (auto it = componentsBegin(); it != componentsEnd(); ++it)
            if (auto* part = dynamic_cast<TLUnitSceneComponent*>(*it); part != nullptr &&
                                                                     part->detachParticleSystem(trace, std::string()))
                break;
    LandingTraces.clear();
}
