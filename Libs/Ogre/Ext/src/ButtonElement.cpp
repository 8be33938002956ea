/*
 * Gives an overlay element the looks, caption and click action of a button. Mouse events and
 * setters change either the ButtonState or a stored material name, and applyLook() then turns the
 * current look into one material on the container from buttonContainer(). The caption is a child
 * text area, made when a setter first needs it and fitted to the button by layoutCaption(). The
 * command classes offer the same setters and getters as string properties, so the value a getter
 * gives for "no caption" is one its setter ignores.
 */
#include "OgreExt/ButtonElement.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/TextAreaGuiElement.h"
#include "OgreExt/LayerLog.h"
#include "MaterialVariants.h"

#include <OgreFont.h>
#include <OgreFontManager.h>
#include <OgreMaterialManager.h>
#include <OgreStringConverter.h>

namespace OgreExt
{
namespace
{
// Passed to MaterialVariants::setBlend when a disabled button has no disabled material of its own.
const Ogre::ColourValue DISABLED_GREY(0.5f, 0.5f, 0.5f);
constexpr float DISABLED_BLEND = 0.6f;

// Ogre passes a command the StringInterface part of the element as a void pointer. It has to be
// cast back to exactly that type first, since a direct static cast to ButtonElement could give a
// wrong address; the dynamic cast then finds the button in the object, or gives null if there is
// none.
ButtonElement* buttonOf(void* target)
{
    return dynamic_cast<ButtonElement*>(static_cast<Ogre::StringInterface*>(target));
}

const ButtonElement* buttonOf(const void* target)
{
    return dynamic_cast<const ButtonElement*>(static_cast<const Ogre::StringInterface*>(target));
}

// One command class per string property, chosen by the two member pointers.
template <void (ButtonElement::*Set)(const Ogre::String&), const Ogre::String& (ButtonElement::*Get)() const>
class CmdMaterial : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        // A target that is not a button reads as an empty string, and doSet leaves it alone.
        const ButtonElement* button = buttonOf(target);
        return button ? (button->*Get)() : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (ButtonElement* button = buttonOf(target))
            (button->*Set)(value);
    }
};

class CmdCaptionFont : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const ButtonElement* button = buttonOf(target);
        return button ? button->getCaptionFont() : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (ButtonElement* button = buttonOf(target))
            button->setCaptionFont(value);
    }
};

class CmdCaptionCharHeight : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const ButtonElement* button = buttonOf(target);
        return button ? Ogre::StringConverter::toString(button->getCaptionCharHeight()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        // Text that is not a number parses as 0, which setCaptionCharHeight ignores while there is
        // no caption.
        if (ButtonElement* button = buttonOf(target))
            button->setCaptionCharHeight(Ogre::StringConverter::parseReal(value));
    }
};

class CmdCaptionColour : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const ButtonElement* button = buttonOf(target);
        return button ? Ogre::StringConverter::toString(button->getCaptionColour()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        // Three numbers are enough: "1 0.5 0" gives an opaque colour, and a fourth number sets the
        // alpha.
        if (ButtonElement* button = buttonOf(target))
            button->setCaptionColour(Ogre::StringConverter::parseColourValue(value));
    }
};

class CmdChangeMode : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const ButtonElement* button = buttonOf(target);
        return button ? Ogre::StringConverter::toString(button->getChangeMode()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (ButtonElement* button = buttonOf(target))
            button->setChangeMode(Ogre::StringConverter::parseInt(value));
    }
};

