#pragma once

#include "SLFishPanel.h"

#include <vector>

namespace Ogre
{
class OverlayElement;
}

// The icons panel over a marker of the local player's formation: one icon
// for each notable order in the formation's queue and for each of its
// problems (repairs, fuel, ammunition, mood).  Icons are reused; the list
// and the panel's width only grow.
class SLFishIcons : public SLFishPanel
{
public:
    static constexpr const char* PREFIX = "FishIcons_";
    static constexpr const char* TEMPLATE = "SL/Templates/FishIconsPanel";
    static constexpr const char* ICON_TEMPLATE = "SL/Templates/FishIconPanel";

    explicit SLFishIcons(std::int32_t markerId);

    // The rebuild: the icons of the formation's orders and problems now.
    void refresh() override;

    void clearIcons();
    void addIcon(const std::string& material, const std::string& textKey);
    std::size_t getIconCount() const { return mIconsInUse; }
    const std::vector<Ogre::OverlayElement*>& getIcons() const { return mIcons; }

protected:
    bool isKindSwitchedOn() const override;
    // Neither on a base nor in a battle.
    bool standsAside(const SLFormation& formation) const override;
    // Just above the info panel while info panels are shown, else in its
    // place.
    float extraLift() const override;

private:
    void addOrderIcons(const SLFormation& formation);
    void addProblemIcons(const SLFormation& formation);

    std::vector<Ogre::OverlayElement*> mIcons;
    std::size_t mIconsInUse = 0;
};
