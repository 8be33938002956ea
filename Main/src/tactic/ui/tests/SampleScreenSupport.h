#pragma once

// The battle screen's sample script and materials for the tests that draw
// interface elements in a real window.

#include <OgreCodec.h>
#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The block of a script that begins with `start`, up to its closing brace;
// empty when the script lacks it.
inline std::string scriptBlock(const std::string& script, const std::string& start)
{
    const std::size_t from = script.find(start);
    if (from == std::string::npos)
        return std::string();
    std::size_t end = script.find('{', from);
    for (int depth = 0; end < script.size(); ++end)
    {
        depth += script[end] == '{' ? 1 : script[end] == '}' ? -1 : 0;
        if (depth == 0)
            break;
    }
    return script.substr(from, end + 1 - from);
}

inline void parseMaterials(const std::string& path)
{
    std::string text = readText(path);
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(path, text.data(), text.size(), false, true));
    Ogre::MaterialManager::getSingleton().parseScript(stream, "General");
}

// The flat colour a generated material draws; black for a missing one.
inline Ogre::ColourValue drawnColour(const std::string& material)
{
    Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(material, "General");
    if (!found)
        return Ogre::ColourValue::Black;
    return found->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getColourBlendMode().colourArg1;
}

// The folder of generated pictures (terrainsamples') that the button
// materials draw, for the window's materials to find, and the engine's PNG
// reader from the plug-in folder, which a test window does not load itself.
inline void addSamplePictures(const std::string& folder, const std::string& pluginFolder)
{
    if (!Ogre::Codec::isCodecRegistered("png"))
        Ogre::Root::getSingleton().loadPlugin(pluginFolder + "/Codec_STBI");
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    if (!groups.resourceLocationExists(folder, "General"))
        groups.addResourceLocation(folder, "FileSystem", "General");
}

// What a generated picture material draws at (u, v), 0..1 from the top left:
// its picture's texel as the sample tool wrote it, lightened or darkened as
// the material's look says; black when the material or the picture is missing.
inline Ogre::ColourValue drawnPicture(const std::string& material, float u, float v)
{
    Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(material, "General");
    if (!found)
        return Ogre::ColourValue::Black;
    const Ogre::TextureUnitState& unit = *found->getTechnique(0)->getPass(0)->getTextureUnitState(0);
    Ogre::Image image;
    try
    {
        image.load(unit.getTextureName(),
                   Ogre::ResourceGroupManager::getSingleton().findGroupContainingResource(unit.getTextureName()));
    }
    catch (const Ogre::Exception&)
    {
        return Ogre::ColourValue::Black;
    }
    Ogre::ColourValue texel = image.getColourAt(std::size_t(u * float(image.getWidth() - 1)),
                                                std::size_t(v * float(image.getHeight() - 1)), 0);
    const Ogre::LayerBlendModeEx& blend = unit.getColourBlendMode();
    if (blend.operation == Ogre::LBX_ADD)
        texel += blend.colourArg2;
    else if (blend.operation == Ogre::LBX_MODULATE && blend.source2 == Ogre::LBS_MANUAL)
        texel = texel * blend.colourArg2;
    texel.saturate();
    texel.a = 1.0f;
    return texel;
}
