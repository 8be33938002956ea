/*
 * Plays a battle's weather around the camera: one particle system for the rain and up to five
 * looped sounds, one handle for each Sound, with -1 for silence. The setters store strengths and
 * the size names that complete the configuration keys; update() then moves and steps the rain,
 * reads the configuration once, and starts, fades or stops each loop. Thunder is tried only while
 * the rain loop plays. The rain needs no host to be stepped, but everything after it does, so the
 * helpers below update() use the host without asking again.
 */
#include "TLWeather.h"

#include "QMCC.h"
#include "TLTerrainManager.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreCamera.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdlib>

TLWeather* theTLWeather = nullptr;

namespace
{
const char* const WEATHER_LOG = "TLWeather";
const char* const WEATHER_RAIN_TEMPLATE = "Rain";
const char* const WEATHER_SKY_AFTER_RAIN = "SkyDome2";
const Ogre::Vector3 WEATHER_RAIN_DIRECTION(0.1f, -1.0f, 0.1f);
// Rain and particles change nothing a peer compares, so a fixed step keeps
// the streaks' look whatever the frame rate.
const float WEATHER_RAIN_STEP = 0.02f;
// So far out that, with spans of a few hundred, the surf's share is 0 and the open sea's or land's
// is 1.
const float WEATHER_NO_COAST = 10000000.0f;
// A surface loop whose distance share is not above this is stopped instead of being played on
// almost silently.
const float WEATHER_AUDIBLE = 0.01f;
const std::uint16_t WEATHER_SOUND_PRIORITY = 1;

// Read on the first update that needs them and kept for every later battle.
struct WeatherRunSettings
{
    // Set even when the configuration has no weather section, so that a missing one is not looked
    // up again every frame.
    bool lookedUp = false;
    ObjectAttributeRef sounds;
    ObjectAttributeRef attenuations;
    float windHeightMin = 100.0f;
};

WeatherRunSettings& weatherRunSettings()
{
    static WeatherRunSettings settings;
    return settings;
}

// A missing value and one of another type both give an empty reference, so callers have a single
// case to test.
ObjectAttributeRef weatherNode(const AttributeRef& value)
{
    return value && value->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(value) : ObjectAttributeRef();
}

float weatherFloat(const ObjectAttributeRef& node, const std::string& key, float fallback)
{
    if (!node)
        return fallback;
    return static_cast<float>(readChildValue<FloatAttribute>(node, key, fallback, false, WEATHER_LOG));
}

std::string weatherText(const ObjectAttributeRef& node, const std::string& key)
{
    if (!node)
        return std::string();
    return readChildValue<StringAttribute>(node, key, std::string(), false, WEATHER_LOG);
}

float weatherAttenuation(const std::string& key)
{
    return weatherFloat(weatherRunSettings().attenuations, key, 1.0f);
}

// Needs an installed host; update() has checked for one before any caller gets here.
float weatherViewFactor()
{
    return TLUnitHost::get()->getViewSoundAttenuation();
}

// Sounds, sky and sun belong to the level; without one the weather shows
// only its rain.
bool hasWeatherHost()
{
    return TLUnitHost::get() != nullptr;
}

// The share of the way from `from` over `span`, limited to 0 .. 1.  A span of
// 0 (a configuration that names one height or distance for both ends) is a
// step at `from`, never a division by zero.
float rampShare(float value, float from, float span)
{
    if (span == 0.0f)
        return value < from ? 0.0f : 1.0f;
    return std::clamp((value - from) / span, 0.0f, 1.0f);
}

// The smallest distance over all terrain entries that have a coast; entries without one do not
// count.
float nearestCoast(const Ogre::Vector3& position)
{
    float distance = WEATHER_NO_COAST;
    if (theTLTerrainManager == nullptr)
        return distance;
    for (const SharedRef<TLTerrainEntry>& entry : theTLTerrainManager->getEntries())
        if (entry->coast != nullptr)
            distance = std::min(distance, entry->coast->getDistanceToCoast(position));
    return distance;
}
}

TLWeather::TLWeather()
{
    theTLWeather = this;
}

TLWeather::~TLWeather()
{
    for (int sound = WIND; sound < SOUND_COUNT; ++sound)
        stop(static_cast<Sound>(sound));
    // Brings sun and sky back through the host. Without a host setRain() returns at once and the
    // system still stands, which is why it is taken down directly afterwards.
    setRain(false, std::string());
    if (mRainSystem != nullptr)
        destroyRainSystem();
    // A weather made later may have taken the pointer over; only the one it still names clears it.
    if (theTLWeather == this)
        theTLWeather = nullptr;
}

