/*
 * Combines a text part and a picture part in one panel, each created from a template named by a
 * script parameter. Setting a template destroys the old part, creates the new one, gives it the
 * listeners registered on the panel and lays the panel out again. The panel's own listener lists
 * are the master copy, so parts can come and go without callers registering again. Caption and
 * colour calls are passed to the text part, while the picture mode and the four picture measures
 * steer how the two parts share the space.
 */
#include "QMGuiCtrls/CPictTextGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/Exception.h>
#include <OgreExt/WideText.h>

#include <OgreStringConverter.h>

namespace QM
{
// The parameter dictionary keeps pointers to these command objects and is shared by the instances
// of the class, so they have to be static.
CCmdString<CPictTextGuiElement> CPictTextGuiElement::msCmdTextElementTemplate(
    &CPictTextGuiElement::getTextElementTemplate, &CPictTextGuiElement::setTextElementTemplate);
CCmdString<CPictTextGuiElement> CPictTextGuiElement::msCmdPictElementTemplate(
    &CPictTextGuiElement::getPictureElementTemplate, &CPictTextGuiElement::setPictureElementTemplate);
CCmdReal<CPictTextGuiElement> CPictTextGuiElement::msCmdPictElementMode(&CPictTextGuiElement::getPictureMode,
                                                                        &CPictTextGuiElement::setPictureMode);
CCmdReal<CPictTextGuiElement> CPictTextGuiElement::msCmdPictElementLeft(&CPictTextGuiElement::getPictureLeft,
                                                                        &CPictTextGuiElement::setPictureLeft);
CCmdReal<CPictTextGuiElement> CPictTextGuiElement::msCmdPictElementTop(&CPictTextGuiElement::getPictureTop,
                                                                       &CPictTextGuiElement::setPictureTop);
CCmdReal<CPictTextGuiElement> CPictTextGuiElement::msCmdPictElementWidth(&CPictTextGuiElement::getPictureWidth,
                                                                         &CPictTextGuiElement::setPictureWidth);
CCmdReal<CPictTextGuiElement> CPictTextGuiElement::msCmdPictElementHeight(&CPictTextGuiElement::getPictureHeight,
                                                                          &CPictTextGuiElement::setPictureHeight);

CPictTextGuiElement::CPictTextGuiElement(const Ogre::String& name) : CContainerHelper<OgreExt::PanelGuiElement>(name)
{
    // True just for the first instance, when the dictionary is new; later instances find the
    // parameters already there.
    if (createParamDictionary("CPictTextGuiElement"))
        CPictTextGuiElement::addBaseParameters();
}

const Ogre::String& CPictTextGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CPictTextGuiElement::addBaseParameters()
{
    Ogre::ParamDictionary* dictionary = getParamDictionary();
    // Every one is declared as text; the numbers convert through their commands.
    dictionary->addParameter(Ogre::ParameterDef("text_element", "Template for text element.", Ogre::PT_STRING),
                             &msCmdTextElementTemplate);
    dictionary->addParameter(
        Ogre::ParameterDef("picture_element", "Template for picture element.", Ogre::PT_STRING),
        &msCmdPictElementTemplate);
    dictionary->addParameter(Ogre::ParameterDef("picture_mode", "Mode for picture element.", Ogre::PT_STRING),
                             &msCmdPictElementMode);
    dictionary->addParameter(
        Ogre::ParameterDef("picture_left", "Left coordinate of the picture element.", Ogre::PT_STRING),
        &msCmdPictElementLeft);
    dictionary->addParameter(
        Ogre::ParameterDef("picture_top", "Top coordinate of the picture element.", Ogre::PT_STRING),
        &msCmdPictElementTop);
    dictionary->addParameter(Ogre::ParameterDef("picture_width", "Width of the picture element.", Ogre::PT_STRING),
                             &msCmdPictElementWidth);
    dictionary->addParameter(
        Ogre::ParameterDef("picture_height", "Height of the picture element.", Ogre::PT_STRING),
        &msCmdPictElementHeight);
}

// Walks the panel's own lists and leaves them unchanged, so putListenersOn can give the same
// listeners to the replacement part. Call it while the part still exists.
void CPictTextGuiElement::takeListenersOff(Ogre::OverlayElement* part)
{
    OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part);
    if (gui == nullptr)
        return;
    for (OgreExt::ActionListener* listener : OgreExt::ActionTarget::listenersOf())
        gui->removeActionListener(listener);
    for (OgreExt::MouseListener* listener : OgreExt::MouseTarget::listenersOf())
        gui->removeMouseListener(listener);
}