// The commands hold no state, so one object of each serves all buttons. The parameter dictionary
// keeps bare pointers to them, so they must live as long as it does.
CmdMaterial<&ButtonElement::setUpMaterialName, &ButtonElement::getUpMaterialName> msCmdUp;
CmdMaterial<&ButtonElement::setDownMaterialName, &ButtonElement::getDownMaterialName> msCmdDown;
CmdMaterial<&ButtonElement::setHiliteUpMaterialName, &ButtonElement::getHiliteUpMaterialName> msCmdHiliteUp;
CmdMaterial<&ButtonElement::setHiliteDownMaterialName, &ButtonElement::getHiliteDownMaterialName> msCmdHiliteDown;
CmdMaterial<&ButtonElement::setDisabledMaterialName, &ButtonElement::getDisabledMaterialName> msCmdDisabled;
CmdCaptionFont msCmdCaptionFont;
CmdCaptionCharHeight msCmdCaptionCharHeight;
CmdCaptionColour msCmdCaptionColour;
CmdChangeMode msCmdChangeMode;
}

// The caption is not deleted here: releaseCaption() does that and needs buttonContainer(), so it
// must be called earlier.
ButtonElement::~ButtonElement() = default;

// Ogre copies an element's properties by walking this dictionary and handing each doGet result to
// doSet of the copy. A new property therefore needs a getter whose text its setter can take back
// unchanged.
void ButtonElement::addButtonParameters(Ogre::ParamDictionary* dict)
{
    using Ogre::ParameterDef;
    dict->addParameter(ParameterDef("button_up_material", "Material when released.", Ogre::PT_STRING), &msCmdUp);
    dict->addParameter(ParameterDef("button_down_material", "Material when pressed.", Ogre::PT_STRING), &msCmdDown);
    dict->addParameter(ParameterDef("button_hilite_up_material", "Released, under the mouse.", Ogre::PT_STRING),
                       &msCmdHiliteUp);
    dict->addParameter(ParameterDef("button_hilite_down_material", "Pressed, under the mouse.", Ogre::PT_STRING),
                       &msCmdHiliteDown);
    dict->addParameter(ParameterDef("button_disabled_material", "Material when disabled.", Ogre::PT_STRING),
                       &msCmdDisabled);
    dict->addParameter(ParameterDef("caption_font", "Font of the caption.", Ogre::PT_STRING), &msCmdCaptionFont);
    dict->addParameter(ParameterDef("caption_char_height", "Character height of the caption.", Ogre::PT_REAL),
                       &msCmdCaptionCharHeight);
    dict->addParameter(ParameterDef("caption_colour", "Colour of the caption.", Ogre::PT_COLOURVALUE),
                       &msCmdCaptionColour);
    dict->addParameter(ParameterDef("change_mode", "1: pressed while held; 0: only by the program.", Ogre::PT_INT),
                       &msCmdChangeMode);
}

// The up material also stands in for looks without a material, so a change here can show in any
// state.
void ButtonElement::setUpMaterialName(const Ogre::String& name)
{
    mUp = name;
    applyLook();
}

void ButtonElement::setDownMaterialName(const Ogre::String& name)
{
    mDown = name;
    applyLook();
}

void ButtonElement::setHiliteUpMaterialName(const Ogre::String& name)
{
    mHiliteUp = name;
    applyLook();
}

void ButtonElement::setHiliteDownMaterialName(const Ogre::String& name)
{
    mHiliteDown = name;
    applyLook();
}

void ButtonElement::setDisabledMaterialName(const Ogre::String& name)
{
    mDisabled = name;
    applyLook();
}

// A disabled button refuses the change, and its look then needs no update.
void ButtonElement::setPressState(bool pressed)
{
    if (mState.setPressState(pressed))
        applyLook();
}

