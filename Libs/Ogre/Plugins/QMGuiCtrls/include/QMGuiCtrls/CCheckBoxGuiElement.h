#pragma once

#include "QMGuiCtrls/CPictTextGuiElement.h"

#include <OgreExt/MouseListener.h>

namespace QM
{
// "CheckBox": a picture with text and a two-valued state shown by the picture's
// material.  Every click toggles the state and tells the action listeners with
// the command "check" (group boxes and tree nodes listen to make radio groups
// and expand controls).  Its parts get no events of their own: the check box
// takes every click on them.  Main thread only.
class CCheckBoxGuiElement : public CPictTextGuiElement, public OgreExt::MouseListener
{
public:
    static constexpr char CheckboxTypeName[] = "CheckBox";
    static constexpr int ACTION_PERFORMED = 1001;

    explicit CCheckBoxGuiElement(const Ogre::String& name);
    ~CCheckBoxGuiElement() override;

    const Ogre::String& getTypeName() const override;

    bool getState() const { return mState; }
    // Sends "check" when `notify` is set, also when the state does not change.
    void setState(bool state, bool notify);

    Ogre::String getOnStateMaterialName() const { return mOnMaterial; }
    Ogre::String getOffStateMaterialName() const { return mOffMaterial; }
    void setOnStateMaterialName(const Ogre::String& name);
    void setOffStateMaterialName(const Ogre::String& name);

    // The element's highlighting, with the picture then switched to the lit
    // variant of the state material.  Only this overload re-applies it.
    using OgreExt::GuiElement::setLighting;
    virtual void setLighting(bool on, int period);

    void mouseClicked(OgreExt::MouseEvent* event) override;

protected:
    void addBaseParameters() override;
    void checkStateMaterial();

private:
    bool mState = false;
    Ogre::String mOnMaterial;
    Ogre::String mOffMaterial;

    static CCmdString<CCheckBoxGuiElement> msCmdOnMaterialName;
    static CCmdString<CCheckBoxGuiElement> msCmdOffMaterialName;
};
}
