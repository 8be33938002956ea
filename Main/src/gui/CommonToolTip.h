#pragma once

#include "TextConvert.h"

#include <OgreExt/ToolTipListener.h>

#include <string>

namespace OgreExt
{
class GuiElement;
class TextAreaGuiElement;
}

// One tooltip panel that many elements share: an element whose tooltip source
// is this object gets its tooltip text drawn in the panel
// "TL/CommonToolTip/Panel" of the overlay "TL/CommonToolTip", which grows
// downwards to fit the text.  The tactical level makes one for its interface.
// Main thread only.
class CommonToolTip : public OgreExt::ToolTipListener
{
public:
    static constexpr float LAYOUT_WIDTH = 512.0f;
    static constexpr float PANEL_WIDTH = 510.0f;
    static constexpr float TEXT_LEFT = 2.0f;

    // Missing elements are logged; such a tooltip shows nothing.
    explicit CommonToolTip(const std::string& panelMaterial);

    // Lays the text out in the panel.
    void setText(const StringW& text);
    // The panel with the hovered element's tooltip; null without the panel.
    OgreExt::GuiElement* getToolTipElement(OgreExt::GuiElement* source) override;

private:
    std::string mMaterialName;
    OgreExt::GuiElement* mPanel = nullptr;
    OgreExt::TextAreaGuiElement* mText = nullptr;
};
