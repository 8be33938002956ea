/*
 * Builds a strip of equal elements with a scroll bar from a configuration node and turns the
 * events of both into calls to the owner. The constructor works in three steps, readLayout,
 * makePanel and makeElements, and stops at the first of the first two that fails. Afterwards
 * mFirst, the item shown in the first element, ties the parts together: scrolling sets it and asks
 * the filler to refill, updateScrollBar clamps it, and a click adds the element's place to it. The
 * item count is not stored, so the owner passes it to updateScrollBar.
 */
#include "SLScrollGrid.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLLevelHost.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

// Values read from the node, needed only while the constructor runs. The later steps use them
// after readLayout returned true, when each key was present, so a zero there was configured and is
// not a default.
struct SLScrollGrid::Layout
{
    int width = 0;
    int height = 0;
    int elemWidth = 0;
    int elemHeight = 0;
    int elemLeft = 0;
    int elemTop = 0;
    int minInterval = 0;
    std::string elemTemplate;
    std::string panelTemplate;
};

// Passes the bar's new top position to the grid. The reference stays valid because the grid owns
// the handler and cannot be copied.
class SLScrollGrid::ScrollHandler : public OgreExt::ScrollListener
{
public:
    explicit ScrollHandler(SLScrollGrid& grid) : mGrid(grid) {}
    void scrollPerformed(OgreExt::ScrollEvent* event) override
    {
        if (event != nullptr)
            mGrid.onScrolled(int(event->getTopVisible()));
    }

private:
    SLScrollGrid& mGrid;
};

// One handler serves the whole strip, so the command text alone tells onElementAction which
// element acted.
class SLScrollGrid::ElementHandler : public OgreExt::ActionListener
{
public:
    explicit ElementHandler(SLScrollGrid& grid) : mGrid(grid) {}
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        if (event != nullptr)
            mGrid.onElementAction(event->getActionCommand(), event->getModifiers());
    }

private:
    SLScrollGrid& mGrid;
};

// The handlers exist before the body runs because makePanel and makeElements register them. After
// a failed layout or panel, mPanel stays null and isBuilt() is false; an exception while the
// elements are made leaves the panel and the earlier elements in use.
SLScrollGrid::SLScrollGrid(const std::string& name, const ObjectAttributeRef& config, const std::string& parentName)
    : mName(name),
      mScrollHandler(std::make_unique<ScrollHandler>(*this)),
      mElementHandler(std::make_unique<ElementHandler>(*this))
{
    Layout layout;
    if (!readLayout(config, layout))
        return;
    try
    {
        if (makePanel(config, layout, parentName))
            makeElements(layout);
    }
    catch (const std::exception& e)
    {
        // A name taken by another element; what was made stays with the panel.
        logError("SLScrollGrid::SLScrollGrid", "grid '" + name + "': " + e.what());
    }
}

// Unregistering is the listeners' own business: they leave every element
// and bar they were added to when they go.
SLScrollGrid::~SLScrollGrid() = default;

