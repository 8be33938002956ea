/*
 * Turns a request for an explosion into a picture, a crater, a sound and, for the nuclear
 * template, a series of damage waves. Requests come in directly or wait in a delayed list; each
 * update counts that list down, runs the waves, advances the explosions by one tick and drops the
 * empty ones. The explosions switch and the emission setting are shared by all managers of a run.
 * Effect factories are found by type name, so a factory has to be registered before an effect of
 * its type is asked for.
 */
#include "TLExplosionManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <cmath>
#include <cstdlib>

TLExplosionManager* theTLExplosionManager = nullptr;

namespace
{
// How near the ground an explosion must be to leave a crater.
constexpr float CRATER_HEIGHT = 10.0f;
// Limits of a unit's OneWeight for the crater groups 0 and 1; anything heavier gives group 2.
constexpr float SMALL_CRATER_AMMO = 500.0f;
constexpr float MEDIUM_CRATER_AMMO = 1400.0f;
// A crater's life is the base plus a random part of the spread, so between 3000 and 6000.
constexpr float CRATER_LIFE_BASE = 3000.0f;
constexpr float CRATER_LIFE_SPREAD = 3000.0f;
constexpr float CRATER_SIZE_SPREAD = 0.2f;
// The radius the camera must see of an explosion for it to be built.
constexpr float VISIBLE_RADIUS = 20.0f;
// Compared as the setting is stored (a double): 0.27 itself lets explosions through.
constexpr double LOWEST_EMISSION = 0.27;
// A wave's radius is counter * 6 + 5: 11 at counter 1, 71 at counter 11 and 2951 at counter 491,
// the last that deals damage.
constexpr float NUCLEAR_WAVE_RADIUS_STEP = 6.0f;
constexpr float NUCLEAR_WAVE_RADIUS_BASE = 5.0f;
constexpr int NUCLEAR_WAVE_PERIOD = 10;
// Lies outside the stored answers 0 and 1, so one byte holds both the answer and whether it was
// read.
constexpr std::uint8_t SWITCH_UNREAD = 255;

// Read once per run of the program, as the settings screen changes neither.
struct RunSettings
{
    std::uint8_t explosionsSwitch = SWITCH_UNREAD;
    // Kept apart from the reference below: a missing setting leaves that null, and a null alone
    // would cause a new lookup for the next explosion.
    bool emissionLooked = false;
    AttributeRef emission;
};

RunSettings& runSettings()
{
    static RunSettings settings;
    return settings;
}

// Messages that carry their own "ERROR: " and name no function, at the
// error level, which is always written.
void logMessageLine(const std::string& line)
{
    if (LogSink* sink = getLogSink())
        sink->write(line, 3);
}

}

TLExplosionManager::TLExplosionManager(const ObjectAttributeRef& templates, Ogre::SceneNode* parent)
    : mTemplates(templates),
      mRootNode(parent->createChildSceneNode(ROOT_NODE_NAME, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY))
{
    theTLExplosionManager = this;
}

TLExplosionManager::~TLExplosionManager()
{
    // The explosions are released while the root node they may hang from and the factories of
    // their effects still exist.
    mDelayed.clear();
    mNuclearWaves.clear();
    mExplosions.clear();
    mTemplates = ObjectAttributeRef();
    mFactories.clear();
    if (Ogre::SceneNode* parent = mRootNode->getParentSceneNode())
        parent->removeChild(mRootNode);
    // The scene manager that created the node has to free it, since it keeps the node in its own
    // list.
    mRootNode->getCreator()->destroySceneNode(mRootNode);
    // A newer manager may have taken over the global pointer by now, and that one must stay
    // reachable.
    if (theTLExplosionManager == this)
        theTLExplosionManager = nullptr;
}

void TLExplosionManager::resetRunSettings()
{
    runSettings() = RunSettings();
}

void TLExplosionManager::registerEffectFactory(const ExplosionEffectFactoryRef& factory)
{
    mFactories[factory->getTypeName()] = factory;
    logInfo("TLExplosionManager::registerEffectFactory",
            "ExplosionEffectFactory for type " + factory->getTypeName() + " registered.");
}

TLExplosionEffectRef TLExplosionManager::createEffect(const std::string& type, const ObjectAttributeRef& description,
                                                      TLExplosion& explosion)
{
    // Looked up with find, because operator[] would insert an empty entry for an unknown type and
    // hasEffectFactory would then report it.
    const auto found = mFactories.find(type);
    if (found == mFactories.end())
    {
        logMessageLine("ERROR: Failed to create explosion effect '" + type + "' - factory not found.");
        return TLExplosionEffectRef();
    }
    return found->second->createEffect(description, explosion);
}

