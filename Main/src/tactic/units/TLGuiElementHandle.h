#pragma once

#include "OgreExt/GuiElement.h"

#include <memory>

// A layer element that someone else may destroy (the overlays go with the
// engine, a test clears them): the holder keeps its life token and finds
// null once the element is gone.  Main thread only.
class TLGuiElementHandle
{
public:
    TLGuiElementHandle() = default;
    explicit TLGuiElementHandle(OgreExt::GuiElement* element)
        : mElement(element), mLife(element != nullptr ? element->getLifeToken() : std::weak_ptr<const void>())
    {
    }

    OgreExt::GuiElement* get() const { return mLife.expired() ? nullptr : mElement; }
    Ogre::OverlayElement* overlayElement() const
    {
        OgreExt::GuiElement* element = get();
        return element != nullptr ? element->getOverlayElement() : nullptr;
    }
    void reset() { *this = TLGuiElementHandle(); }

private:
    OgreExt::GuiElement* mElement = nullptr;
    std::weak_ptr<const void> mLife;
};
