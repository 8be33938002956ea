/*
 * Takes an effect's timing and name from its description once, at construction; a Duration of -1
 * turns into 4294967295 unsigned steps and so counts as endless.
 */
#include "TLExplosionEffect.h"

#include "ConfigValues.h"

namespace
{
// Steps are counted unsigned, as the explosion's ticks are.
std::uint32_t readSteps(const ObjectAttributeRef& description, const char* key)
{
    return static_cast<std::uint32_t>(getIntValue(description->getChild(key), 0));
}
}

TLExplosionEffect::TLExplosionEffect(const ObjectAttributeRef& description, TLExplosion& explosion)
    : mStart(readSteps(description, "Start")),
      mDuration(readSteps(description, "Duration")),
      mName(description->getName()),
      mExplosion(explosion)
{
}
