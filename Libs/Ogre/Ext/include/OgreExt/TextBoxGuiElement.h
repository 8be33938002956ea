#pragma once

#include "OgreExt/PanelGuiElement.h"
#include "OgreExt/TextEditLine.h"

namespace OgreExt
{
class TextAreaGuiElement;

// The layer's "TextBox": a one-line edit field over a panel, with a caret that
// blinks while the box has the key focus.  Typed characters (key-clicked events
// carrying one) go in at the caret up to the symbol limit; Backspace, Delete,
// Left, Right, Home and End edit on key-pressed events; all these consume the
// event.  Enter sends an ActionEvent (id 1001, command = the element's name)
// and leaves the key event unconsumed, so global key listeners still see it;
// Escape, Tab and other keys are not touched.  With "click_focus" off a click
// does not give the box the focus (a box fed by another listener would
// otherwise get every key twice).  The text scrolls sideways to keep the caret
// in view.
class TextBoxGuiElement : public PanelGuiElement
{
public:
    static const Ogre::String TYPE_NAME;

    explicit TextBoxGuiElement(const Ogre::String& name);
    ~TextBoxGuiElement() override;

    const Ogre::String& getTypeName() const override { return TYPE_NAME; }

    void setCaption(const Ogre::DisplayString& caption) override;
    const Ogre::DisplayString& getCaption() const override;

    void setMaxSymbols(std::size_t limit);
    std::size_t getMaxSymbols() const { return mEdit.getMaxSymbols(); }
    // In UTF-16 units.
    std::size_t getCaretPos() const { return mEdit.getCaret(); }
    void setCaretPos(std::size_t position);

    void setCaretMaterialName(const Ogre::String& name);
    const Ogre::String& getCaretMaterialName() const { return mCaretMaterial; }
    void setClickFocus(bool on) { mClickFocus = on; }
    bool isClickFocus() const { return mClickFocus; }
    bool hasKeyFocus() const { return mFocus; }

    void setFontName(const Ogre::String& font);
    Ogre::String getFontName() const;
    void setCharHeight(Ogre::Real height);
    Ogre::Real getCharHeight() const;
    void setSpaceWidth(Ogre::Real width);
    Ogre::Real getSpaceWidth() const;
    void setTextColour(const Ogre::ColourValue& colour);
    Ogre::ColourValue getTextColour() const;

    // The part of the text shown, from the first visible unit.
    std::size_t getFirstVisible() const { return mFirstVisible; }
    TextAreaGuiElement* getTextArea() const { return mText; }

    bool isKeyEnabled() const override { return isEnabled() && mClickFocus; }
    void changeKeyFocus(bool lost) override;
    void processEvent(InputEvent* event) override;
    void _update() override;

private:
    void refresh();
    void layoutParts();
    Ogre::Real textWidth(std::size_t begin, std::size_t end) const;

    TextEditLine mEdit;
    TextAreaGuiElement* mText = nullptr;
    PanelGuiElement* mCaret = nullptr;
    Ogre::String mCaretMaterial;
    bool mClickFocus = true;
    bool mFocus = false;
    std::size_t mFirstVisible = 0;
    mutable Ogre::DisplayString mCaptionCopy;
};
}
