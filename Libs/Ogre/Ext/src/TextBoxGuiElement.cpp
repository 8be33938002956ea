/*
 * Implements a one-line text input box as a panel with two child parts, a text area and a caret
 * panel. Script parameters arrive through small command objects that find the box and pass the
 * value on. The text and the caret index live in mEdit; typed characters and key presses change
 * them there, and refresh() then scrolls, cuts out the visible piece and places the caret. A new
 * path that changes the text, the caret index or a character width has to end in refresh(), or the
 * parts show stale content. Blinking is separate and is worked out in _update().
 */
#include "OgreExt/TextBoxGuiElement.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/Clock.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/TextAreaGuiElement.h"
#include "OgreExt/LayerLog.h"

#include <algorithm>

#include <OgreFont.h>
#include <OgreFontManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>
#include <OgreStringConverter.h>

namespace OgreExt
{
namespace
{
constexpr unsigned long CARET_BLINK_MS = 500;
constexpr Ogre::Real CARET_WIDTH_PX = 2;

// Ogre hands a command its target as a void pointer made from a StringInterface pointer, so the
// cast back must go through that same type before going down to the box. The dynamic step gives
// null for a target of another class; the commands below then read as an empty string and ignore a
// write.
TextBoxGuiElement* boxOf(void* target)
{
    return dynamic_cast<TextBoxGuiElement*>(static_cast<Ogre::StringInterface*>(target));
}

const TextBoxGuiElement* boxOf(const void* target)
{
    return dynamic_cast<const TextBoxGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
}

class CmdMaxSymbols : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return boxOf(t) ? Ogre::StringConverter::toString(boxOf(t)->getMaxSymbols()) : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        // Text that is not a number parses to 0, and zero or less means no limit: "12" gives 12,
        // "-5" gives 0. The sign is tested before the cast, because -5 as a size_t would become a
        // huge limit.
        const int limit = Ogre::StringConverter::parseInt(v);
        if (boxOf(t))
            boxOf(t)->setMaxSymbols(limit > 0 ? std::size_t(limit) : 0);
    }
};

class CmdCaretMaterial : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override { return boxOf(t) ? boxOf(t)->getCaretMaterialName() : ""; }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (boxOf(t))
            boxOf(t)->setCaretMaterialName(v);
    }
};

class CmdClickFocus : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return boxOf(t) ? Ogre::StringConverter::toString(boxOf(t)->isClickFocus()) : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (boxOf(t))
            boxOf(t)->setClickFocus(Ogre::StringConverter::parseBool(v));
    }
};

class CmdFontName : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override { return boxOf(t) ? boxOf(t)->getFontName() : ""; }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (boxOf(t))
            boxOf(t)->setFontName(v);
    }
};

class CmdCharHeight : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return boxOf(t) ? Ogre::StringConverter::toString(boxOf(t)->getCharHeight()) : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        // The number counts in the metrics mode the box has at this moment, so a script has to set
        // the mode before the height.
        if (boxOf(t))
            boxOf(t)->setCharHeight(Ogre::StringConverter::parseReal(v));
    }
};

class CmdColour : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return boxOf(t) ? Ogre::StringConverter::toString(boxOf(t)->getTextColour()) : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (boxOf(t))
            boxOf(t)->setTextColour(Ogre::StringConverter::parseColourValue(v));
    }
};

class CmdSpaceWidth : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return boxOf(t) ? Ogre::StringConverter::toString(boxOf(t)->getSpaceWidth()) : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (boxOf(t))
            boxOf(t)->setSpaceWidth(Ogre::StringConverter::parseReal(v));
    }
};

// The text's gradient, kept by the box's text area.
template <void (Ogre::TextAreaOverlayElement::*Set)(const Ogre::ColourValue&),
          const Ogre::ColourValue& (Ogre::TextAreaOverlayElement::*Get)() const>
class CmdGradient : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return boxOf(t) ? Ogre::StringConverter::toString((boxOf(t)->getTextArea()->*Get)()) : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        // Goes straight to the text area without refresh(): a colour changes no width, so neither
        // the scroll position nor the caret moves.
        if (TextBoxGuiElement* box = boxOf(t))
            (box->getTextArea()->*Set)(Ogre::StringConverter::parseColourValue(v));
    }
};