// Picks the material for the current look, falling back step by step. With up "A", down "B" and
// the rest empty, HiliteUp gives "A" and HiliteDown gives "B"; with down empty too, HiliteDown
// gives "A".
Ogre::String ButtonElement::currentMaterialName() const
{
    auto orUp = [this](const Ogre::String& name) { return name.empty() ? mUp : name; };
    switch (mState.getLook())
    {
    case ButtonState::Look::Down:
        return orUp(mDown);
    case ButtonState::Look::HiliteUp:
        return orUp(mHiliteUp);
    case ButtonState::Look::HiliteDown:
        return orUp(mHiliteDown.empty() ? mDown : mHiliteDown);
    case ButtonState::Look::Disabled:
        // The button's own disabled material wins. If the up material is empty as well, the result
        // is an empty name, which applyLook() ignores.
        if (!mDisabled.empty() || mUp.empty())
            return orUp(mDisabled);
        {
            // With only an up material, the disabled look is a greyed copy of it; if no copy can
            // be had, the plain up material stays.
            Ogre::MaterialPtr up = Ogre::MaterialManager::getSingleton().getByName(mUp);
            Ogre::MaterialPtr grey = MaterialVariants::blendCopy(up, "/Disabled");
            if (!grey)
                return mUp;
            MaterialVariants::setBlend(grey, DISABLED_GREY, DISABLED_BLEND);
            return grey->getName();
        }
    case ButtonState::Look::Up:
    default:
        return mUp;
    }
}

// Can be called after any change, as it does nothing when the right material is already set.
void ButtonElement::applyLook()
{
    const Ogre::String name = currentMaterialName();
    Ogre::OverlayContainer* owner = buttonContainer();
    if (name.empty() || owner->getMaterialName() == name)
        return;
    // An unknown material leaves the previous one showing.
    if (!Ogre::MaterialManager::getSingleton().resourceExists(name))
    {
        // Mouse events come here often, so the name last warned about is kept and the same failure
        // is logged once.
        if (mFailedMaterial != name)
            LayerLog::warning("ButtonElement::applyLook",
                              "material '" + name + "' of button '" + owner->getName() + "' not found");
        mFailedMaterial = name;
        return;
    }
    owner->setMaterialName(name);
}

// Makes the caption on first use. Callers that only pass on a default value must test mCaption
// first, or they would create one needlessly.
TextAreaGuiElement* ButtonElement::caption()
{
    if (mCaption != nullptr)
        return mCaption;
    Ogre::OverlayContainer* owner = buttonContainer();
    // Owned by the button and unknown to the overlay manager, so that copying
    // the button as a template does not copy it.
    mCaption = OGRE_NEW TextAreaGuiElement(owner->getName() + "/Caption");
    mCaption->setCloneable(false);
    mCaption->setEventTransparent(true);
    mCaption->setMetricsMode(owner->getMetricsMode());
    mCaption->setAlignment(2);
    mCaption->setVAlignment(TextAreaGuiElement::VA_CENTRE);
    owner->addChild(mCaption);
    // Works only because mCaption is already set: layoutCaption() returns at once without it.
    layoutCaption();
    return mCaption;
}

// Makes the caption cover the whole button, so a button of 200 by 40 pixels gets a caption of 200
// by 40 at its top left corner. Values are set only where they differ, which spares needless
// geometry updates.
void ButtonElement::layoutCaption()
{
    if (mCaption == nullptr)
        return;
    Ogre::OverlayContainer* owner = buttonContainer();
    // The metrics mode comes first because sizes are read in each element's own units: a relative
    // width of 0.25 can't be compared with 200 pixels.
    if (mCaption->getMetricsMode() != owner->getMetricsMode())
        mCaption->setMetricsMode(owner->getMetricsMode());
    if (mCaption->getLeft() != 0 || mCaption->getTop() != 0)
        mCaption->setPosition(0, 0);
    if (mCaption->getWidth() != owner->getWidth() || mCaption->getHeight() != owner->getHeight())
        mCaption->setDimensions(owner->getWidth(), owner->getHeight());
}

// Detaches and deletes the caption; a second call does nothing.
void ButtonElement::releaseCaption()
{
    if (mCaption == nullptr)
        return;
    Ogre::OverlayContainer* owner = buttonContainer();
    // The container must drop its pointer before the caption is deleted. Ogre throws when asked to
    // remove a child it does not have, hence the test of the parent.
    if (mCaption->getParent() == owner)
        owner->removeChild(mCaption->getName());
    OGRE_DELETE mCaption;
    // Lets a later caption() make a new one.
    mCaption = nullptr;
}