// The result is also the tail of configuration keys such as "Wind_Small" or "Sea_Big", so the
// words have to match the configuration.
const char* TLWeather::sizeName(float value)
{
    if (value < 3.0f)
        return "Small";
    return value < 8.0f ? "Medium" : "Big";
}

// Uses the same limits as sizeName(). A factor of 0.01 gives about 0.0033 at intensity 2, 0.005 at
// 5 and 0.01 from 8 up. As the chance is taken once per update, more frames per second mean more
// thunder.
float TLWeather::thunderChance(float periodFactor, float rainIntensity)
{
    if (rainIntensity < 3.0f)
        return periodFactor * (1.0f / 3.0f);
    return rainIntensity < 8.0f ? periodFactor * 0.5f : periodFactor;
}

void TLWeather::resetRunSettings()
{
    weatherRunSettings() = WeatherRunSettings();
}

void TLWeather::setRain(bool on, const std::string& skyMaterial)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    // Comes before the caller's material, so a sky named while switching off wins over the
    // standard one. The test for a running system keeps a needless switching off from touching the
    // sky.
    if (mRainSystem != nullptr && !on)
        host->setSkyMaterial(WEATHER_SKY_AFTER_RAIN);
    if (!skyMaterial.empty())
        host->setSkyMaterial(skyMaterial);
    if (on && mRainSystem == nullptr)
    {
        host->hideSun();
        const std::string name = "Rain_" + QMCC::makeUniqueNumberedName();
        mRainSystem = OgreExt::ParticleSystems::createSystem(name, WEATHER_RAIN_TEMPLATE);
        if (mRainSystem == nullptr)
            return;
        for (unsigned short i = 0; i < mRainSystem->getNumEmitters(); ++i)
            mRainSystem->getEmitter(i)->setDirection(WEATHER_RAIN_DIRECTION);
        // The emitter is fresh from its template here, so its present rate is the unscaled one and
        // may be taken as the base; the intensity set before the rain began is then applied to it.
        setRainIntensity(mRainIntensity, true);
        attachRainSystem(host->getUnitRoot());
    }
    else if (!on && mRainSystem != nullptr)
    {
        host->showSun();
        destroyRainSystem();
    }
}

// The system's own node below the unit root carries it to the camera.
void TLWeather::attachRainSystem(Ogre::SceneNode* unitRoot)
{
    // Without a unit root the scene's root carries the rain. With no scene either, the system
    // stays without a node: update() still steps it, and destroyRainSystem() allows for the
    // missing node.
    if (unitRoot == nullptr)
    {
        Ogre::SceneManager* scene = OgreExt::ParticleSystems::getSceneManager();
        if (scene == nullptr)
            return;
        unitRoot = scene->getRootSceneNode();
    }
    mRainNode = unitRoot->createChildSceneNode();
    mRainNode->attachObject(mRainSystem);
}

// Callers make sure there is a system. It is detached before its node goes, and both pointers are
// cleared so that a later setRain() can start anew.
void TLWeather::destroyRainSystem()
{
    if (mRainNode != nullptr)
    {
        mRainNode->detachObject(mRainSystem);
        mRainNode->getCreator()->destroySceneNode(mRainNode);
        mRainNode = nullptr;
    }
    OgreExt::ParticleSystems::destroySystem(mRainSystem);
    mRainSystem = nullptr;
}

void TLWeather::setRainIntensity(float value, bool takeBaseRate)
{
    mRainIntensity = value;
    // Without rain only the value and the size name are kept, for the next system to pick up. Only
    // the first emitter is scaled.
    if (mRainSystem != nullptr && mRainSystem->getNumEmitters() > 0)
    {
        Ogre::ParticleEmitter* emitter = mRainSystem->getEmitter(0);
        // Must be read before the rate is scaled. With a base of 200 an intensity of 3 sets 600;
        // taking the base again after that would make 600 the new base and the rain would grow
        // with each call.
        if (takeBaseRate)
            mBaseEmissionRate = emitter->getEmissionRate();
        emitter->setEmissionRate(mBaseEmissionRate * value);
    }
    mRainSizeName = sizeName(value);
}

