#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"

#include <cstdint>
#include <string>

class TLExplosion;

// One timed part of an explosion (a particle system, say).  It starts
// `Start` logic steps after its explosion, runs `Duration` steps, is told to
// stop and is released once it reports that it is finished, so that smoke
// may outlive the effect's own time.  Main thread only.
class TLExplosionEffect
{
public:
    // Durations above this never end before a shorter one when effects are
    // ordered by their end.
    static constexpr std::uint32_t ENDLESS_ABOVE = 999999;

    // "Start" and "Duration" are integer children; a missing one reads 0.
    TLExplosionEffect(const ObjectAttributeRef& description, TLExplosion& explosion);
    virtual ~TLExplosionEffect() = default;
    TLExplosionEffect(const TLExplosionEffect&) = delete;
    TLExplosionEffect& operator=(const TLExplosionEffect&) = delete;

    virtual void _notifyStart() {}
    virtual void _notifyStop() {}
    // Every logic step while the effect runs, with the steps since its
    // explosion started.
    virtual void _notifyUpdate(std::uint32_t elapsed) = 0;
    // Asked every logic step after the stop.
    virtual bool isFinished() const = 0;

    std::uint32_t getStart() const { return mStart; }
    std::uint32_t getDuration() const { return mDuration; }
    // Wraps as the unsigned sum does.
    std::uint32_t getEnd() const { return mStart + mDuration; }
    bool isEndless() const { return mDuration > ENDLESS_ABOVE; }
    const std::string& getName() const { return mName; }
    TLExplosion& getExplosion() const { return mExplosion; }

private:
    std::uint32_t mStart;
    std::uint32_t mDuration;
    std::string mName;
    TLExplosion& mExplosion;
};

using TLExplosionEffectRef = SharedRef<TLExplosionEffect>;

// Makes the effects of one type name, as the explosion manager registers it.
class ExplosionEffectFactory
{
public:
    explicit ExplosionEffectFactory(std::string typeName) : mTypeName(std::move(typeName)) {}
    virtual ~ExplosionEffectFactory() = default;
    ExplosionEffectFactory(const ExplosionEffectFactory&) = delete;
    ExplosionEffectFactory& operator=(const ExplosionEffectFactory&) = delete;

    const std::string& getTypeName() const { return mTypeName; }
    // May throw the engine's exception for a description it cannot build.
    virtual TLExplosionEffectRef createEffect(const ObjectAttributeRef& description, TLExplosion& explosion) = 0;

private:
    std::string mTypeName;
};

using ExplosionEffectFactoryRef = SharedRef<ExplosionEffectFactory>;
