#pragma once

// The sample world's materials are unlit and coloured as daylight shows
// them, so an environment's light never reaches them.  A dim environment
// reaches them through a copy of each such technique that darkens what it
// draws by the share of daylight the ambient light holds; the battle's view
// and its reflection draw with that copy under a material scheme of its own.
// Main thread only.

#include <OgreColourValue.h>
#include <OgreRenderQueueListener.h>

#include <string>

namespace Ogre
{
class Pass;
class Technique;
}

class TLSceneTint : public Ogre::RenderQueueListener
{
public:
    static const char* const SCHEME;

    // Each channel's share of daylight in `ambient`, at most 1.
    static Ogre::ColourValue tintFor(const Ogre::ColourValue& ambient);

    // Replaces the dimmed copies with ones for `tint`; the scheme to draw
    // with: the default one when the tint dims nothing.
    const std::string& apply(const Ogre::ColourValue& tint);
    // Drops every dimmed copy.
    void clear();
    const std::string& scheme() const;

    // Whether the material's first plain technique draws opaque, unlit and
    // depth-writing, as the world's solid things do: only such is dimmed.
    static bool isDimmable(const Ogre::Technique& technique);

    // The overlays are drawn in the view too, with their plain materials.
    // Registered before the overlay system, so that it queues them after.
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip) override;

private:
    void dim(Ogre::Pass& pass) const;

    Ogre::ColourValue mTint = Ogre::ColourValue::White;
};
