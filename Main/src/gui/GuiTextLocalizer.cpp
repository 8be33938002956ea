/*
 * Swaps captions and tooltips that are keys of a string table for the table's text. The walk goes
 * from the overlay manager to each overlay, to its elements and down through containers, and each
 * text passes through one lookup that leaves non-keys alone. Code with no localiser at hand uses
 * the file-wide pointer, which does not own its object.
 */
#include "GuiTextLocalizer.h"

#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <vector>

namespace
{
GuiTextLocalizer* gLocalizer = nullptr;
}

GuiTextLocalizer::GuiTextLocalizer(const std::string& path, bool merge)
{
    if (!path.empty())
        mTable.readFile(path, merge);
}

StringW GuiTextLocalizer::getText(const std::string& key) const
{
    const StringW& text = mTable.get(key);
    return text.empty() ? utf8ToUtf16(key) : text;
}

// An entry with empty text still counts as a key: getText then gives the key back, so the caption
// keeps its wording. `translated` is written only on success.
bool GuiTextLocalizer::translate(const StringW& text, StringW& translated) const
{
    if (text.empty())
        return false;
    const std::string key = utf16ToUtf8(text);
    if (!mTable.has(key))
        return false;
    translated = getText(key);
    return true;
}

void GuiTextLocalizer::localizeElement(Ogre::OverlayElement* element)
{
    if (!element)
        return;
    StringW translated;
    if (auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(element))
    {
        // The captions are edited in a copy and handed back together, in the same order and
        // number.
        std::vector<StringW> captions;
        list->getAllCaptions(&captions);
        for (StringW& caption : captions)
            if (translate(caption, translated))
                caption = translated;
        list->setAllCaptions(captions);
    }
    // A null here skips only the caption and tooltip; the children below are still visited.
    OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element);
    if (gui)
    {
        if (translate(gui->getCaptionW(), translated))
            gui->setCaptionW(translated);
        if (translate(gui->getToolTip(), translated))
            gui->setToolTip(translated);
    }
    if (element->isContainer())
        for (Ogre::OverlayElement* child :
             OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(element)))
            localizeElement(child);
}

void GuiTextLocalizer::localizeOverlay(Ogre::Overlay* overlay)
{
    if (!overlay)
        return;
    for (Ogre::OverlayContainer* element : overlay->get2DElements())
        localizeElement(element);
}

void GuiTextLocalizer::localizeAllOverlays()
{
    Ogre::OverlayManager* manager = Ogre::OverlayManager::getSingletonPtr();
    if (!manager)
        return;
    auto overlays = manager->getOverlayIterator();
    while (overlays.hasMoreElements())
        localizeOverlay(overlays.getNext());
}

void setGuiTextLocalizer(GuiTextLocalizer* localizer)
{
    gLocalizer = localizer;
}

GuiTextLocalizer* getGuiTextLocalizer()
{
    return gLocalizer;
}

StringW getGuiText(const std::string& key)
{
    return gLocalizer ? gLocalizer->getText(key) : utf8ToUtf16(key);
}
