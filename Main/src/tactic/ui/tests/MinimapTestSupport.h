#pragma once

#include "PanelTestSupport.h"
#include "TLMinimapUnitLayer.h"

#include <string>

// Ships and aircraft of the panel's fixture, with the minimap's colours in
// the configuration and every test a new run of the game (the colours are
// read once per run).
class MinimapUnitsFixture : public PanelUnitsFixture
{
protected:
    MinimapUnitsFixture()
    {
        TLMinimapUnitLayer::forgetColours();
        setColour("groundColour", "10 200 30");
        setColour("selectedColour", "1 2 3");
        for (int player = 0; player < TLMinimapUnitLayer::PLAYER_COLOURS; ++player)
            setColour("Player" + std::to_string(player) + ".colour", std::to_string(player * 20) + " 7 9");
    }
    ~MinimapUnitsFixture() override { TLMinimapUnitLayer::forgetColours(); }

    // The configured colour of `player`, packed.
    static std::uint32_t playerColour(int player) { return 0xFF000709u | std::uint32_t(player * 20) << 16; }
    static constexpr std::uint32_t GROUND = 0xFF0AC81E;
    static constexpr std::uint32_t SELECTED = 0xFF010203;

    // The text at "TLevel.PlayerColours." + `path` (dotted).
    void setColour(const std::string& path, const std::string& text)
    {
        ObjectAttributeRef node = getChildObject(getChildObject(panelHost.config, "TLevel", true), "PlayerColours", true);
        std::string rest = path;
        for (std::size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.'))
        {
            node = getChildObject(node, rest.substr(0, dot), true);
            rest = rest.substr(dot + 1);
        }
        getChildOrCreate(node, rest, ATTR_STRING)->fromString(text);
    }
    void removeColour(const std::string& key)
    {
        getChildObject(getChildObject(panelHost.config, "TLevel", true), "PlayerColours", true)->removeChild(key);
    }
};
