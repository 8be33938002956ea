#pragma once

#include "Attribute.h"
#include "ObjectAttribute.h"
#include "TLExplosion.h"
#include "TLExplosionEffect.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// The one owner of a battle's explosions.  Units, projectiles, static
// objects and scripts ask it for an explosion by template name; it decides
// whether anything is shown, builds the visible part where the camera sees
// it, makes the crater and plays the sound, runs delayed explosions, keeps a
// nuclear blast as a series of damage waves and advances every explosion once
// per logic step.  Reached through theTLExplosionManager.  Main thread only.
//
// Only the nuclear waves touch the battle; they run the same on every
// machine whatever the settings or the camera.  Everything else is picture
// and sound, drawn from the non-networked random numbers.
class TLExplosionManager
{
public:
    static constexpr const char* ROOT_NODE_NAME = "ExplosionsRoot";
    static constexpr const char* NUCLEAR_TEMPLATE = "NuclearBomb";
    // The last nuclear position's height while no nuclear blast has happened.
    static constexpr float NO_NUCLEAR_HEIGHT = 100000.0f;
    // Seconds a logic step takes off a delayed explosion.
    static constexpr float DELAY_STEP = 0.033f;
    static constexpr float NUCLEAR_WAVE_LAST_COUNTER = 500.0f;
    static constexpr float NUCLEAR_POWER = 10000000.0f;
    static constexpr float NUCLEAR_INNER_RADIUS = 3000.0f;

    // `templates`: the explosion templates by name.  "ExplosionsRoot" is
    // made below `parent`.
    TLExplosionManager(const ObjectAttributeRef& templates, Ogre::SceneNode* parent);
    virtual ~TLExplosionManager();
    TLExplosionManager(const TLExplosionManager&) = delete;
    TLExplosionManager& operator=(const TLExplosionManager&) = delete;

    // Replaces a factory of the same type name.
    void registerEffectFactory(const ExplosionEffectFactoryRef& factory);
    bool hasEffectFactory(const std::string& type) const { return mFactories.count(type) != 0; }
    // Null, logged, for a type without a factory.
    TLExplosionEffectRef createEffect(const std::string& type, const ObjectAttributeRef& description,
                                      TLExplosion& explosion);

    // `position` is relative to `node` (null: the world).  A crater needs
    // the name of a unit on the ground; `volume` scales the sound.
    void createExplosion(const std::string& name, const Ogre::Vector3& position, Ogre::SceneNode* node,
                         const std::string& unitName, float volume, bool makeCrater, std::int32_t attacker);
    // Made by update once `delay` seconds of logic steps have passed.
    void addDelayedExplosion(const std::string& name, const Ogre::Vector3& position, float delay);
    // One logic step: delayed explosions, nuclear waves, then every explosion.
    void update();

    const Ogre::Vector3& getLastNuclearPosition() const { return mLastNuclearPosition; }
    const std::vector<TLExplosionRef>& getExplosions() const { return mExplosions; }
    std::uint32_t getTickCount() const { return mTickCount; }
    Ogre::SceneNode* getRootNode() const { return mRootNode; }
    std::size_t getDelayedCount() const { return mDelayed.size(); }
    std::size_t getNuclearWaveCount() const { return mNuclearWaves.size(); }

    // The explosions switch and the emission setting are read once per run of
    // the program; tests start each case from unread values.
    static void resetRunSettings();

protected:
    // One damage wave of a nuclear blast: the unit manager's blast.
    virtual void makeNuclearWave(const Ogre::Vector3& position, float radius, float power, float innerRadius,
                                 std::int32_t attacker);

private:
    struct NuclearDamageWave
    {
        float counter;
        Ogre::Vector3 position;
        std::int32_t attacker;
    };
    struct DelayedExplosion
    {
        std::string name;
        Ogre::Vector3 position;
        float delay;
    };

    static bool explosionsEnabled();
    static bool emissionTooLow();
    static bool craterSizeGroup(const std::string& unitName, const Ogre::Vector3& position, int& group);
    static bool isSeen(const Ogre::Vector3& world);
    static void playExplosionSound(const ObjectAttributeRef& templateTree, const Ogre::Vector3& world,
                                   bool nuclear, float volume);
    void runDelayedExplosions();
    void runNuclearWaves();
    void removeFinishedExplosions();

    std::map<std::string, ExplosionEffectFactoryRef> mFactories;
    ObjectAttributeRef mTemplates;
    std::vector<TLExplosionRef> mExplosions;
    Ogre::SceneNode* mRootNode;
    std::uint32_t mTickCount = 0;
    std::vector<NuclearDamageWave> mNuclearWaves;
    Ogre::Vector3 mLastNuclearPosition{NO_NUCLEAR_HEIGHT, NO_NUCLEAR_HEIGHT, NO_NUCLEAR_HEIGHT};
    std::vector<DelayedExplosion> mDelayed;
};

extern TLExplosionManager* theTLExplosionManager;
