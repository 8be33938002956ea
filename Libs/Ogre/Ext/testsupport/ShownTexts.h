#pragma once

// The texts a player sees: the captions of the shown elements of the shown
// overlays, each with the name of its element, for tests that look for what
// must never reach the screen (a text id the string tables did not resolve).

#include <OgreExt/GuiElement.h>
#include <OgreExt/WideText.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <string>
#include <vector>

namespace shown_texts
{
inline void collect(Ogre::OverlayElement& element, std::vector<std::string>& texts)
{
    if (!element.isVisible())
        return;
    const Ogre::String caption = element.getCaption();
    if (!caption.empty())
        texts.push_back(element.getName() + ": " + caption);
    // The game's own elements keep wide captions the engine's may not hold;
    // their low bytes do here, as a text id is plain ASCII.
    if (const OgreExt::GuiElement* gui = OgreExt::GuiElement::from(&element))
    {
        const OgreExt::StringW wide = gui->getCaptionW();
        const std::string narrow(wide.begin(), wide.end());
        if (!wide.empty() && narrow != caption)
            texts.push_back(element.getName() + ": " + narrow);
    }
    if (element.isContainer())
        for (const auto& child : static_cast<Ogre::OverlayContainer&>(element).getChildren())
            collect(*child.second, texts);
}

// Every caption on the screen now.
inline std::vector<std::string> onScreen()
{
    std::vector<std::string> texts;
    auto overlays = Ogre::OverlayManager::getSingleton().getOverlayIterator();
    while (overlays.hasMoreElements())
    {
        const Ogre::Overlay& overlay = *overlays.getNext();
        if (!overlay.isVisible())
            continue;
        for (Ogre::OverlayContainer* element : overlay.get2DElements())
            collect(*element, texts);
    }
    return texts;
}

// The shown captions that hold `fragment`.
inline std::vector<std::string> holding(const std::string& fragment)
{
    std::vector<std::string> found;
    for (const std::string& text : onScreen())
        if (text.find(fragment) != std::string::npos)
            found.push_back(text);
    return found;
}
}
