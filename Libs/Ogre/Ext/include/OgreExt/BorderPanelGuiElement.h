#pragma once

#include "OgreExt/OrderedContainer.h"

#include <OgreBorderPanelOverlayElement.h>

namespace OgreExt
{
// The layer's "BorderPanel".  The border can be switched off: it is then not
// drawn, the centre covers the whole panel and the border sizes read 0; the
// sizes come back when it is switched on again.
class BorderPanelGuiElement : public OrderedContainer<Ogre::BorderPanelOverlayElement>
{
public:
    static const Ogre::String TYPE_NAME;

    // "border_enable" ("true"/"false").  Not registered by this class: a control
    // that wants the parameter registers this command in its own dictionary.
    class CmdEnableBorder : public Ogre::ParamCommand
    {
    public:
        Ogre::String doGet(const void* target) const override;
        void doSet(void* target, const Ogre::String& value) override;
    };
    static CmdEnableBorder msCmdEnableBorder;

    explicit BorderPanelGuiElement(const Ogre::String& name);

    const Ogre::MaterialPtr& getMaterial() const override;

    void setEnableBorder(bool on);
    bool isBorderEnabled() const { return mBorderEnabled; }

    Ogre::Real getLeftBorderSize() const;
    Ogre::Real getRightBorderSize() const;
    Ogre::Real getTopBorderSize() const;
    Ogre::Real getBottomBorderSize() const;

    void _updateRenderQueue(Ogre::RenderQueue* queue) override;

protected:
    BorderPanelGuiElement(const Ogre::String& name, const char* dictionaryName);
    void addBorderPanelParameters();
    void updatePositionGeometry() override;

private:
    bool mBorderEnabled = true;
};
}
