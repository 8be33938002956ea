// What the map's input states ask of the module: keys, the modal panels, the
// line under the map, overlays and message boxes.

#include "StrategLevelModule.h"

#include "MessageBox.h"
#include "OverlayAccess.h"
#include "SLMainScreen.h"

#include "OgreExt/InputReader.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

bool StrategLevelModule::isKeyDown(int keyCode) const
{
    return mInputReader != nullptr && mInputReader->isKeyDown(keyCode);
}

bool StrategLevelModule::isModalOverlayShown() const
{
    return isModalOverlayCurrent();
}

void StrategLevelModule::setMiscInfoText(const StringW& text, const Ogre::ColourValue& colour)
{
    const char* const name = "SL/Main/MiscInfo";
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
