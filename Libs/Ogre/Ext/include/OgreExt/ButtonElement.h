#pragma once

#include "OgreExt/ButtonState.h"
#include "OgreExt/WideText.h"

#include <OgreColourValue.h>
#include <OgreOverlayContainer.h>

namespace OgreExt
{
class GuiElement;
class InputEvent;
class TextAreaGuiElement;

// What "Button" and "BorderButton" share: the four state materials (and a
// disabled one), the press logic, a centred caption and the action on a click.
//
// Look by press state and hover: hilite-down, down, hilite-up, up; a missing
// state material falls back to the up material.  Disabled: the disabled
// material, else the up material tinted grey.  A click (press and release over
// the button, any mouse button) sends an ActionEvent (id 1001, command = the
// element's name, modifiers = the mouse button of the click, 0x10 or 0x20) to
// the action listeners after the release; a disabled button sends none.
class ButtonElement
{
public:
    ButtonElement() = default;
    ButtonElement(const ButtonElement&) = delete;
    ButtonElement& operator=(const ButtonElement&) = delete;
    virtual ~ButtonElement();

    void setUpMaterialName(const Ogre::String& name);
    void setDownMaterialName(const Ogre::String& name);
    void setHiliteUpMaterialName(const Ogre::String& name);
    void setHiliteDownMaterialName(const Ogre::String& name);
    void setDisabledMaterialName(const Ogre::String& name);
    const Ogre::String& getUpMaterialName() const { return mUp; }
    const Ogre::String& getDownMaterialName() const { return mDown; }
    const Ogre::String& getHiliteUpMaterialName() const { return mHiliteUp; }
    const Ogre::String& getHiliteDownMaterialName() const { return mHiliteDown; }
    const Ogre::String& getDisabledMaterialName() const { return mDisabled; }

    // Shows the pressed or released look; ignored while disabled.
    void setPressState(bool pressed);
    bool getPressState() const { return mState.getPressState(); }
    // 1 (default): pressed while the mouse holds it; 0: only setPressState.
    void setChangeMode(int mode) { mState.setChangeMode(mode); }
    int getChangeMode() const { return mState.getChangeMode(); }
    const ButtonState& getButtonState() const { return mState; }

    void setButtonCaption(const StringW& caption);
    StringW getButtonCaption() const;
    void setCaptionFont(const Ogre::String& font);
    Ogre::String getCaptionFont() const;
    void setCaptionCharHeight(Ogre::Real height);
    Ogre::Real getCaptionCharHeight() const;
    void setCaptionColour(const Ogre::ColourValue& colour);
    Ogre::ColourValue getCaptionColour() const;
    // Null until a caption parameter was set.
    TextAreaGuiElement* getCaptionArea() const { return mCaption; }

    // The material for the current look (empty: keep the element's own).
    Ogre::String currentMaterialName() const;

    // Registers the button parameters in a dictionary.
    static void addButtonParameters(Ogre::ParamDictionary* dictionary);

protected:
    virtual Ogre::OverlayContainer* buttonContainer() = 0;
    virtual GuiElement* buttonGui() = 0;

    // For the owning class: state changes from mouse events, before the event
    // goes to the listeners; the action after.
    void buttonEventBefore(InputEvent* event);
    void buttonEventAfter(InputEvent* event);
    void buttonEnabledChanged(bool enabled);
    // Keeps the caption over the whole button; call from `_update`.
    void layoutCaption();
    void applyLook();
    // Detaches and deletes the caption; call from the owner's destructor.
    void releaseCaption();

private:
    TextAreaGuiElement* caption();

    ButtonState mState;
    Ogre::String mUp;
    Ogre::String mDown;
    Ogre::String mHiliteUp;
    Ogre::String mHiliteDown;
    Ogre::String mDisabled;
    Ogre::String mFailedMaterial;   // logged once
    TextAreaGuiElement* mCaption = nullptr;
};
}
