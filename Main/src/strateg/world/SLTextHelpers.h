#pragma once

#include "TextConvert.h"

#include <cstdint>
#include <string>

namespace OgreExt
{
class TextAreaGuiElement;
}

// Text measuring and number writing for the strategic windows.  Widths are
// the text areas' approximate text boxes, in the area's metrics (pixels for
// the pixel-metric templates the windows use).  Main thread only.

// The width of the area's own caption.
float getTextWidth(const OgreExt::TextAreaGuiElement* area);

// Appends the filler to the text while the text with one more filler still
// fits the width, measured in a text area made from the template.  A missing
// template is logged and leaves the text as it was.
void padTextToWidth(StringW& text, const StringW& filler, int width, const std::string& templateName);

// Caption := left, as many fillers as fit between left and right within the
// area's width (none when left and right alone are wider), right.
void setFilledCaption(OgreExt::TextAreaGuiElement* area, const StringW& left, const StringW& right,
                      const StringW& filler);

// setFilledCaption on a text area of the template and width; its caption.
// A missing template is logged and gives left + right.
StringW fillLineToWidth(const StringW& left, const StringW& right, const StringW& filler, int width,
                        const std::string& templateName);

// Every "/" becomes "_".
void slashToUnderscore(std::string& text);

// The value with `digits` digits after the point, cut, never rounded, after
// 1e-8 was added (which lifts a value lying a hair below a decimal step to
// it).  12 with 0 digits gives "12.".
std::string formatNumber(float value, std::uint8_t digits);
StringW formatNumberW(float value, std::uint8_t digits);
