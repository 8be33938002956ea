/*
 * Shows multi-line text in a panel through two child elements, a text area and a scroll bar, each
 * built from a template named by a parameter. The text area's first visible line is the real
 * scroll position; syncTextAndScroll copies it to the bar and into mLastTopLine. Scroll events
 * come back through scrollPerformed, which compares them with mLastTopLine, moves the text and
 * synchronises again. Either child may be null, so the methods check before use. mWheel listens on
 * the text area and holds the bar, so it must be detached before either is destroyed.
 */
#include "QMGuiCtrls/CMultiStringGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreException.h>

#include <algorithm>

namespace QM
{
CCmdString<CMultiStringGuiElement> CMultiStringGuiElement::msCmdScrollBarTemplateName(
    &CMultiStringGuiElement::getScrollBarTemplateName, &CMultiStringGuiElement::setScrollBarTemplateName);
CCmdString<CMultiStringGuiElement> CMultiStringGuiElement::msCmdTextAreaTemplateName(
    &CMultiStringGuiElement::getTextAreaTemplateName, &CMultiStringGuiElement::setTextAreaTemplateName);

CMultiStringGuiElement::CMultiStringGuiElement(const Ogre::String& name)
    : CContainerHelper<OgreExt::PanelGuiElement>(name), mWheel(std::make_unique<ZZZ>())
{
    createParamDictionary("CMultiStringGuiElement");
}

// The text area may be gone already (the engine destroys elements in any
// order); the wheel scroller leaves whatever targets remain when it goes.
CMultiStringGuiElement::~CMultiStringGuiElement() = default;

const Ogre::String& CMultiStringGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

// Setting one of these parameters runs its setter, which destroys the current child and builds a
// new one at once.
void CMultiStringGuiElement::addParams(Ogre::ParamDictionary* dictionary)
{
    dictionary->addParameter(Ogre::ParameterDef("scroll_bar", "Scroll bar template name", Ogre::PT_STRING),
                             &msCmdScrollBarTemplateName);
    dictionary->addParameter(Ogre::ParameterDef("text_area", "Text area template name", Ogre::PT_STRING),
                             &msCmdTextAreaTemplateName);
}

// Null when there is no text area or when the template produced another element type; such an
// element still gets its caption but is not scrolled.
OgreExt::TextAreaGuiElement* CMultiStringGuiElement::textArea() const
{
    return dynamic_cast<OgreExt::TextAreaGuiElement*>(mTextArea);
}

// Matches the exact type name, so a derived bar with its own type name is not listened to,
// although syncTextAndScroll still gives it limits.
OgreExt::ScrollBarGuiElement* CMultiStringGuiElement::listenedBar() const
{
    if (mScrollBar == nullptr || mScrollBar->getTypeName() != OgreExt::ScrollBarGuiElement::TYPE_NAME)
        return nullptr;
    return dynamic_cast<OgreExt::ScrollBarGuiElement*>(mScrollBar);
}

void CMultiStringGuiElement::setCaption(const Ogre::DisplayString& text)
{
    OgreExt::TextAreaGuiElement* area = textArea();
    if (mTextArea != nullptr)
    {
        mTextArea->setCaption(text);
        mTextArea->setWidth(getWidth());
    }
    // The panel keeps its own copy of the caption, from which setTextAreaTemplateName fills a
    // newly made text area.
    OgreExt::PanelGuiElement::setCaption(text);
    if (area != nullptr)
    {
        const std::size_t maxFirst = area->getMaxFirstLine();
        std::size_t first = 0;
        if (mScrollRequest == SCROLL_END)
            first = maxFirst;
        else if (mScrollRequest == SCROLL_KEEP)
            first = std::min(area->getFirstLine(), maxFirst);
        area->setFirstLine(first);
        area->updateGeometry();
    }
    // A scroll request serves one caption change; the next one starts at the top unless asked
    // again.
    mScrollRequest = 0;
    doLayout();
}

const Ogre::DisplayString& CMultiStringGuiElement::getCaption() const
{
    return mTextArea != nullptr ? mTextArea->getCaption() : OgreExt::PanelGuiElement::getCaption();
}

// A line beyond the last possible first line is ignored, not clamped, so the text stays where it
// was.
void CMultiStringGuiElement::scrollTextTo(std::size_t line)
{
    OgreExt::TextAreaGuiElement* area = textArea();
    if (area == nullptr || line > area->getMaxFirstLine())
        return;
    area->setFirstLine(line);
    area->updateGeometry();
}

void CMultiStringGuiElement::syncTextAndScroll()
{
    OgreExt::TextAreaGuiElement* area = textArea();
    if (area == nullptr || mScrollBar == nullptr)
        return;
    // A maximum first line of 0 means the whole text fits, so the bar is hidden and the text takes
    // the full width.
    if (area->getMaxFirstLine() == 0)
    {
        area->setWidth(getWidth());
        area->_update();
        mScrollBar->hide();
    }
    else
    {
        area->setWidth(getWidth() - mScrollBar->getWidth() - 1);
        area->_update();
        mScrollBar->show();
    }
    // These are read after the width change and _update, so they describe the text as it is now
    // laid out.
    const std::size_t first = area->getFirstLine();
    const std::size_t total = area->getLineCount();
    const std::size_t maxFirst = area->getMaxFirstLine();
    if (OgreExt::ScrollBarGuiElement* bar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(mScrollBar))
        bar->setLimits(unsigned(first), unsigned(total - std::min(total, maxFirst)), unsigned(total));
    mLastTopLine = std::uint32_t(first);
}

void CMultiStringGuiElement::layout()
{
    if (mScrollBar != nullptr)
    {
        mScrollBar->setHeight(getHeight());
        mScrollBar->setPosition(getWidth() - mScrollBar->getWidth(), 0);
    }
    // This decides whether the bar is visible, which the text width below depends on: a panel 200
    // wide with a bar of 16 leaves 183 for the text.
    syncTextAndScroll();
    if (mTextArea != nullptr)
    {
        const bool barShown = mScrollBar != nullptr && mScrollBar->isVisible();
        mTextArea->setDimensions(getWidth() - (barShown ? mScrollBar->getWidth() + 1 : 0), getHeight());
        mTextArea->_update();
    }
}

void CMultiStringGuiElement::setTextAreaTemplateName(const Ogre::String& name)
{
    mTextAreaTemplate = name;
    if (mTextArea != nullptr)
    {
        // The listener is taken off while the old text area still exists.
        if (OgreExt::GuiElement* text = OgreExt::GuiElement::from(mTextArea))
            text->removeMouseMotionListener(mWheel.get());
        destroy(mTextArea);
    }
    try
    {
        mTextArea = create(name, "", "textArea", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::warning("CMultiStringGuiElement::setTextAreaTemplateName",
                           "cannot make the text area from '" + name + "': " + e.getDescription());
        // The null pointer makes the other methods skip the text area and getCaption fall back to
        // the panel's caption.
        mTextArea = nullptr;
        return;
    }
    mTextArea->setPosition(0, 0);
    // Copied: the panel's caption is the argument's source.
    const Ogre::DisplayString caption = OgreExt::PanelGuiElement::getCaption();
    setCaption(caption);
    if (OgreExt::GuiElement* text = OgreExt::GuiElement::from(mTextArea))
        text->addMouseMotionListener(mWheel.get());
}

void CMultiStringGuiElement::setScrollBarTemplateName(const Ogre::String& name)
{
    mScrollBarTemplate = name;
    destroyScrollBar();
    try
    {
        mScrollBar = create(name, "", "scrollBar", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::warning("CMultiStringGuiElement::setScrollBarTemplateName",
                           "cannot make the scroll bar from '" + name + "': " + e.getDescription());
        mScrollBar = nullptr;
        // The panel goes on without a bar, and layout then gives the text the full width.
        mWheel->setScrollBar(nullptr);
        doLayout();
        return;
    }
    if (OgreExt::ScrollBarGuiElement* bar = listenedBar())
        bar->addScrollListener(this);
    syncTextAndScroll();
    mWheel->setScrollBar(listenedBar());
    doLayout();
}

// Removes this panel as listener and clears the bar from mWheel before destroying it, so neither
// link outlives the element.
void CMultiStringGuiElement::destroyScrollBar()
{
    if (mScrollBar == nullptr)
        return;
    if (OgreExt::ScrollBarGuiElement* bar = listenedBar())
        bar->removeScrollListener(this);
    mWheel->setScrollBar(nullptr);
    destroy(mScrollBar);
}

void CMultiStringGuiElement::uninitialise()
{
    if (mTextArea != nullptr)
    {
        if (OgreExt::GuiElement* text = OgreExt::GuiElement::from(mTextArea))
            text->removeMouseMotionListener(mWheel.get());
        destroy(mTextArea);
    }
    destroyScrollBar();
}

void CMultiStringGuiElement::scrollPerformed(OgreExt::ScrollEvent* event)
{
    OgreExt::TextAreaGuiElement* area = textArea();
    if (event == nullptr || area == nullptr)
        return;
    // The difference is signed: a last top line of 10 and a new one of 11 give -1, one line down.
    // Converting to long first avoids unsigned wrap-around.
    const long step = long(mLastTopLine) - long(event->getTopVisible());
    const std::size_t first = area->getFirstLine();
    if (step == -1)
    {
        if (first < area->getMaxFirstLine())
            scrollTextTo(first + 1);
    }
    else if (step == 1)
    {
        if (first > 0)
            scrollTextTo(first - 1);
    }
    else if (event->getTotal() != 0)
    {
        // A thumb drag or a page click: the bar's proportion of the whole text.
        scrollTextTo(std::size_t(event->getTopVisible()) * area->getLineCount() / event->getTotal());
    }
    // Runs even if the text did not move, which sets the bar back to the line really shown and
    // refreshes mLastTopLine for the next event.
    syncTextAndScroll();
}
}
