#pragma once

#include "TextConvert.h"

#include <string>

namespace OgreExt
{
class GuiElement;
}

// What the battle screen's elements ask of the engine's overlays, of the
// keyboard when a click comes and of the level's texts.  Main thread only.
namespace TLUIAccess
{
// Either key of a pair is held (the input reader's codes), as the level
// tells; never without a level.
bool isShiftDown();
bool isControlDown();

// The engine's element manager works only while the overlay system exists.
bool guiExists();
// Null when the overlays do not hold the element, or do not exist.
OgreExt::GuiElement* findElement(const std::string& name);
// Shows or hides the element; nothing for null.
void setShown(OgreExt::GuiElement* element, bool shown);

// The tactical level's text of the key; the key itself without a level.
StringW text(const std::string& key);
}
