#pragma once

// What the engine may keep once a battle is over, left out of the census
// taken after it: what the next battle finds again by name.

#include "EngineCensus.h"
#include "TLLeftoverChecks.h"

#include "TLUIMinimap.h"

#include <OgreFont.h>
#include <OgreFontManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>

#include <iterator>
#include <set>
#include <string>

namespace battle_census
{
// The fonts' materials, and the lit and greyed variants of a material that
// was there before or is a font's, which the interface makes once and finds
// again by name.
inline void forgetKeptMaterials(EngineCensus& census, const EngineCensus& before)
{
    const auto kept = [&before](const std::string& name)
    {
        if (leftovers::isFontMaterial(name))
            return true;
        for (const std::string suffix : {"/Lit", "/Disabled"})
        {
            if (!leftovers::endsIn(name, suffix))
                continue;
            const std::string base = name.substr(0, name.size() - suffix.size());
            if (before.materials.count(base) != 0 || leftovers::isFontMaterial(base))
                return true;
        }
        return false;
    };
    for (auto it = census.materials.begin(); it != census.materials.end();)
        it = kept(*it) ? census.materials.erase(it) : std::next(it);
}

// A font's texture, made as the font is first drawn, lasts as long as it.
inline bool isFontTexture(const std::string& name)
{
    auto fonts = Ogre::FontManager::getSingleton().getResourceIterator();
    while (fonts.hasMoreElements())
    {
        const Ogre::MaterialPtr& material = static_cast<Ogre::Font*>(fonts.getNext().get())->getMaterial();
        const Ogre::Pass* pass = material ? material->getTechnique(0)->getPass(0) : nullptr;
        if (pass != nullptr && pass->getNumTextureUnitStates() > 0 &&
            pass->getTextureUnitState(0)->getTextureName() == name)
            return true;
    }
    return false;
}

// The textures that hold pictures or were made by code, by name: a
// picture's file that the end of a battle unloaded leaves only its name
// for the next one, and the engine's own (its stand-in for a missing
// picture) are no battle's.  The fonts' textures and the minimap's two
// targets are found again by the next battle.
inline std::set<std::string> heldTextures()
{
    std::set<std::string> names;
    auto textures = Ogre::TextureManager::getSingleton().getResourceIterator();
    while (textures.hasMoreElements())
    {
        const Ogre::ResourcePtr& texture = textures.getNext();
        const std::string& name = texture->getName();
        if ((texture->isLoaded() || texture->isManuallyLoaded()) && texture->getGroup() != Ogre::RGN_INTERNAL &&
            !isFontTexture(name) && name != TLUIMinimap::MAP_TEXTURE && name != TLUIMinimap::FRUSTUM_TEXTURE)
            names.insert(name);
    }
    return names;
}
} // namespace battle_census