// The parameter dictionary stores only pointers to these objects, so they sit at namespace scope
// instead of in a box. They hold no state, which lets one instance serve every box.
CmdMaxSymbols msCmdMaxSymbols;
CmdSpaceWidth msCmdSpaceWidth;
CmdGradient<&Ogre::TextAreaOverlayElement::setColourTop, &Ogre::TextAreaOverlayElement::getColourTop> msCmdColourTop;
CmdGradient<&Ogre::TextAreaOverlayElement::setColourBottom, &Ogre::TextAreaOverlayElement::getColourBottom>
    msCmdColourBottom;
CmdCaretMaterial msCmdCaretMaterial;
CmdClickFocus msCmdClickFocus;
CmdFontName msCmdFontName;
CmdCharHeight msCmdCharHeight;
CmdColour msCmdColour;
}

const Ogre::String TextBoxGuiElement::TYPE_NAME = "TextBox";

TextBoxGuiElement::TextBoxGuiElement(const Ogre::String& name) : PanelGuiElement(name, "TextBoxGuiElement")
{
    Ogre::ParamDictionary* dict = getParamDictionary();
    // Ogre shares one dictionary among the objects of a class, so only the first box adds the
    // parameters and later ones find them there.
    if (!hasParameter(dict, "max_symbols"))
    {
        using Ogre::ParameterDef;
        dict->addParameter(ParameterDef("max_symbols", "Most UTF-16 units accepted (0: any).", Ogre::PT_INT),
                           &msCmdMaxSymbols);
        dict->addParameter(ParameterDef("caret_material", "Material of the caret.", Ogre::PT_STRING),
                           &msCmdCaretMaterial);
        dict->addParameter(ParameterDef("click_focus", "true: a click gives the box the key focus.", Ogre::PT_BOOL),
                           &msCmdClickFocus);
        dict->addParameter(ParameterDef("font_name", "Font of the text.", Ogre::PT_STRING), &msCmdFontName);
        dict->addParameter(ParameterDef("char_height", "Character height of the text.", Ogre::PT_REAL),
                           &msCmdCharHeight);
        dict->addParameter(ParameterDef("space_width", "Width of a blank.", Ogre::PT_REAL), &msCmdSpaceWidth);
        dict->addParameter(ParameterDef("colour", "Colour of the text.", Ogre::PT_COLOURVALUE), &msCmdColour);
        dict->addParameter(ParameterDef("colour_top", "Colour at the top of the text.", Ogre::PT_COLOURVALUE),
                           &msCmdColourTop);
        dict->addParameter(
            ParameterDef("colour_bottom", "Colour at the bottom of the text.", Ogre::PT_COLOURVALUE),
            &msCmdColourBottom);
    }
    // Parts owned by the box and unknown to the overlay manager, so that
    // copying the box as a template does not copy them.
    mText = OGRE_NEW TextAreaGuiElement(name + "/Text");
    mText->setCloneable(false);
    mText->setEventTransparent(true);
    addChild(mText);
    mCaret = OGRE_NEW PanelGuiElement(name + "/Caret");
    mCaret->setCloneable(false);
    mCaret->setEventTransparent(true);
    mCaret->hide();
    addChild(mCaret);
}

TextBoxGuiElement::~TextBoxGuiElement()
{
    for (Ogre::OverlayElement* part : {static_cast<Ogre::OverlayElement*>(mText), static_cast<Ogre::OverlayElement*>(mCaret)})
    {
        // Detached before deletion, since the container would otherwise keep a dangling pointer
        // for its own destructor to meet. The parent test skips a part that was already taken out,
        // for which removeChild() would fail.
        if (part->getParent() == this)
            removeChild(part->getName());
        OGRE_DELETE part;
    }
}

void TextBoxGuiElement::setCaption(const Ogre::DisplayString& caption)
{
    // The edit line cuts the caption to the symbol limit and puts the caret behind the last unit,
    // so a long caption shows its tail.
    mEdit.setText(WideText::fromDisplay(caption));
    refresh();
}

