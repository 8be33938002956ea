/*
 * Measures and pads text for the strategic windows and writes floats as cut decimals. Functions
 * that get only a template name build a temporary text area from it, measure with that and destroy
 * it on return; the others work on the caller's area. Padding counts how many fillers fit from
 * separately measured widths, without measuring the joined text again.
 */
#include "SLTextHelpers.h"

#include "Log.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreOverlayManager.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace
{
// Every measuring area uses this one name, so at most one may live at a time: constructing a
// second destroys the element the first still points to.
const char* const TEMP_AREA_NAME = "SL/TempTA";

// A text area made from a template for measuring, destroyed at the end of
// the scope.  Null (logged) when the template is missing.
class SLMeasuringArea
{
public:
    // Each failure is logged and leaves the pointer null instead of throwing, so callers must test
    // get() before measuring.
    SLMeasuringArea(const std::string& templateName, const char* function)
    {
        // Headless tools and tests run without an overlay system.
        if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        {
            logError(function, "no overlay system to measure '" + templateName + "'");
            return;
        }
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        if (!overlays.hasOverlayElement(templateName, true))
        {
            logError(function, "no text template '" + templateName + "'");
            return;
        }
        // A name left over by a failed measure would make the creation throw.
        if (overlays.hasOverlayElement(TEMP_AREA_NAME))
            OgreExt::GuiManager::getSingleton().destroyGuiElement(TEMP_AREA_NAME);
        try
        {
            mArea = dynamic_cast<OgreExt::TextAreaGuiElement*>(
                OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(templateName, "", TEMP_AREA_NAME)
                    ->getOverlayElement());
        }
        catch (const std::exception& e)
        {
            logError(function, "cannot make a text area of '" + templateName + "': " + e.what());
        }
        // With a null pointer the destructor destroys nothing, so an element that was created but
        // is no text area has to be removed here.
        if (mArea == nullptr && overlays.hasOverlayElement(TEMP_AREA_NAME))
        {
            logError(function, "the template '" + templateName + "' is no text area");
            OgreExt::GuiManager::getSingleton().destroyGuiElement(TEMP_AREA_NAME);
        }
    }
    ~SLMeasuringArea()
    {
        if (mArea != nullptr)
            OgreExt::GuiManager::getSingleton().destroyGuiElement(mArea);
    }
    // A copy would destroy the same element a second time.
    SLMeasuringArea(const SLMeasuringArea&) = delete;
    SLMeasuringArea& operator=(const SLMeasuringArea&) = delete;

    OgreExt::TextAreaGuiElement* get() const { return mArea; }

private:
    OgreExt::TextAreaGuiElement* mArea = nullptr;
};

// Measures the given text with the area's font settings and leaves the area's own caption alone;
// the height is not needed.
float measuredWidth(const OgreExt::TextAreaGuiElement* area, const StringW& text)
{
    Ogre::Real width = 0;
    Ogre::Real height = 0;
    area->getApproxTextBox(text, width, height);
    return width;
}
}

float getTextWidth(const OgreExt::TextAreaGuiElement* area)
{
    Ogre::Real width = 0;
    Ogre::Real height = 0;
    area->getApproxTextBox(width, height);
    return width;
}

void padTextToWidth(StringW& text, const StringW& filler, int width, const std::string& templateName)
{
    const SLMeasuringArea area(templateName, "padTextToWidth");
    if (area.get() == nullptr)
        return;
    float used = measuredWidth(area.get(), text);
    const float step = measuredWidth(area.get(), filler);
    // A filler without width would never fill anything.
    if (step <= 0)
        return;
    // With width 100, text 70 and filler 8 the width used grows to 78, 86 and 94, then stops
    // because 102 would not fit: three fillers. Text already too wide is left unchanged.
    while (float(width) >= used + step)
    {
        text += filler;
        used += step;
    }
}

void setFilledCaption(OgreExt::TextAreaGuiElement* area, const StringW& left, const StringW& right,
                      const StringW& filler)
{
    const float step = measuredWidth(area, filler);
    const float room = area->getWidth() - (measuredWidth(area, left) + measuredWidth(area, right));
    // An area 200 wide with 60 on the left and 45 on the right has room for 95; a filler of 10
    // gives 9.5, cut to 9. Negative room gives a count of zero or less, so the loop adds nothing.
    // The test on step also avoids a division by zero.
    const int count = step > 0 ? int(room / step) : 0;
    StringW caption = left;
    for (int i = 0; i < count; ++i)
        caption += filler;
    caption += right;
    area->setCaptionW(caption);
}

StringW fillLineToWidth(const StringW& left, const StringW& right, const StringW& filler, int width,
                        const std::string& templateName)
{
    const SLMeasuringArea area(templateName, "fillLineToWidth");
    if (area.get() == nullptr)
        return left + right;
    // The width must be set first, because setFilledCaption reads the room from the area itself.
    area.get()->setWidth(Ogre::Real(width));
    setFilledCaption(area.get(), left, right, filler);
    // The returned string is built before the measuring area is destroyed at the end of the scope.
    return area.get()->getCaptionW();
}

void slashToUnderscore(std::string& text)
{
    std::replace(text.begin(), text.end(), '/', '_');
}

std::string formatNumber(float value, std::uint8_t digits)
{
    // The exact decimal expansion of the double; the integer part of a float
    // has at most 39 digits.
    std::vector<char> buffer(128);
    // The sum is made in double, as a float would often lose so small an addend. 0.29f is really
    // about 0.2899999917; with 1e-8 added it becomes 0.2900000017, so two digits give "0.29" and
    // not "0.28". Sign, 39 digits, point, 50 decimals and the terminator take 92 characters of the
    // 128.
    std::snprintf(buffer.data(), buffer.size(), "%.50f", double(value) + 1e-8);
    const std::string full = buffer.data();
    const bool negative = !full.empty() && full[0] == '-';
    const std::size_t point = full.find('.');
    if (point == std::string::npos)
        return full;   // "inf" or "nan"
    const std::string integer = full.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
    const std::string fraction = full.substr(point + 1);
    std::string result = negative ? "-" : "";
    // Cutting the string avoids the rounding printf would do at a shorter precision: 2.789 with
    // two digits gives "2.78". Only 50 decimals exist, so a larger request gets those 50.
    result += integer + "." + fraction.substr(0, std::min<std::size_t>(digits, fraction.size()));
    return result;
}

StringW formatNumberW(float value, std::uint8_t digits)
{
    return utf8ToUtf16(formatNumber(value, digits));
}