bool TLExplosionManager::explosionsEnabled()
{
    RunSettings& settings = runSettings();
    if (settings.explosionsSwitch == SWITCH_UNREAD)
    {
        // A missing setting counts as off. The answer then holds until resetRunSettings, even
        // across managers.
        const AttributeRef enabled = TLUnitHost::configValue("TLevel.ExplosionsEnabled");
        settings.explosionsSwitch = enabled && getSwitchValue(enabled, false) ? 1 : 0;
    }
    return settings.explosionsSwitch != 0;
}

bool TLExplosionManager::emissionTooLow()
{
    RunSettings& settings = runSettings();
    if (!settings.emissionLooked)
    {
        settings.emission = TLUnitHost::configValue("TLevel.ParticleSystemsEmission");
        settings.emissionLooked = true;
    }
    // The attribute is looked up once, but its value is taken on each call. A missing setting
    // holds nothing back; a value of 0.2 does.
    return settings.emission && getFloatValue(settings.emission, 1.0) < LOWEST_EMISSION;
}

// A unit that is gone leaves no crater.
bool TLExplosionManager::craterSizeGroup(const std::string& unitName, const Ogre::Vector3& position, int& group)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (unitName.empty() || host == nullptr || theTLUnitManager == nullptr)
        return false;
    // The absolute difference also turns away a point more than 10 below the ground, not just one
    // above it.
    if (std::fabs(position.y - host->getTerrainHeight(position.x, position.z)) > CRATER_HEIGHT)
        return false;
    const TLUnitRef unit = theTLUnitManager->getUnit(unitName);
    if (!unit)
        return false;
    // A plane gets the middle group whatever it carries, so its ammunition is not looked at.
    if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
    {
        group = 1;
        return true;
    }
    const float weight = unit->getAmmo()->OneWeight;
    // Both limits are inclusive: 500 still gives group 0 and 1400 still gives group 1.
    group = weight <= SMALL_CRATER_AMMO ? 0 : weight <= MEDIUM_CRATER_AMMO ? 1 : 2;
    return true;
}

// In single play what the camera cannot see is not built; every machine of
// a network game builds everything.
bool TLExplosionManager::isSeen(const Ogre::Vector3& world)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return false;
    if (host->hasNetClient())
        return true;
    const Ogre::Camera* camera = host->getMainCamera();
    // Testing a sphere instead of a point keeps an explosion whose centre lies just outside the
    // view but whose edge reaches into it.
    return camera != nullptr && camera->isVisible(Ogre::Sphere(world, VISIBLE_RADIUS));
}

// The order of the returns decides what is left of a request. A switched-off or low setting, or an
// unknown template, ends it before picture, crater and sound; an explosion that is merely out of
// view still leaves its crater and is still heard.
void TLExplosionManager::createExplosion(const std::string& name, const Ogre::Vector3& position,
                                         Ogre::SceneNode* node, const std::string& unitName, float volume,
                                         bool makeCrater, std::int32_t attacker)
{
    const bool nuclear = name == NUCLEAR_TEMPLATE;
    if (nuclear)
    {
        // Queued ahead of the first return, so the damage runs even if nothing is shown. Counter 0
        // deals none itself; the first blast comes on the second pass of runNuclearWaves.
        mNuclearWaves.push_back({0.0f, position, attacker});
        mLastNuclearPosition = position;
    }
    if (!explosionsEnabled())
        return;
    TLUnitHost* host = TLUnitHost::get();
    // A null host also clears makeCrater, which is why addCrater below can use the host without
    // another check.
    if (host == nullptr || !host->hasCraters())
        makeCrater = false;
    if (emissionTooLow())
        return;
    int sizeGroup = 0;
    const bool crater = makeCrater && craterSizeGroup(unitName, position, sizeGroup);
    // The world point serves the view test, the crater and the sound, while the explosion gets the
    // position as passed in, together with its node.
    const Ogre::Vector3 world = node != nullptr ? position + node->_getDerivedPosition() : position;
    const bool visible = nuclear || isSeen(world);
    const ObjectAttributeRef templateTree = getChildObject(mTemplates, name, false);
    if (!templateTree)
    {
        logMessageLine("ERROR: Explosion template \"" + name + "\" is not found!");
        return;
    }
    if (visible)
        mExplosions.push_back(
            TLExplosionRef(new TLExplosion(templateTree, node != nullptr ? node : mRootNode, position, mTickCount)));
    if (crater)
        host->addCrater(world, sizeGroup,
                        static_cast<int>(OgreExt::Math::RangeRandomNoNet(0.0f, CRATER_LIFE_SPREAD) + CRATER_LIFE_BASE),
                        CRATER_SIZE_SPREAD);
    playExplosionSound(templateTree, world, nuclear, volume);
}

