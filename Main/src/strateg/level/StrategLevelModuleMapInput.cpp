// What the map's input states ask of the module: keys, the modal panels, the
// line under the map, overlays and message boxes.

#include "StrategLevelModule.h"

#include "MessageBox.h"
#include "MsgBox.h"
#include "OverlayAccess.h"
#include "SLMainScreen.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/InputReader.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <algorithm>

bool StrategLevelModule::isKeyDown(int keyCode) const
{
    // Without an input reader every key counts as up.
    return mInputReader != nullptr && mInputReader->isKeyDown(keyCode);
}

bool StrategLevelModule::isModalOverlayShown() const
{
    return isModalOverlayCurrent();
}

void StrategLevelModule::setMiscInfoText(const StringW& text, const Ogre::ColourValue& colour)
{
    const char* const name = "SL/Main/MiscInfo";
    // Ogre throws when asked for an element it doesn't know, so the lookup below runs only after
    // the caption could be set on that name.
    if (!setElementCaption(name, text))
        return;
    Ogre::OverlayElement* element = Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    element->setColour(colour);
}

void StrategLevelModule::hideOverlay(const std::string& name)
{
    hideOverlayByName(name);
}

void StrategLevelModule::showMessageBox(const StringW& text)
{
    ::showMessageBox(text, 0, "MsgBox/OK");
}

// Names no button, where showMessageBox names MsgBox/OK, and passes on the picture, colour and
// centring that the plain box leaves at their defaults.
void StrategLevelModule::showPictureMessageBox(const StringW& text, const std::string& picture,
                                               const Ogre::ColourValue& colour, bool centred)
{
    ::showMessageBox(text, 0, "", "", "", centred, picture, colour);
}

bool StrategLevelModule::isMessageBoxOpen() const
{
    return msgBoxShown();
}

void StrategLevelModule::appendToMessageBox(const StringW& text)
{
    MsgBox::addTextToTextArea(text, 2);
}

void StrategLevelModule::setElementLighting(const std::string& element, bool on, std::int32_t milliseconds)
{
    // An element that is missing or no GuiElement is skipped. A negative time is raised to 0
    // before the cast, since -1 as an unsigned long would become a huge duration.
    if (OgreExt::GuiElement* found = OgreExt::GuiElement::from(findOverlayElement(element)))
        found->setLighting(on, static_cast<unsigned long>(std::max(milliseconds, 0)));
}
