#pragma once

namespace OgreExt
{
class GuiElement;

// Lets an element supply a whole element as its tooltip instead of a text.  The
// tooltip control asks the source when the mouse rests on the element and tells
// it when the element it got was hidden again.
class ToolTipListener
{
public:
    virtual ~ToolTipListener() = default;
    // `source` is the element under the mouse; null means "show no tooltip".
    virtual GuiElement* getToolTipElement(GuiElement* source) = 0;
    virtual void toolTipHidden(GuiElement* /*source*/, GuiElement* /*shown*/) {}
};
}
