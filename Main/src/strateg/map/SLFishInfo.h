#pragma once

#include "SLFishPanel.h"

// The info panel over a marker of the local player's formation: bars of
// health, ammunition and fuel, the numbers of ships and aircraft, stars for
// the hierarchy level and the commander's portrait.  Its contents change only
// when it is refreshed; its place follows the marker on the screen.
class SLFishInfo : public SLFishPanel
{
public:
    static constexpr const char* PREFIX = "FishFlag_";
    static constexpr const char* TEMPLATE = "SL/Templates/FishInfo";
    // A full bar is this tall, standing on this line of the panel.
    static constexpr float BAR_HEIGHT = 19.0f;
    static constexpr float BAR_FOOT = 29.0f;

    // Hidden, with the children's tooltips set.
    explicit SLFishInfo(std::int32_t markerId);

    void refresh() override;

protected:
    bool isKindSwitchedOn() const override;
    // On a base.
    bool standsAside(const SLFormation& formation) const override;

private:
    void setTooltips();
    void setBar(const char* path, float value);
    void setCounts(const SLFormation& formation);
    void setLevel(std::int32_t level);
    void setCommander(SLFormation& formation);
};
