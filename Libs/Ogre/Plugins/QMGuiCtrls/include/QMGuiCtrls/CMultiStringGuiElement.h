#pragma once

#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"
#include "QMGuiCtrls/ZZZ.h"

#include <OgreExt/PanelGuiElement.h>
#include <OgreExt/ScrollListener.h>

#include <cstdint>
#include <memory>

namespace OgreExt
{
class TextAreaGuiElement;
}

namespace QM
{
// "MultiString": a long, word-wrapped caption shown in a text-area part
// ("<name>/textArea") with a scroll bar part ("<name>/scrollBar") on the right
// while the text has more lines than fit.  The bar's arrows, its thumb and the
// mouse wheel over the text scroll it line by line.  Both parts come from the
// "text_area" and "scroll_bar" templates, in either order.  Main thread only.
class CMultiStringGuiElement : public CContainerHelper<OgreExt::PanelGuiElement>, public OgreExt::ScrollListener
{
public:
    static constexpr char TypeName[] = "MultiString";

    explicit CMultiStringGuiElement(const Ogre::String& name);
    ~CMultiStringGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void uninitialise() override;

    // The text; where it starts follows the last scroll request, which is
    // then reset.
    void setCaption(const Ogre::DisplayString& text) override;
    const Ogre::DisplayString& getCaption() const override;

    Ogre::OverlayElement* getTextArea() const { return mTextArea; }
    Ogre::OverlayElement* getScrollBar() const { return mScrollBar; }

    // The next caption keeps the current first line (clamped to the new text).
    void setMustScrollToLastPosition() { mScrollRequest = SCROLL_KEEP; }
    // -2: the next caption shows its end; -1 as above; anything else: the top.
    void setMustScrollTo(int request) { mScrollRequest = request; }

    void setTextAreaTemplateName(const Ogre::String& name);
    void setScrollBarTemplateName(const Ogre::String& name);
    Ogre::String getTextAreaTemplateName() const { return mTextAreaTemplate; }
    Ogre::String getScrollBarTemplateName() const { return mScrollBarTemplate; }

    void scrollPerformed(OgreExt::ScrollEvent* event) override;

protected:
    void addParams(Ogre::ParamDictionary* dictionary) override;
    void layout() override;

private:
    static constexpr int SCROLL_END = -2;
    static constexpr int SCROLL_KEEP = -1;

    OgreExt::TextAreaGuiElement* textArea() const;
    OgreExt::ScrollBarGuiElement* listenedBar() const;
    void scrollTextTo(std::size_t line);
    void syncTextAndScroll();
    void destroyScrollBar();

    std::unique_ptr<ZZZ> mWheel;
    std::uint32_t mLastTopLine = 0;
    Ogre::OverlayElement* mTextArea = nullptr;
    Ogre::OverlayElement* mScrollBar = nullptr;
    Ogre::String mScrollBarTemplate;
    Ogre::String mTextAreaTemplate;
    int mScrollRequest = 0;

    static CCmdString<CMultiStringGuiElement> msCmdScrollBarTemplateName;
    static CCmdString<CMultiStringGuiElement> msCmdTextAreaTemplateName;
};
}