void TLWeather::setWindStrength(float value)
{
    mWindStrength = value;
    mWindSizeName = sizeName(value);
}

float TLWeather::getDistanceToCoast(const Ogre::Vector3& position) const
{
    return nearestCoast(position);
}

void TLWeather::update(const Ogre::Camera& camera)
{
    update(camera.getDerivedPosition());
}

void TLWeather::update(const Ogre::Vector3& cameraPosition)
{
    if (mRainSystem != nullptr)
    {
        // A node's position is relative to its parent, so the camera's world position is converted
        // first.
        if (mRainNode != nullptr)
            mRainNode->setPosition(mRainNode->getParentSceneNode()->convertWorldToLocalPosition(cameraPosition));
        mRainSystem->_update(WEATHER_RAIN_STEP);
    }
    WeatherRunSettings& settings = weatherRunSettings();
    if (!hasWeatherHost())
        return;
    if (!settings.lookedUp)
    {
        TLUnitHost* host = TLUnitHost::get();
        settings.lookedUp = true;
        settings.sounds = weatherNode(host->getConfigValue("Loader.Media.SoundFX.Weather"));
        settings.attenuations = weatherNode(host->getConfigValue("Loader.Media.TacticLevelAttenuations.Weather"));
        settings.windHeightMin = weatherFloat(settings.sounds, "WindHeightMin", 100.0f);
    }
    if (!settings.sounds)
        return;
    updateWind(cameraPosition.y);
    if (updateRain())
        updateThunder();
    updateSurface(cameraPosition);
}

void TLWeather::updateWind(float height)
{
    const WeatherRunSettings& settings = weatherRunSettings();
    const std::string key = "Wind_" + mWindSizeName;
    if (!isPlaying(WIND) && height > settings.windHeightMin)
        startLooped(WIND, weatherText(settings.sounds, key), 0.5f);
    if (!isPlaying(WIND))
        return;
    if (height <= settings.windHeightMin)
    {
        stop(WIND);
        return;
    }
    const float windHeightMax = weatherFloat(settings.sounds, "WindHeightMax", 600.0f);
    // With limits of 100 and 600 a camera at 350 gives 250 / 500 = 0.5, so the wind has half its
    // full volume.
    const float rise = rampShare(height, settings.windHeightMin, windHeightMax - settings.windHeightMin);
    setVolume(WIND, weatherViewFactor() * weatherAttenuation(key) * rise);
}

// The result tells update() whether a rain loop is playing, which also covers the case that the
// configuration names no sound and none could be started.
bool TLWeather::updateRain()
{
    const std::string key = "Rain_" + mRainSizeName;
    if (!isPlaying(RAIN) && mRainIntensity > 0.1f)
        startLooped(RAIN, weatherText(weatherRunSettings().sounds, key), 0.5f);
    if (!isPlaying(RAIN))
        return false;
    setVolume(RAIN, weatherViewFactor() * weatherAttenuation(key));
    return true;
}

void TLWeather::updateThunder()
{
    const ObjectAttributeRef thunder = getChildObject(weatherRunSettings().sounds, "Thunder", false);
    if (!thunder)
        return;
    const float chance = thunderChance(weatherFloat(thunder, "PeriodRndFactor", 0.01f), mRainIntensity);
    if (!(OgreExt::Math::UnitRandomNoNet() < chance))
        return;
    const std::int32_t count = readChildValue<IntegerAttribute>(thunder, "SndCount", 3, false, WEATHER_LOG);
    const std::string stem = weatherText(thunder, "Path");
    // The test of the count also keeps the remainder below from dividing by zero. A count of 3
    // picks one of the endings 0, 1 and 2.
    if (stem.empty() || count <= 0)
        return;
    const std::string name = stem + std::to_string(std::rand() % count);
    const float volume = weatherViewFactor() * weatherAttenuation("Thunder");
    // Played once and not looped, so its handle is not kept and stop() has no part in it.
    TLUnitHost::get()->playSound(name, false, WEATHER_SOUND_PRIORITY, volume);
}