// Brings a newly created part up to date with listeners that were registered before it existed.
void CPictTextGuiElement::putListenersOn(Ogre::OverlayElement* part)
{
    OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part);
    if (gui == nullptr)
        return;
    for (OgreExt::ActionListener* listener : OgreExt::ActionTarget::listenersOf())
        gui->addActionListener(listener);
    for (OgreExt::MouseListener* listener : OgreExt::MouseTarget::listenersOf())
        gui->addMouseListener(listener);
}

// The value is a template name, optionally followed by a caption. An empty value is refused and
// leaves the current text part alone.
void CPictTextGuiElement::setTextElementTemplate(const Ogre::String& value)
{
    // At most one split, so blanks inside the caption survive: "Label Hello world" gives "Label"
    // and "Hello world".
    const Ogre::StringVector pieces = Ogre::StringUtil::split(value, " \t\n", 1);
    if (pieces.empty() || pieces[0].empty())
    {
        OgreExt::LayerLog::warning("CPictTextGuiElement::setTextElementTemplate",
                           "empty text template for '" + getName() + "' ignored");
        return;
    }
    // The listeners come off before the part is destroyed, while the pointer can still be used.
    if (mText != nullptr)
        takeListenersOff(mText);
    mTextTemplate = pieces[0];
    destroy(mText);
    try
    {
        mText = create(mTextTemplate, "", "TextPart", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CPictTextGuiElement::setTextElementTemplate",
                         "no text part from '" + mTextTemplate + "': " + e.getDescription());
        // Laying out here as well keeps the rest of the panel in step when there is no new text
        // part.
        doLayout();
        return;
    }
    putListenersOn(mText);
    if (pieces.size() > 1)
    {
        // Script values may end in blanks; they are not part of the caption.
        Ogre::String caption = pieces[1];
        Ogre::StringUtil::trim(caption, false, true);
        // Goes through this class's setCaption, which needs mText, so it must follow the creation
        // above.
        setCaption(OgreExt::WideText::toDisplay(OgreExt::WideText::toWide(caption)));
    }
    doLayout();
}

// Returns the same "template caption" form that the setter splits, with the part's current caption
// rather than the one first given. Without a text part the template name stands alone.
Ogre::String CPictTextGuiElement::getTextElementTemplate() const
{
    if (mText == nullptr)
        return mTextTemplate;
    return mTextTemplate + " " + OgreExt::WideText::toNarrow(OgreExt::WideText::fromDisplay(mText->getCaption()));
}

// Unlike the text template, the whole value is the template name, blanks included. An empty value
// changes nothing, so it can't be used to take the picture away.
void CPictTextGuiElement::setPictureElementTemplate(const Ogre::String& value)
{
    if (value.empty())
        return;
    mPictTemplate = value;
    if (mPicture != nullptr)
        takeListenersOff(mPicture);
    destroy(mPicture);
    try
    {
        mPicture = create(mPictTemplate, "", "PicturePart", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CPictTextGuiElement::setPictureElementTemplate",
                         "no picture part from '" + mPictTemplate + "': " + e.getDescription());
        doLayout();
        return;
    }
    putListenersOn(mPicture);
    if (mText != nullptr)
    {
        // Re-adding puts the text last among the children, so it draws over the picture.
        removeChild(mText->getName());
        addChild(mText);
    }
    doLayout();
}

// This setter and the four below store the value and lay out at once, so the order in which a
// script sets them does not affect the final layout.
void CPictTextGuiElement::setPictureMode(Ogre::Real mode)
{
    mPictMode = mode;
    doLayout();
}

void CPictTextGuiElement::setPictureLeft(Ogre::Real left)
{
    mPictLeft = left;
    doLayout();
}

void CPictTextGuiElement::setPictureTop(Ogre::Real top)
{
    mPictTop = top;
    doLayout();
}

void CPictTextGuiElement::setPictureWidth(Ogre::Real width)
{
    mPictWidth = width;
    doLayout();
}

void CPictTextGuiElement::setPictureHeight(Ogre::Real height)
{
    mPictHeight = height;
    doLayout();
}

// The name is not remembered: without a picture part the call has no effect, so the picture
// template has to be set first.
void CPictTextGuiElement::setPictureMaterialName(const Ogre::String& name)
{
    if (mPicture != nullptr)
        mPicture->setMaterialName(name);
}

Ogre::String CPictTextGuiElement::getPictureMaterialName() const
{
    return mPicture != nullptr ? mPicture->getMaterialName() : Ogre::String();
}

