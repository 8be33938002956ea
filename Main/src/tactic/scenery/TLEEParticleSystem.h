#pragma once

#include "TLExplosionEffect.h"

#include <string>

namespace Ogre
{
class ParticleSystem;
class SceneNode;
}

// An explosion effect that runs one particle system of the engine's
// templates ("System") on its explosion's node.  Stopping ends the
// emission; the effect is finished once the last particle has died.
class TLEEParticleSystem : public TLExplosionEffect
{
public:
    // Without "System" the data cannot be played: the engine's exception 9.
    TLEEParticleSystem(const ObjectAttributeRef& description, TLExplosion& explosion);
    ~TLEEParticleSystem() override;

    // A template the engine lacks is logged and leaves no system.
    void _notifyStart() override;
    void _notifyStop() override;
    void _notifyUpdate(std::uint32_t elapsed) override { (void)elapsed; }
    bool isFinished() const override;

    const std::string& getSystemTemplate() const { return mSystemTemplate; }
    Ogre::ParticleSystem* getSystem() const { return mSystem; }

private:
    std::string mSystemTemplate;
    Ogre::ParticleSystem* mSystem = nullptr;
    Ogre::SceneNode* mNode;
};

// The factory of the effect type "ParticleSystem".
class TLEEParticleSystemFactory : public ExplosionEffectFactory
{
public:
    static constexpr const char* TYPE_NAME = "ParticleSystem";

    TLEEParticleSystemFactory() : ExplosionEffectFactory(TYPE_NAME) {}
    TLExplosionEffectRef createEffect(const ObjectAttributeRef& description, TLExplosion& explosion) override;
};