// Each key is paired in a table with the field it fills. The first missing one is logged and ends
// the search, so the layout may be half filled on false and the caller must drop it.
bool SLScrollGrid::readLayout(const ObjectAttributeRef& config, Layout& layout) const
{
    if (!config)
    {
        logError("SLScrollGrid::SLScrollGrid", "grid '" + mName + "' has no configuration");
        return false;
    }
    const std::pair<const char*, int*> integers[] = {
        {"Width", &layout.width},       {"Height", &layout.height},     {"ElemWidth", &layout.elemWidth},
        {"ElemHeight", &layout.elemHeight}, {"ElemLeft", &layout.elemLeft}, {"ElemTop", &layout.elemTop},
        {"MinInterval", &layout.minInterval},
    };
    for (const auto& [key, value] : integers)
    {
        const SharedRef<IntegerAttribute> found = getChildAttribute<IntegerAttribute>(config, key, false);
        if (!found)
        {
            logError("SLScrollGrid::SLScrollGrid", "grid '" + mName + "' lacks the integer '" + key + "'");
            return false;
        }
        *value = found->readValue();
    }
    const std::pair<const char*, std::string*> texts[] = {
        {"ElemTemplate", &layout.elemTemplate}, {"PanelTemplate", &layout.panelTemplate}};
    for (const auto& [key, value] : texts)
    {
        const SharedRef<StringAttribute> found = getChildAttribute<StringAttribute>(config, key, false);
        // The named template must exist too; `true` asks for templates instead of ordinary
        // elements. Checking before anything is created means a failure here leaves nothing to
        // undo.
        if (!found || !Ogre::OverlayManager::getSingleton().hasOverlayElement(found->readValue(), true))
        {
            logError("SLScrollGrid::SLScrollGrid", "grid '" + mName + "' lacks the template '" + key + "'"
                                                       + (found ? " ('" + found->readValue() + "')" : ""));
            return false;
        }
        *value = found->readValue();
    }
    return true;
}

bool SLScrollGrid::makePanel(const ObjectAttributeRef& config, const Layout& layout, const std::string& parentName)
{
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    Ogre::OverlayElement* made = gui.createGuiElementFromTemplate(layout.panelTemplate, "", mName)->getOverlayElement();
    auto* panel = dynamic_cast<Ogre::OverlayContainer*>(made);
    const std::string barName = mName + "/ScrollBar";
    // The bar is a child of the template and is named after the new panel: grid "G" looks for
    // "G/ScrollBar". The existence check comes first because getOverlayElement throws for an
    // unknown name.
    auto* bar = Ogre::OverlayManager::getSingleton().hasOverlayElement(barName)
                    ? dynamic_cast<OgreExt::ScrollBarGuiElement*>(
                          Ogre::OverlayManager::getSingleton().getOverlayElement(barName))
                    : nullptr;
    if (panel == nullptr || bar == nullptr)
    {
        logError("SLScrollGrid::SLScrollGrid", "the template '" + layout.panelTemplate
                                                   + "' is no panel with a scroll bar 'ScrollBar'");
        // Without this the rejected panel would stay registered and keep the grid's name taken.
        destroyGuiElementTree(made);
        return false;
    }
    panel->setDimensions(Ogre::Real(layout.width), Ogre::Real(layout.height));
    if (auto* tiled = dynamic_cast<OgreExt::PanelGuiElement*>(panel))
        tiled->setNeedTiling(true);
    const SharedRef<IntegerAttribute> left = getChildAttribute<IntegerAttribute>(config, "Left", false);
    const SharedRef<IntegerAttribute> top = getChildAttribute<IntegerAttribute>(config, "Top", false);
    // One coordinate alone is ignored, and the panel then keeps the position from its template.
    if (left && top)
        panel->setPosition(Ogre::Real(left->readValue()), Ogre::Real(top->readValue()));
    bar->setWidth(Ogre::Real(layout.width));
    bar->addScrollListener(mScrollHandler.get());
    // Set only after both checks above, so mPanel and mScrollBar are either both null or both set.
    mFirst = 0;
    mPanel = panel;
    mScrollBar = bar;
    // A missing parent is logged but does not fail the build: the panel stays unattached and the
    // elements are still made.
    if (Ogre::OverlayManager::getSingleton().hasOverlayElement(parentName))
    {
        auto* parent = dynamic_cast<Ogre::OverlayContainer*>(
            Ogre::OverlayManager::getSingleton().getOverlayElement(parentName));
        if (parent != nullptr)
            parent->addChild(panel);
    }
    else
        logError("SLScrollGrid::SLScrollGrid", "grid '" + mName + "' has no parent '" + parentName + "'");
    const SharedRef<StringAttribute> hint = getChildAttribute<StringAttribute>(config, "HintId", false);
    // The text comes from the level host, so a node with a hint needs one installed before the
    // grid is made.
    if (hint)
        OgreExt::GuiElement::from(panel)->setToolTip(SLLevelHost::get()->getString(hint->readValue()));
    return true;
}

