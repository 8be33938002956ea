/*
 * Lets tests read back a flag's visibility, position, widths and captions as plain values.
 * RecordedFlagElements installs a factory in the manager; an element made by it is handed over to
 * the caller, while a bare pointer stays in a map under the element's name for lookup by base id.
 * The factory must be in place before a flag is made, or the lookup fails.
 */
#pragma once

// A flag's element that records what the flag does with it, texts measured
// at 6 pixels a character; and an information manager whose flags draw on
// such elements.

#include "SLBaseFlagElement.h"
#include "SLBaseInfoManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct RecordedFlagElement : SLBaseFlagElement
{
    static constexpr float GLYPH_WIDTH = 6.0f;
    static constexpr float HEIGHT = 40.0f;

    explicit RecordedFlagElement(std::string elementName) : name(std::move(elementName)) {}
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void setPosition(float x, float y) override
    {
        left = x;
        top = y;
        ++placements;
    }
    float getHeight() const override { return HEIGHT; }
    void setWidth(float value) override { width = value; }
    void setCaption(const std::string& child, const StringW& text) override { captions[child] = utf16ToUtf8(text); }
    // Counts the bytes of the UTF-8 caption, which equals its characters only for ASCII: "6-22"
    // gives 4 * 6 = 24. A child without a caption measures 0.
    float getTextWidth(const std::string& child) const override
    {
        const auto found = captions.find(child);
        return found != captions.end() ? GLYPH_WIDTH * float(found->second.size()) : 0.0f;
    }
    void setChildWidth(const std::string& child, float value) override { childWidths[child] = value; }
    std::string caption(const std::string& child) const
    {
        const auto found = captions.find(child);
        return found != captions.end() ? found->second : std::string();
    }

    std::string name;
    // Starts as true so that a test can tell a call to hide from no call at all.
    bool shown = true;
    float left = 0.0f;
    float top = 0.0f;
    int placements = 0;
    float width = 0.0f;
    std::map<std::string, std::string> captions;
    std::map<std::string, float> childWidths;
};

// The elements the manager's flags were given, by name, while they live.
struct RecordedFlagElements
{
    explicit RecordedFlagElements(SLBaseInfoManager& manager)
    {
        // The lambda keeps this, so the object must stay at its address for as long as the manager
        // may call the factory.
        manager.setElementFactory([this](const std::string& name) {
            auto element = std::make_unique<RecordedFlagElement>(name);
            made[name] = element.get();
            return element;
        });
    }
    RecordedFlagElement& of(std::int32_t baseId) const
    {
        // at throws for a base whose flag was not made through the factory, instead of adding a
        // null entry.
        return *made.at(SLBaseInfoManager::FLAG_PREFIX + std::to_string(baseId));
    }
    std::map<std::string, RecordedFlagElement*> made;
};
