/*
 * Darkens the unlit world by giving each suitable material a second technique under a scheme of
 * its own. The ambient light is first turned into a tint, then apply() makes the copies and
 * returns the scheme name to draw with. The stored tint doubles as the state: white means that no
 * copies are in use and the default scheme applies. When the overlay queue starts, drawing goes
 * back to the default scheme.
 */
#include "TLSceneTint.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreRenderSystem.h>
#include <OgreRenderSystemCapabilities.h>
#include <OgreRoot.h>
#include <OgreTechnique.h>

#include <algorithm>

namespace
{
// The ambient light under which the sample materials show their own colours:
// the dimmest of the day environments lies above it.
const float DAYLIGHT_AMBIENT = 0.3f;
// A pass of the fixed pipeline has no more units than this on the weakest
// hardware the game runs on.
const unsigned short FALLBACK_TEXTURE_UNITS = 8;

Ogre::Technique* plainTechnique(Ogre::Material& material)
{
    for (Ogre::Technique* technique : material.getTechniques())
        if (technique->getSchemeName() == Ogre::MaterialManager::DEFAULT_SCHEME_NAME)
            return technique;
    return nullptr;
}

unsigned short textureUnitLimit()
{
    const Ogre::RenderSystem* system = Ogre::Root::getSingletonPtr() != nullptr
                                           ? Ogre::Root::getSingleton().getRenderSystem()
                                           : nullptr;
    const Ogre::RenderSystemCapabilities* caps = system != nullptr ? system->getCapabilities() : nullptr;
    return caps != nullptr ? caps->getNumTextureUnits() : FALLBACK_TEXTURE_UNITS;
}
}

const char* const TLSceneTint::SCHEME = "DimWorld";

Ogre::ColourValue TLSceneTint::tintFor(const Ogre::ColourValue& ambient)
{
    // An ambient channel of 0.15 gives a share of 0.5, while 0.45 would give 1.5 and is held at 1.
    // Ambient light of at least 0.3 in every channel thus gives exactly white, which apply() takes
    // as no tint.
    const auto share = [](float channel) { return std::clamp(channel / DAYLIGHT_AMBIENT, 0.0f, 1.0f); };
    return Ogre::ColourValue(share(ambient.r), share(ambient.g), share(ambient.b), 1.0f);
}

bool TLSceneTint::isDimmable(const Ogre::Technique& technique)
{
    const unsigned short units = textureUnitLimit();
    if (technique.getNumPasses() == 0)
        return false;
    // One failing pass rules out the whole technique. A texture unit must still be free for the
    // one dim() adds: with a limit of 8, a pass with 7 units qualifies and one with 8 does not.
    for (const Ogre::Pass* pass : technique.getPasses())
        if (pass->getLightingEnabled() || !pass->getDepthWriteEnabled() || pass->isTransparent() ||
            pass->hasVertexProgram() || pass->hasFragmentProgram() || pass->getNumTextureUnitStates() >= units)
            return false;
    return true;
}

const std::string& TLSceneTint::apply(const Ogre::ColourValue& tint)
{
    // Must come first: it removes the copies of the previous tint, which would otherwise pile up,
    // and resets mTint to white, so the early return below yields the default scheme.
    clear();
    if (tint == Ogre::ColourValue::White || Ogre::MaterialManager::getSingletonPtr() == nullptr)
        return scheme();
    mTint = tint;
    Ogre::ResourceManager::ResourceMapIterator all = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (all.hasMoreElements())
    {
        auto* material = static_cast<Ogre::Material*>(all.getNext().get());
        Ogre::Technique* plain = plainTechnique(*material);
        if (plain == nullptr || !isDimmable(*plain))
            continue;
        Ogre::Technique* dimmed = material->createTechnique();
        *dimmed = *plain;
        // Set after the assignment, which copies the plain technique's scheme too. clear() finds
        // the copies by this name.
        dimmed->setSchemeName(SCHEME);
        for (Ogre::Pass* pass : dimmed->getPasses())
            dim(*pass);
    }
    return scheme();
}

void TLSceneTint::dim(Ogre::Pass& pass) const
{
    Ogre::TextureUnitState* unit = pass.createTextureUnitState();
    // Multiplies the colour reached so far by mTint; the white is the manual value of the first
    // source, which is not used here.
    unit->setColourOperationEx(Ogre::LBX_MODULATE, Ogre::LBS_CURRENT, Ogre::LBS_MANUAL, Ogre::ColourValue::White,
                               mTint);
    // Passes the alpha through unchanged.
    unit->setAlphaOperation(Ogre::LBX_SOURCE1, Ogre::LBS_CURRENT);
}

void TLSceneTint::clear()
{
    mTint = Ogre::ColourValue::White;
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (materials == nullptr)
        return;
    Ogre::ResourceManager::ResourceMapIterator all = materials->getResourceIterator();
    while (all.hasMoreElements())
    {
        auto* material = static_cast<Ogre::Material*>(all.getNext().get());
        const Ogre::Material::Techniques& techniques = material->getTechniques();
        // Runs backwards because a removal shifts the later techniques down: after index 1 goes,
        // index 0 is still in place.
        for (std::size_t i = techniques.size(); i > 0; --i)
            if (techniques[i - 1]->getSchemeName() == SCHEME)
                material->removeTechnique(static_cast<unsigned short>(i - 1));
    }
}

const std::string& TLSceneTint::scheme() const
{
    static const std::string dimmed(SCHEME);
    return mTint == Ogre::ColourValue::White ? Ogre::MaterialManager::DEFAULT_SCHEME_NAME : dimmed;
}

void TLSceneTint::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& /*invocation*/, bool& /*skip*/)
{
    if (queueGroupId == Ogre::RENDER_QUEUE_OVERLAY && mTint != Ogre::ColourValue::White)
        Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
}