void TLWeather::updateSurface(const Ogre::Vector3& position)
{
    const ObjectAttributeRef surface = getChildObject(weatherRunSettings().sounds, "Surface", false);
    if (!surface)
        return;
    const float heightMax = weatherFloat(surface, "HeightMax", 100.0f);
    // These two stand only at or above HeightMax, where coast and terrain are not asked. The loops
    // are stopped there before the fading could use the values.
    float distance = WEATHER_NO_COAST;
    bool overSea = true;
    if (position.y < heightMax)
    {
        distance = getDistanceToCoast(position);
        overSea = TLUnitHost::get()->getTerrainHeight(position.x, position.z) <= 0.0f;
        startSurfaceSounds(surface, overSea, distance);
    }
    if (!isPlaying(SEA) && !isPlaying(SURF) && !isPlaying(TERRAIN))
        return;
    if (position.y >= heightMax)
    {
        stop(SEA);
        stop(SURF);
        stop(TERRAIN);
        return;
    }
    fadeSurfaceSounds(surface, position.y, distance, overSea);
}

// The ranges overlap so that surf and open sea or land can blend. With a SurfMaxDistance of 300
// the surf may start below 300 and the others beyond 150, so at 200 both do.
void TLWeather::startSurfaceSounds(const ObjectAttributeRef& surface, bool overSea, float distance)
{
    const float surfMax = weatherFloat(surface, "SurfMaxDistance", 300.0f);
    if (surfMax * 0.5f < distance)
    {
        if (overSea && !isPlaying(SEA))
            startLooped(SEA, weatherText(surface, "Sea_" + mWindSizeName), 1.0f);
        else if (!overSea && !isPlaying(TERRAIN))
            startLooped(TERRAIN, weatherText(surface, "Terrain"), 1.0f);
    }
    if (distance < surfMax && !isPlaying(SURF))
        startLooped(SURF, weatherText(surface, "Surf"), 1.0f);
}

void TLWeather::fadeSurfaceSounds(const ObjectAttributeRef& surface, float height, float distance, bool overSea)
{
    const float heightMax = weatherFloat(surface, "HeightMax", 100.0f);
    const float surfMax = weatherFloat(surface, "SurfMaxDistance", 300.0f);
    // Full on the ground and 0 at HeightMax: a camera at 25 of 100 hears 0.75. It scales all three
    // loops.
    const float heightFactor = 1.0f - rampShare(height, 0.0f, heightMax);
    const float view = weatherViewFactor();
    if (isPlaying(SURF))
    {
        // Falls evenly from 1 at the coast to 0 at SurfMaxDistance; 240 of 300 leaves 0.2.
        const float surf = 1.0f - rampShare(distance, 0.0f, surfMax);
        surf > WEATHER_AUDIBLE ? setVolume(SURF, weatherAttenuation("Surf") * surf * view * heightFactor) : stop(SURF);
    }
    if (!isPlaying(SEA) && !isPlaying(TERRAIN))
        return;
    const float nearest = weatherFloat(surface, "NonSurfMinDistance", 150.0f);
    const float far = rampShare(distance, nearest, weatherFloat(surface, "NonSurfMaxDistance", 500.0f));
    if (isPlaying(SEA))
    {
        // Passing from sea to land ends the sea loop however far the coast is; the land's own loop
        // is begun by startSurfaceSounds(), and the other way round.
        const bool heard = overSea && far > WEATHER_AUDIBLE;
        heard ? setVolume(SEA, weatherAttenuation("Sea_" + mWindSizeName) * far * view * heightFactor) : stop(SEA);
    }
    if (isPlaying(TERRAIN))
    {
        const bool heard = !overSea && far > WEATHER_AUDIBLE;
        heard ? setVolume(TERRAIN, weatherAttenuation("Terrain") * far * view * heightFactor) : stop(TERRAIN);
    }
}

// An empty name leaves the handle at -1, so the sound still counts as silent and the next update
// tries again.
void TLWeather::startLooped(Sound sound, const std::string& name, float volume)
{
    if (!name.empty())
        mSounds[sound] = TLUnitHost::get()->playSound(name, true, WEATHER_SOUND_PRIORITY, volume);
}

// The handle is forgotten even when the host has gone, so isPlaying() is false afterwards in
// either case.
void TLWeather::stop(Sound sound)
{
    if (!isPlaying(sound))
        return;
    if (hasWeatherHost())
        TLUnitHost::get()->stopSound(mSounds[sound]);
    mSounds[sound] = -1;
}

// Only for a sound that plays: the handle is passed on without a test for -1, so callers check
// isPlaying() first.
void TLWeather::setVolume(Sound sound, float volume)
{
    TLUnitHost::get()->setSoundVolume(mSounds[sound], volume);
}