const Ogre::DisplayString& TextBoxGuiElement::getCaption() const
{
    // Built from the edit line and not from the text area, which holds only the visible piece. The
    // returned reference points at this member, so the next call overwrites what an earlier caller
    // still refers to.
    mCaptionCopy = WideText::toDisplay(mEdit.getText());
    return mCaptionCopy;
}

void TextBoxGuiElement::setMaxSymbols(std::size_t limit)
{
    mEdit.setMaxSymbols(limit);
    refresh();
}

void TextBoxGuiElement::setCaretPos(std::size_t position)
{
    mEdit.setCaret(position);
    refresh();
}

void TextBoxGuiElement::setCaretMaterialName(const Ogre::String& name)
{
    // Stored before the check, so the name is kept even if the material is missing. An empty or
    // unknown name leaves the caret panel with the material it had.
    mCaretMaterial = name;
    if (name.empty())
        return;
    if (!Ogre::MaterialManager::getSingleton().resourceExists(name))
    {
        LayerLog::warning("TextBoxGuiElement::setCaretMaterialName", "material '" + name + "' not found");
        return;
    }
    mCaret->setMaterialName(name);
}

void TextBoxGuiElement::setFontName(const Ogre::String& font)
{
    if (font.empty())
        return;
    // Asked first: the engine forgets the old font before it finds the new one missing.
    if (!Ogre::FontManager::getSingleton().getByName(font))
    {
        LayerLog::warning("TextBoxGuiElement::setFontName", "font '" + font + "' not found");
        return;
    }
    mText->setFontName(font);
    refresh();
}

Ogre::String TextBoxGuiElement::getFontName() const
{
    return mText->getFont() ? mText->getFont()->getName() : Ogre::String();
}

void TextBoxGuiElement::setCharHeight(Ogre::Real height)
{
    // Runs first because the text area reads the height in its own metrics mode, which
    // layoutParts() copies from the box. With the old mode still set, a relative 0.05 could be
    // taken as pixels.
    layoutParts();
    mText->setCharHeight(height);
    refresh();
}

Ogre::Real TextBoxGuiElement::getCharHeight() const
{
    return mText->getCharHeight();
}

void TextBoxGuiElement::setSpaceWidth(Ogre::Real width)
{
    mText->setSpaceWidth(width);
    refresh();
}

Ogre::Real TextBoxGuiElement::getSpaceWidth() const
{
    return mText->getSpaceWidth();
}

void TextBoxGuiElement::setTextColour(const Ogre::ColourValue& colour)
{
    mText->setColour(colour);
}

Ogre::ColourValue TextBoxGuiElement::getTextColour() const
{
    return mText->getColour();
}

void TextBoxGuiElement::changeKeyFocus(bool lost)
{
    mFocus = !lost;
    // Losing the focus hides the caret at once; gaining it shows nothing until _update() finds the
    // blink in its visible half.
    if (!mFocus)
        mCaret->hide();
}

void TextBoxGuiElement::processEvent(InputEvent* event)
{
    if (event == nullptr)
        return;
    const int id = event->getID();
    if (id != KeyEvent::KEY_PRESSED && id != KeyEvent::KEY_CLICKED && id != KeyEvent::KEY_RELEASED)
    {
        PanelGuiElement::processEvent(event);
        return;
    }
    // A disabled box drops key events here, without passing them to the panel.
    if (!isEnabled() || event->isConsumed())
        return;
    auto* key = static_cast<KeyEvent*>(event);
    if (id == KeyEvent::KEY_CLICKED)
    {
        // Typed characters come as clicks and editing keys as presses. Control characters such as
        // Backspace (0x08) or Return (0x0D) are below 0x20 and are left to the press branch, so
        // they do not act twice.
        if (key->getKeyChar() >= 0x20 && mEdit.insert(key->getKeyChar()))
            refresh();
        // Consumed even if insert() refused the character, for example because the box is full, so
        // that it does not go on to act elsewhere.
        if (key->getKeyChar() >= 0x20)
            event->consume();
        return;
    }
    if (id != KeyEvent::KEY_PRESSED)
        return;
    switch (mEdit.keyPressed(key->getKey()))
    {
    case TextEditLine::KeyResult::Edited:
        event->consume();
        refresh();
        break;
    case TextEditLine::KeyResult::Confirmed:
    {
        // Lives on the stack, so a listener must not keep a pointer to it after the call.
        ActionEvent action(this, ActionEvent::ACTION_PERFORMED, getName(), event->getWhen(), 0);
        processActionEvent(&action);
        break;
    }
    case TextEditLine::KeyResult::Ignored:
        break;
    }
}