void SLScrollGrid::makeElements(const Layout& layout)
{
    const int free = layout.width - 2 * layout.elemLeft;
    const int pitch = layout.minInterval + layout.elemWidth;
    // With width 620, left margin 10, elements 90 wide and interval 10, free is 600 and pitch 100,
    // so 6 elements fit. The 60 left over are shared among 5 gaps, giving a step of 102: the
    // elements start at 10, 112 and so on to 520, and the last ends at 610, the right margin. The
    // check also keeps a zero pitch out of the division.
    const int count = pitch > 0 && free > 0 ? free / pitch : 0;
    if (count < 1)
    {
        // The panel and bar remain, so isBuilt() is still true while getElements() is empty.
        logWarning("SLScrollGrid::SLScrollGrid", "grid '" + mName + "' has no room for one element");
        return;
    }
    // One element stands at the left margin: there is no gap to share out.
    const int step = count > 1 ? (free - count * layout.elemWidth) / (count - 1) + layout.elemWidth : 0;
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    for (int i = 0; i < count; ++i)
    {
        // The number that ends the name is what onElementAction reads back from a command.
        OgreExt::GuiElement* element =
            gui.createGuiElementFromTemplate(layout.elemTemplate, "", mName + "/Elem/" + std::to_string(i));
        Ogre::OverlayElement* overlay = element->getOverlayElement();
        overlay->setDimensions(Ogre::Real(layout.elemWidth), Ogre::Real(layout.elemHeight));
        overlay->setPosition(Ogre::Real(layout.elemLeft + i * step), Ogre::Real(layout.elemTop));
        element->addActionListener(mElementHandler.get());
        overlay->hide();
        mPanel->addChild(overlay);
        // Appended in order of place, so position i in mElements is the element whose name ends in
        // i.
        mElements.push_back(overlay);
    }
}

void SLScrollGrid::updateScrollBar(int total)
{
    const int visible = int(mElements.size());
    // With 6 elements and 10 items, a first of 7 becomes 4, so the last page is full. With 3 items
    // it becomes -3, which the next check lifts to 0; the lower bound must therefore come second.
    if (mFirst + visible >= total)
        mFirst = total - visible;
    if (mFirst < 0)
        mFirst = 0;
    if (mScrollBar != nullptr)
        setScrollLimits(mScrollBar, mFirst, visible, total);
}

void SLScrollGrid::onScrolled(int top)
{
    // Stored before the refill, so getFirst() already gives the new position inside fill().
    mFirst = top;
    if (mFiller != nullptr)
        mFiller->fill(*this);
}

void SLScrollGrid::onElementAction(const std::string& command, int modifiers)
{
    // The text after the last slash must be a whole number: "G/Elem/3" with mFirst at 4 reports
    // item 7, while "3x" is dropped because parsing stops before the end. A number too large for
    // long is clamped by strtol and then fails the range check.
    const std::size_t slash = command.rfind('/');
    const std::string place = slash == std::string::npos ? command : command.substr(slash + 1);
    char* end = nullptr;
    const long index = std::strtol(place.c_str(), &end, 10);
    // Actions of an element's own parts carry other commands.
    if (place.empty() || *end != '\0' || index < 0 || index >= long(mElements.size()))
        return;
    if (mListener != nullptr)
        mListener->onElementClicked(*this, modifiers, mFirst + int(index));
}

void setScrollLimits(OgreExt::ScrollBarGuiElement* bar, int first, int visible, int total)
{
    // Negative values are raised to 0 before the conversion to unsigned, where they would turn
    // into huge numbers.
    if (visible < total)
        bar->setLimits(unsigned(std::max(0, first)), unsigned(std::max(0, visible)), unsigned(total));
    else
        bar->setLimits(0, 0, 0);
}