// A caption set before the text part exists is dropped, so the text template has to come first.
void CPictTextGuiElement::setCaption(const Ogre::DisplayString& caption)
{
    if (mText != nullptr)
        mText->setCaption(caption);
}

// The reference points to one string shared by the instances of this class, and a later call may
// overwrite it. Copy the result if it must outlast the next call.
const Ogre::DisplayString& CPictTextGuiElement::getCaption() const
{
    static Ogre::DisplayString shared;
    if (mText != nullptr)
        shared = mText->getCaption();
    return shared;
}

// The panel gets the colour too, so getColour has a value to fall back on when there is no text
// part.
void CPictTextGuiElement::setColour(const Ogre::ColourValue& colour)
{
    if (mText != nullptr)
        mText->setColour(colour);
    OgreExt::PanelGuiElement::setColour(colour);
}

const Ogre::ColourValue& CPictTextGuiElement::getColour() const
{
    return mText != nullptr ? mText->getColour() : OgreExt::PanelGuiElement::getColour();
}

// The parts get the listener so that events on them reach it as well as events on the panel. The
// panel's own list is what putListenersOn copies to parts created later.
void CPictTextGuiElement::addActionListener(OgreExt::ActionListener* listener)
{
    for (Ogre::OverlayElement* part : {mText, mPicture})
        if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part))
            gui->addActionListener(listener);
    OgreExt::ActionTarget::addActionListener(listener);
}

// The listener has to leave the panel's own list too, or the next part created from a template
// would receive it again.
void CPictTextGuiElement::removeActionListener(OgreExt::ActionListener* listener)
{
    for (Ogre::OverlayElement* part : {mText, mPicture})
        if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part))
            gui->removeActionListener(listener);
    OgreExt::ActionTarget::removeActionListener(listener);
}

void CPictTextGuiElement::addMouseListener(OgreExt::MouseListener* listener)
{
    for (Ogre::OverlayElement* part : {mText, mPicture})
        if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part))
            gui->addMouseListener(listener);
    OgreExt::MouseTarget::addMouseListener(listener);
}

void CPictTextGuiElement::removeMouseListener(OgreExt::MouseListener* listener)
{
    for (Ogre::OverlayElement* part : {mText, mPicture})
        if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part))
            gui->removeMouseListener(listener);
    OgreExt::MouseTarget::removeMouseListener(listener);
}

void CPictTextGuiElement::uninitialise()
{
    // Pointers to the members, so that destroy works on mPicture and mText themselves and not on
    // copies held by the loop.
    for (Ogre::OverlayElement** part : {&mPicture, &mText})
    {
        if (*part == nullptr)
            continue;
        takeListenersOff(*part);
        destroy(*part);
    }
    OgreExt::PanelGuiElement::uninitialise();
}

// Places both parts from the panel's size. The mode is a real number compared exactly: 0 puts the
// text to the right of the picture, 1 lets both use their own areas independently, and other
// values push the picture to the right edge.
void CPictTextGuiElement::layout()
{
    const Ogre::Real width = getWidth();
    const Ogre::Real height = getHeight();
    Ogre::Real pictLeft = mPictLeft == NOT_SET ? 0 : mPictLeft;
    // An unset width means the rest of the panel. In a 200 wide panel with left at 10 that is 190,
    // and mode 0 then leaves the text a width of 0, so that mode needs a picture width.
    const Ogre::Real pictWidth = mPictWidth == NOT_SET ? width - pictLeft : mPictWidth;
    const Ogre::Real pictTop = mPictTop == NOT_SET ? 0 : mPictTop;
    const Ogre::Real pictHeight = mPictHeight == NOT_SET ? height - pictTop : mPictHeight;
    if (mText != nullptr)
    {
        Ogre::Real textLeft = 0;
        // Without a picture the text gets the full width in each mode.
        if (mPictMode != 1 && mPicture != nullptr)
        {
            // Panel 200 wide, picture left 10 and width 40: mode 0 puts the text at 50 with a
            // width of 150. In mode 2 the picture moves to 160, its configured left is ignored and
            // the text keeps the full 200.
            if (mPictMode == 0)
                textLeft = pictWidth + pictLeft;
            else
                pictLeft = width - pictWidth;
        }
        mText->setDimensions(width - textLeft, height);
        mText->setPosition(textLeft, 0);
    }
    if (mPicture != nullptr)
    {
        mPicture->setPosition(pictLeft, pictTop);
        mPicture->setDimensions(pictWidth, pictHeight);
    }
}
}
