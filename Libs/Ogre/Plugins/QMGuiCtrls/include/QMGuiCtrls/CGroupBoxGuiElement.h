#pragma once

#include <OgreExt/ActionListener.h>
#include <OgreExt/PanelGuiElement.h>

namespace QM
{
// "GroupBox": a transparent panel that makes its check-box children a radio
// group, exactly one of them on.  It listens to the "check" of every check box
// added to it; other children are left alone.  Main thread only: one flag for
// all group boxes marks the checks the group box sends itself.
class CGroupBoxGuiElement : public OgreExt::PanelGuiElement, public OgreExt::ActionListener
{
public:
    static constexpr char TypeName[] = "GroupBox";

    explicit CGroupBoxGuiElement(const Ogre::String& name);
    ~CGroupBoxGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void addChild(Ogre::OverlayElement* child) override;

    void actionPerformed(OgreExt::ActionEvent* event) override;

protected:
    virtual bool isValidElement(Ogre::OverlayElement* element) const;
};
}
