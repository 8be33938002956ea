#pragma once

#include "TextConvert.h"

#include <string>

// What a base's flag draws on: a panel with the text children of the
// flag's name, its numbers of ships and of aircraft (SLBaseFlag's paths).  The flag decides the texts, widths
// and place; the screen's overlay implements it (SLBaseFlagOverlay).
class SLBaseFlagElement
{
public:
    virtual ~SLBaseFlagElement() = default;

    virtual void show() = 0;
    virtual void hide() = 0;
    // Pixels from the screen's top-left corner to the panel's.
    virtual void setPosition(float x, float y) = 0;
    virtual float getHeight() const = 0;
    virtual void setWidth(float width) = 0;
    // `child` is one of the paths above; a missing child does nothing.
    virtual void setCaption(const std::string& child, const StringW& text) = 0;
    // The width the child's caption takes in its font; 0 for a missing child.
    virtual float getTextWidth(const std::string& child) const = 0;
    virtual void setChildWidth(const std::string& child, float width) = 0;
};
