#pragma once

#include "OgreExt/OrderedContainer.h"

#include <OgrePanelOverlayElement.h>

namespace OgreExt
{
// The layer's "Panel": the engine panel with ordered children, highlighting and
// the layer's parameters.
class PanelGuiElement : public OrderedContainer<Ogre::PanelOverlayElement>
{
public:
    static const Ogre::String TYPE_NAME;

    explicit PanelGuiElement(const Ogre::String& name);

    const Ogre::MaterialPtr& getMaterial() const override;

    // When on, the first texture layer repeats at its own pixel size instead of
    // stretching over the panel (recomputed when the panel's size changes).
    void setNeedTiling(bool on);
    bool isNeedTiling() const { return mNeedTiling; }

    // When on, the panel grows or shrinks to enclose its visible children.
    void setAutoSize(bool on);
    bool isAutoSize() const { return mAutoSize; }

    void _update() override;

protected:
    // Used by subclasses that register their own dictionary.
    PanelGuiElement(const Ogre::String& name, const char* dictionaryName);
    void addPanelParameters();

private:
    void applyTiling();
    void applyAutoSize();

    bool mNeedTiling = false;
    bool mAutoSize = false;
    Ogre::Real mTiledForWidth = -1;
    Ogre::Real mTiledForHeight = -1;
};
}
