#pragma once

#include "QMGuiCtrls/CCmdReal.h"
#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/PanelGuiElement.h>

namespace QM
{
// "PictText": a panel with a picture part and a text part made from the
// templates its parameters name.  Mode 0 puts the picture at the left and the
// text to its right, mode 1 places the picture freely under a text covering
// the whole control, any other mode puts the picture at the right edge under
// the whole-width text.  Listeners registered on the control are handed on to
// its parts, so a click on either reaches them.  The check box builds on it and
// list boxes use it as a row.  Main thread only.
class CPictTextGuiElement : public CContainerHelper<OgreExt::PanelGuiElement>
{
public:
    static constexpr char TypeName[] = "PictText";
    // A picture coordinate that is not set; the layout derives it.
    static constexpr Ogre::Real NOT_SET = -4096;

    explicit CPictTextGuiElement(const Ogre::String& name);

    const Ogre::String& getTypeName() const override;

    // "<template>[ <caption>]": rebuilds the text part from the template and
    // gives it the caption.  An empty template is refused with a warning and
    // the old part stays; a template the manager cannot make leaves no text
    // part (logged).
    void setTextElementTemplate(const Ogre::String& value);
    Ogre::String getTextElementTemplate() const;
    // An empty name is ignored.  The text part is moved above the new picture.
    void setPictureElementTemplate(const Ogre::String& value);
    Ogre::String getPictureElementTemplate() const { return mPictTemplate; }

    void setPictureMode(Ogre::Real mode);
    void setPictureLeft(Ogre::Real left);
    void setPictureTop(Ogre::Real top);
    void setPictureWidth(Ogre::Real width);
    void setPictureHeight(Ogre::Real height);
    Ogre::Real getPictureMode() const { return mPictMode; }
    Ogre::Real getPictureLeft() const { return mPictLeft; }
    Ogre::Real getPictureTop() const { return mPictTop; }
    Ogre::Real getPictureWidth() const { return mPictWidth; }
    Ogre::Real getPictureHeight() const { return mPictHeight; }

    // Without a picture part: nothing, and an empty name.
    void setPictureMaterialName(const Ogre::String& name);
    Ogre::String getPictureMaterialName() const;

    Ogre::OverlayElement* getTextElement() const { return mText; }
    Ogre::OverlayElement* getPictureElement() const { return mPicture; }

    // The caption lives in the text part; without one it is dropped.
    void setCaption(const Ogre::DisplayString& caption) override;
    // One buffer shared by every picture-with-text control, refreshed from this
    // control's text part on each call: copy it before asking another control.
    const Ogre::DisplayString& getCaption() const override;
    void setColour(const Ogre::ColourValue& colour) override;
    const Ogre::ColourValue& getColour() const override;

    void addActionListener(OgreExt::ActionListener* listener) override;
    void removeActionListener(OgreExt::ActionListener* listener) override;
    void addMouseListener(OgreExt::MouseListener* listener) override;
    void removeMouseListener(OgreExt::MouseListener* listener) override;

    void uninitialise() override;

protected:
    // Adds this class's parameters (the base panel's are already there).
    void addBaseParameters() override;
    void layout() override;

private:
    void takeListenersOff(Ogre::OverlayElement* part);
    void putListenersOn(Ogre::OverlayElement* part);

    Ogre::String mTextTemplate;
    Ogre::OverlayElement* mText = nullptr;
    Ogre::String mPictTemplate;
    Ogre::OverlayElement* mPicture = nullptr;
    Ogre::Real mPictMode = 0;
    Ogre::Real mPictLeft = NOT_SET;
    Ogre::Real mPictTop = NOT_SET;
    Ogre::Real mPictWidth = NOT_SET;
    Ogre::Real mPictHeight = NOT_SET;

    static CCmdString<CPictTextGuiElement> msCmdTextElementTemplate;
    static CCmdString<CPictTextGuiElement> msCmdPictElementTemplate;
    static CCmdReal<CPictTextGuiElement> msCmdPictElementMode;
    static CCmdReal<CPictTextGuiElement> msCmdPictElementLeft;
    static CCmdReal<CPictTextGuiElement> msCmdPictElementTop;
    static CCmdReal<CPictTextGuiElement> msCmdPictElementWidth;
    static CCmdReal<CPictTextGuiElement> msCmdPictElementHeight;
};
}
