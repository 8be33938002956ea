#pragma once

#include <cstdint>

namespace Ogre
{
class MovableObject;
class Viewport;
}

namespace OgreExt
{
// The visibility bits the layer gives objects, kept together so that no two
// features claim the same bit.  Objects without one of these keep the
// engine's default flags and show in every viewport.
struct VisibilityFlags
{
    // Particle systems; reflection viewports include or leave them out.
    static constexpr std::uint32_t PARTICLE = 1u << 30;
    // Models that only cast shadows: the shadow render includes them, the
    // main viewports never draw them.
    static constexpr std::uint32_t SHADOW_ONLY = 1u << 29;

    // The mask of a main viewport: everything but the shadow-only models.
    static constexpr std::uint32_t MAIN_VIEWPORT_MASK = ~SHADOW_ONLY;

    // Gives a main viewport its mask, keeping its other choices.
    static void excludeShadowOnly(Ogre::Viewport* viewport);
};

// Makes the object a shadow caster that no main viewport draws: it casts
// shadows and carries only the shadow-only bit.  Null is ignored.
void setCastShadowsButNotVisible(Ogre::MovableObject* object);
}
