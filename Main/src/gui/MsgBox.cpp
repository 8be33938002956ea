/*
 * Prepares one of two existing box overlays for a message: the constructor picks the box by text
 * length, then sets its picture, text and captions and registers the buttons to show as close
 * buttons. Showing and closing are left to ModalOverlay, which reaches the overlay through
 * getOverlay. The overlay elements are shared by successive boxes, so each new box must set again
 * whatever an earlier one changed. The name of the box last made is kept for currentMsgBoxName.
 */
#include "MsgBox.h"

#include "GuiTextLocalizer.h"
#include "Log.h"
#include "OverlayAccess.h"

#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>

#include <set>

namespace
{
// Changed by each MsgBox constructor and not reset on closing, so it may name a box that is no
// longer up.
std::string gCurrentBoxName = "MsgBox";

// The text area that shows the text: the element itself or the first one
// inside it.
OgreExt::TextAreaGuiElement* innerTextArea(Ogre::OverlayElement* element)
{
    if (!element)
        return nullptr;
    if (auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(element))
        return area;
    if (!element->isContainer())
        return nullptr;
    // Searches depth first: a text area nested in the first child is found before one that is
    // itself the second child.
    for (Ogre::OverlayElement* child :
         OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(element)))
        if (OgreExt::TextAreaGuiElement* area = innerTextArea(child))
            return area;
    return nullptr;
}

void setCaptionW(Ogre::OverlayElement* element, const StringW& text)
{
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element))
        gui->setCaptionW(text);
}

StringW captionW(Ogre::OverlayElement* element)
{
    OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element);
    return gui ? gui->getCaptionW() : StringW();
}

// A picture the data has no material for (a task names its box's picture
// after itself) shows as the universal one rather than as an empty box.
std::string pictureMaterial(const std::string& pictureName)
{
    const std::string universal = "GUI/MessagePictures/Universal";
    if (pictureName.empty())
        return universal;
    const std::string named = "GUI/MessagePictures/" + pictureName;
    if (Ogre::MaterialManager::getSingleton().resourceExists(named))
        return named;
    logInfo("MsgBox::MsgBox", "no picture '" + pictureName + "', the universal one stands in");
    return universal;
}
}

const std::string& currentMsgBoxName()
{
    return gCurrentBoxName;
}

// A text of 749 units still goes into "MsgBox", one of 750 into "MsgBoxBig". The name chosen here
// is the prefix of the element names used below and of the close commands, such as
// "MsgBoxBig/Yes".
MsgBox::MsgBox(const StringW& text, int type, const std::string& yesKey, const std::string& noKey, bool centred,
               const std::string& pictureName, const Ogre::ColourValue& colour)
    : ModalOverlay(true), mBoxName(text.size() >= BIG_TEXT_LENGTH ? "MsgBoxBig" : "MsgBox"), mType(type)
{
    gCurrentBoxName = mBoxName;

    const std::string material = pictureMaterial(pictureName);
    // Both boxes get the picture, whichever is used; a box the data leaves out is skipped.
    for (const char* picture : {"MsgBoxBig/Picture", "MsgBox/Picture"})
        if (Ogre::OverlayElement* element = findOverlayElement(picture))
        {
            try
            {
                element->setMaterialName(material);
            }
            catch (const Ogre::Exception&)
            {
                logWarning("MsgBox::MsgBox", "no picture material '" + material + "'");
            }
        }

    Ogre::OverlayElement* multiString = findOverlayElement(mBoxName + "/MultiString");
    if (OgreExt::TextAreaGuiElement* area = innerTextArea(multiString))
    {
        area->setColour(colour);
        area->setAlignment(centred ? 2 : 0);
        area->setVAlignment(centred ? OgreExt::TextAreaGuiElement::VA_CENTRE : OgreExt::TextAreaGuiElement::VA_TOP);
    }
    // The text is set on the outer element, while colour and alignment above go to the text area
    // found inside it.
    if (multiString)
        setCaptionW(multiString, text);
    else
        logWarning("MsgBox::MsgBox", "element '" + mBoxName + "/MultiString' does not exist");

    // Full names of the buttons this type needs. It stays empty for a type other than the two
    // below, and the loop at the end then hides every button it meets.
    std::set<std::string> listed;
    auto list = [&](const char* suffix, const std::string& key, const char* defaultKey) {
        const std::string name = mBoxName + suffix;
        listed.insert(name);
        setCaptionW(findOverlayElement(name), getGuiText(key.empty() ? defaultKey : key));
    };
    if (type == TYPE_OK)
        list("/OK", yesKey, "OK");
    else if (type == TYPE_YES_NO)
    {
        list("/Yes", yesKey, "S_Yes");
        list("/No", noKey, "S_No");
    }

    Ogre::OverlayElement* backPanel = findOverlayElement(mBoxName + "/BackPanel");
    // Without the panel no button becomes a close button, though text and captions are already
    // set.
    if (!backPanel || !backPanel->isContainer())
        return;
    for (Ogre::OverlayElement* child :
         OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(backPanel)))
    {
        if (child->getTypeName() != "Button" && child->getTypeName() != "BorderButton")
            continue;
        // Hiding matters as much as showing: after a Yes/No box, an OK box would otherwise still
        // have the other two buttons on it.
        if (listed.count(child->getName()) != 0)
        {
            child->show();
            addCloseButton(child->getName());
        }
        else
            child->hide();
    }
}

Ogre::Overlay* MsgBox::getOverlay()
{
    return findOverlay(mBoxName);
}

// Being static, it knows no particular box and so extends both. A caption "A" with 2 line breaks
// and the text "B" becomes "A", an empty line, "B"; a negative count adds no break.
void MsgBox::addTextToTextArea(const StringW& text, int lineBreaks)
{
    try
    {
        for (const char* name : {"MsgBox/MultiString", "MsgBoxBig/MultiString"})
            if (Ogre::OverlayElement* element = findOverlayElement(name))
                setCaptionW(element, captionW(element) + StringW(std::size_t(std::max(lineBreaks, 0)), u'\n') + text);
    }
    catch (const Ogre::Exception&)
    {
        logError("MsgBox::addTextToTextArea", "addTextToTextArea");
    }
}