// Copying a template without a caption passes empty values: they must not
// create a caption.
void ButtonElement::setButtonCaption(const StringW& text)
{
    if (mCaption == nullptr && text.empty())
        return;
    // Empty text does reach an existing caption, and so clears it.
    caption()->setCaptionW(text);
}

StringW ButtonElement::getButtonCaption() const
{
    return mCaption ? mCaption->getCaptionW() : StringW();
}

void ButtonElement::setCaptionFont(const Ogre::String& font)
{
    // An empty name means "no font given" and keeps the present one, even if there is a caption.
    if (font.empty())
        return;
    // Asked first: the engine forgets the old font before it finds the new one missing.
    if (!Ogre::FontManager::getSingleton().getByName(font))
    {
        LayerLog::warning("ButtonElement::setCaptionFont", "font '" + font + "' not found");
        return;
    }
    caption()->setFontName(font);
}

Ogre::String ButtonElement::getCaptionFont() const
{
    return mCaption && mCaption->getFont() ? mCaption->getFont()->getName() : Ogre::String();
}

void ButtonElement::setCaptionCharHeight(Ogre::Real height)
{
    // 0 is what getCaptionCharHeight() gives without a caption, so copying it creates none.
    if (mCaption == nullptr && height <= 0)
        return;
    TextAreaGuiElement* area = caption();
    // The height is taken in the caption's metrics mode, so an older caption must first follow any
    // change of the button's mode.
    layoutCaption();
    area->setCharHeight(height);
}

Ogre::Real ButtonElement::getCaptionCharHeight() const
{
    return mCaption ? mCaption->getCharHeight() : 0;
}

void ButtonElement::setCaptionColour(const Ogre::ColourValue& colour)
{
    // White is what getCaptionColour() gives without a caption. An existing caption can still be
    // set to white.
    if (mCaption == nullptr && colour == Ogre::ColourValue::White)
        return;
    caption()->setColour(colour);
}

Ogre::ColourValue ButtonElement::getCaptionColour() const
{
    return mCaption ? mCaption->getColour() : Ogre::ColourValue::White;
}

// Disabling also drops hover and hold, so a button enabled again under the mouse is not
// highlighted until the next enter or press.
void ButtonElement::buttonEnabledChanged(bool enabled)
{
    mState.setEnabled(enabled);
    applyLook();
}

// Feeds mouse events to the state and then updates the look.
void ButtonElement::buttonEventBefore(InputEvent* event)
{
    if (event == nullptr)
        return;
    switch (event->getID())
    {
    case MouseEvent::MOUSE_ENTERED:
        mState.mouseEntered();
        break;
    case MouseEvent::MOUSE_EXITED:
        mState.mouseExited();
        break;
    case MouseEvent::MOUSE_PRESSED:
        // A press proves that the mouse is over the button. Without this, a button enabled under a
        // resting mouse would be held but not hovered, and would not look pressed.
        mState.mouseEntered();
        mState.mousePressed();
        break;
    case MouseEvent::MOUSE_RELEASED:
        mState.mouseReleased();
        break;
    default:
        // Other events can't change the look.
        return;
    }
    applyLook();
}

// Turns a click on an enabled button into an action event, which carries the button's name and the
// time and mouse button of the click.
void ButtonElement::buttonEventAfter(InputEvent* event)
{
    if (event == nullptr || event->getID() != MouseEvent::MOUSE_CLICKED || !mState.isEnabled())
        return;
    GuiElement* self = buttonGui();
    const int button = static_cast<MouseEvent*>(event)->getButtonID();
    // The event lives on the stack, so its address is valid only during processActionEvent().
    ActionEvent action(self, ActionEvent::ACTION_PERFORMED, buttonContainer()->getName(), event->getWhen(), button);
    self->processActionEvent(&action);
}
}