void TLExplosionManager::playExplosionSound(const ObjectAttributeRef& templateTree, const Ogre::Vector3& world,
                                            bool nuclear, float volume)
{
    TLUnitHost* host = TLUnitHost::get();
    AttributeRef path = templateTree->getChild("Path");
    AttributeRef count = templateTree->getChild("SndCount");
    // Path and count are replaced as a pair: a template with its own Path but no SndCount plays
    // that path bare and does not borrow the configured count.
    if (!path)
    {
        path = TLUnitHost::configValue("Loader.Media.SoundFX.Explosion.Path");
        count = TLUnitHost::configValue("Loader.Media.SoundFX.Explosion.SndCount");
    }
    if (!path || host == nullptr)
        return;
    std::string sound = path->toString();
    const std::int32_t variants = getIntValue(count, 0);
    // With 3 variants the remainder plus 1 gives 1 to 3, so "Boom" becomes "Boom_1" to "Boom_3".
    // Zero or less adds no suffix and must not reach the modulo.
    if (variants > 0)
        sound += "_" + std::to_string(std::rand() % variants + 1);
    const float attenuation = host->getViewSoundAttenuation();
    // A nuclear blast is heard everywhere alike: it has no position, and the caller's volume is
    // not applied.
    if (nuclear)
        host->playSound2D(sound, attenuation);
    else
        host->playSound3D(sound, world, false, attenuation * volume);
}

void TLExplosionManager::addDelayedExplosion(const std::string& name, const Ogre::Vector3& position, float delay)
{
    mDelayed.push_back({name, position, delay});
}

void TLExplosionManager::update()
{
    const NetDebugInfo scope("TLExplosionManager::update");
    // Delayed explosions go first, so a nuclear one that falls due has its wave in the list before
    // runNuclearWaves passes over it in the same step.
    runDelayedExplosions();
    runNuclearWaves();
    // Explosions made by the two calls above were given this same tick, so their first update
    // carries the tick they were created with.
    const std::uint32_t tick = mTickCount++;
    // An explosion's update never adds explosions, so the list holds still.
    for (const TLExplosionRef& explosion : mExplosions)
        explosion->update(tick);
    removeFinishedExplosions();
}

void TLExplosionManager::runDelayedExplosions()
{
    for (std::size_t i = 0; i < mDelayed.size();)
    {
        // A delay of 0.1 falls to 0.067, 0.034 and 0.001 and goes off on the fourth step; a delay
        // of 0 goes off on the first.
        mDelayed[i].delay -= DELAY_STEP;
        if (mDelayed[i].delay > 0.0f)
        {
            ++i;
            continue;
        }
        // Copied and erased before the call, so nothing points into the list while the explosion
        // is made. The index stays, as the next entry has moved into this place.
        const DelayedExplosion due = mDelayed[i];
        mDelayed.erase(mDelayed.begin() + static_cast<std::ptrdiff_t>(i));
        createExplosion(due.name, due.position, nullptr, std::string(), 1.0f, true, -1);
    }
}

void TLExplosionManager::runNuclearWaves()
{
    for (std::size_t i = 0; i < mNuclearWaves.size();)
    {
        NuclearDamageWave& wave = mNuclearWaves[i];
        if (wave.counter > NUCLEAR_WAVE_LAST_COUNTER)
        {
            mNuclearWaves.erase(mNuclearWaves.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Remainder 1 picks the counters 1, 11, 21 and so on up to 491, which makes 50 blasts, ten
        // steps apart.
        if (static_cast<int>(wave.counter) % NUCLEAR_WAVE_PERIOD == 1)
        {
            // Copied: the blast may reach code that asks for more explosions.
            const NuclearDamageWave current = wave;
            makeNuclearWave(current.position, current.counter * NUCLEAR_WAVE_RADIUS_STEP + NUCLEAR_WAVE_RADIUS_BASE,
                            NUCLEAR_POWER, NUCLEAR_INNER_RADIUS, current.attacker);
        }
        // Indexed anew, because the blast may have added a wave and moved the vector's elements,
        // which would leave the reference above dangling.
        mNuclearWaves[i].counter += 1.0f;
        ++i;
    }
}

void TLExplosionManager::makeNuclearWave(const Ogre::Vector3& position, float radius, float power,
                                         float innerRadius, std::int32_t attacker)
{
    // Without a unit manager the wave deals no damage, but its counter still runs on to the end.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->makeGlobalBombExplosion(position, radius, power, innerRadius, false, nullptr, attacker);
}

void TLExplosionManager::removeFinishedExplosions()
{
    for (std::size_t i = 0; i < mExplosions.size();)
    {
        // The index moves on only past explosions that stay, since erasing brings the next one to
        // the same index.
        if (!mExplosions[i]->isEmpty())
        {
            ++i;
            continue;
        }
        mExplosions.erase(mExplosions.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
