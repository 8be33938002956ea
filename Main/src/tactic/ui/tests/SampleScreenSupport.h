#pragma once

// The battle screen's sample script and materials for the tests that draw
// interface elements in a real window.

#include <OgreDataStream.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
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
