#pragma once

#include "TLUIElement.h"

#include <array>
#include <string>

namespace Ogre
{
class OverlayElement;
}

class TLUnitManager;

// One of the minimap's two display buttons: a pair of overlay elements in
// their normal look and a pair in their pressed ("Dn") look, the pressed
// pair shown while the unit manager's display it stands for is on, by a
// script's switch or by the held key.  Main thread only.
class TLUIMinimapButton : public TLUIElement
{
public:
    // The normal pair, then the pressed pair.
    using ElementNames = std::array<const char*, 4>;

    TLUIMinimapButton(const std::string& name, const ElementNames& elements);

    // Finds the four overlay elements; one that the overlay data lack is
    // logged and left alone afterwards.
    void init(const AttributeRef& config) override;
    void update() override;
    bool isShown() const override { return true; }

protected:
    // The display is on.
    virtual bool isDisplayOn(const TLUnitManager& units) const = 0;

private:
    ElementNames mNames;
    std::array<Ogre::OverlayElement*, 4> mElements{};
};
