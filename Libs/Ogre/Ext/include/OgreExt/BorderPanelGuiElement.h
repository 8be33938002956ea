#pragma once

#include "OgreExt/OrderedContainer.h"

#include <OgreBorderPanelOverlayElement.h>

#include <memory>

namespace OgreExt
{
// The layer's "BorderPanel".  The border can be switched off: it is then not
// drawn, the centre covers the whole panel and the border sizes read 0; the
// sizes come back when it is switched on again.
//
// The left and right border columns (corners included) can each draw with a
// material of their own, its texture stretched over the column, in place of
// the border material: a bar with a start and an end cap.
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
    ~BorderPanelGuiElement() override;

    const Ogre::MaterialPtr& getMaterial() const override;

    void setEnableBorder(bool on);
    bool isBorderEnabled() const { return mBorderEnabled; }

    // Empty: the border material draws the column.  An unknown material is
    // logged and leaves the column as it was.
    void setBorderLeftMaterialName(const Ogre::String& name);
    const Ogre::String& getBorderLeftMaterialName() const;
    void setBorderRightMaterialName(const Ogre::String& name);
    const Ogre::String& getBorderRightMaterialName() const;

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
    class SideQuad;
    enum Side
    {
        SIDE_LEFT = 0,
        SIDE_RIGHT = 1
    };
    void setSideMaterialName(Side side, const Ogre::String& name);
    const Ogre::String& getSideMaterialName(Side side) const;
    void updateSideGeometry();

    bool mBorderEnabled = true;
    std::unique_ptr<SideQuad> mSides[2];
};
}
