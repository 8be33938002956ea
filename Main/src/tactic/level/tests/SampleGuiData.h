#pragma once

// Loads the sample data set's screen scripts into a test window's engine, as
// the game's resource loading would: the font, the materials, then the given
// overlay scripts of data/arch0000/gui/.

#include "GuiTestWindow.h"

#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <OgreFontManager.h>
#include <OgreMaterialManager.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace samplegui
{
inline std::string readFile(const std::string& name)
{
    std::ifstream in(QM_DATA_DIR "/arch0000/gui/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Ogre::DataStreamPtr stream(const std::string& name, std::string& text)
{
    return Ogre::DataStreamPtr(new Ogre::MemoryDataStream(name, text.data(), text.size(), false, true));
}

inline void load(GuiTestWindow& window, std::initializer_list<const char*> overlays)
{
    QM::QuillmarGuiPlugin().initialise();
    // Stages the font file the sample font names.
    window.loadFont();
    std::string font = readFile("Sample.fontdef");
    Ogre::DataStreamPtr fontScript = stream("Sample.fontdef", font);
    Ogre::FontManager::getSingleton().parseScript(fontScript, "General");
    for (const char* name : {"Sample.material", "Dialogs.material", "StrategLevel.material", "Minimap.material",
                             "UnitBar.material", "TacticLevelSights.material"})
    {
        std::string text = readFile(name);
        Ogre::DataStreamPtr script = stream(name, text);
        Ogre::MaterialManager::getSingleton().parseScript(script, "General");
    }
    for (const char* name : overlays)
        GuiTestWindow::parse(readFile(name), name);
}
}