Ogre::Real TextBoxGuiElement::textWidth(std::size_t begin, std::size_t end) const
{
    // Without a font each range measures 0, so refresh() takes the whole text as fitting and does
    // not scroll. The range is half open, and an empty one also gives 0.
    if (!mText->getFont() || end <= begin)
        return 0;
    Ogre::Real width = 0;
    Ogre::Real height = 0;
    mText->getApproxTextBox(mEdit.getText().substr(begin, end - begin), width, height);
    return width;
}

void TextBoxGuiElement::layoutParts()
{
    // The mode comes before the position and size because those numbers are read in it.
    if (mText->getMetricsMode() != getMetricsMode())
        mText->setMetricsMode(getMetricsMode());
    mText->setPosition(0, 0);
    mText->setDimensions(getWidth(), getHeight());
    mText->setVAlignment(TextAreaGuiElement::VA_CENTRE);
    // The caret stays in pixels whatever the box uses, so its width is the same on every screen;
    // refresh() converts its position to match.
    if (mCaret->getMetricsMode() != Ogre::GMM_PIXELS)
        mCaret->setMetricsMode(Ogre::GMM_PIXELS);
}

// Keeps mFirstVisible <= caret <= end <= text size, which keeps the substr() range valid. Example
// with 15 characters of width 10 and room 100: with the caret at 15 the first visible index climbs
// to 5 and units 5 to 14 show. After Home it drops to 0 and end shrinks from 15 to 10.
void TextBoxGuiElement::refresh()
{
    layoutParts();
    const StringW& text = mEdit.getText();
    const std::size_t caret = mEdit.getCaret();
    const Ogre::Real room = getWidth();
    if (mFirstVisible > caret)
        mFirstVisible = caret;
    // Scrolls only as far as the caret needs, and ends at the latest when both indices meet, where
    // the width is 0.
    while (mFirstVisible < caret && textWidth(mFirstVisible, caret) > room)
        ++mFirstVisible;
    std::size_t end = text.size();
    while (end > caret && textWidth(mFirstVisible, end) > room)
        --end;
    mText->setCaptionW(text.substr(mFirstVisible, end - mFirstVisible));

    Ogre::Real caretX = textWidth(mFirstVisible, caret);
    Ogre::Real charHeight = mText->getCharHeight();
    if (getMetricsMode() != Ogre::GMM_PIXELS)
    {
        // A relative width is a fraction of the viewport: 0.25 of 800 pixels puts the caret at
        // 200. The lower bound of 1 covers a viewport that has no size yet.
        caretX *= Ogre::Real(std::max(1, int(Ogre::OverlayManager::getSingleton().getViewportWidth())));
        charHeight = mText->pixelCharHeight();
    }
    const Ogre::Real boxHeightPx = getMetricsMode() == Ogre::GMM_PIXELS
        ? getHeight()
        : getHeight() * Ogre::Real(std::max(1, int(Ogre::OverlayManager::getSingleton().getViewportHeight())));
    // Centred like the text area's own alignment: a box 30 high with characters 20 high puts the
    // caret at 5.
    mCaret->setPosition(caretX, (boxHeightPx - charHeight) * 0.5f);
    mCaret->setDimensions(CARET_WIDTH_PX, charHeight);
}

void TextBoxGuiElement::_update()
{
    bool caretOn = mFocus && isEnabled();
    // The phase comes from the clock and not from a stored start time: ticks 0 to 499 show the
    // caret, 500 to 999 hide it, and so on.
    if (caretOn)
        caretOn = (Clock::getTickCount() / CARET_BLINK_MS) % 2 == 0;
    if (caretOn != mCaret->isVisible())
        caretOn ? mCaret->show() : mCaret->hide();
    PanelGuiElement::_update();
}
}
