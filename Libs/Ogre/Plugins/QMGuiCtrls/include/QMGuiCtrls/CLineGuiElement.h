#pragma once

#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/PanelGuiElement.h>

#include <OgreRenderOperation.h>

namespace QM
{
// "Line": one straight segment from the element's top-left corner to its
// bottom-right corner, in the element's colour (a negative width or height
// turns the direction).  It uses the panel's parameters and is drawn with the
// element's material like a panel.  Main thread only.
class CLineGuiElement : public CContainerHelper<OgreExt::PanelGuiElement>
{
public:
    static constexpr char TypeName[] = "Line";

    explicit CLineGuiElement(const Ogre::String& name);
    ~CLineGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void initialise() override;
    // The two vertices, a line list in clip space.
    void getRenderOperation(Ogre::RenderOperation& op) override;
    // A horizontal line has no height, and still moves: the container
    // helper's shortcut for elements without height does not hold here.
    void _positionsOutOfDate() override { OgreExt::PanelGuiElement::_positionsOutOfDate(); }

protected:
    // Rewrites both vertices; the panel's own quad is never drawn.
    void updatePositionGeometry() override;

private:
    Ogre::RenderOperation mLineOp;
};
}
