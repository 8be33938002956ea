/*
 * Builds scroll grids from the sample node of the game configuration, or from changed copies of
 * it, and checks their layout, scroll bar and events. A grid is made under a named parent panel.
 * Its owner then sets a filler and a listener, tells it the number of items through
 * updateScrollBar, and hears of scrolling and clicks as item indexes. The grid's elements belong
 * to the overlay manager and outlive it, so the tests give each grid a name of its own.
 */
#include "SLScrollGrid.h"

#include "SLGuiTestSupport.h"

#include "QMCC.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>

#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The grids find their parent by this name, so the fixture creates the panel before a test builds
// one.
const char* const PARENT = "SG/Parent";

// Plays both roles of a grid's owner. A fill is recorded as the first item's index at that moment,
// which shows that the grid had already moved when it asked for new contents.
struct GridLog : SLScrollGridFiller, SLScrollGridListener
{
    void fill(SLScrollGrid& grid) override { fills.push_back(grid.getFirst()); }
    void onElementClicked(SLScrollGrid&, int modifiers, int index) override
    {
        clicks.push_back(index);
        lastModifiers = modifiers;
    }
    std::vector<int> fills;
    std::vector<int> clicks;
    int lastModifiers = 0;
};

class SLScrollGridTest : public ::testing::Test, public SLGuiWindow
{
protected:
    void SetUp() override
    {
        if (!available())
            GTEST_SKIP() << "no window";
        Ogre::OverlayElement* parent =
            OgreExt::GuiManager::getSingleton().createGuiElement("Panel", PARENT)->getOverlayElement();
        window.overlay("SG/Overlay")->add2D(static_cast<Ogre::OverlayContainer*>(parent));
    }

    // The sample grid of the shipped configuration.
    static ObjectAttributeRef sampleNode()
    {
        // The configuration is read anew on each call, so a test that changes its node does not
        // affect the next one.
        const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
        return getAttributeByPath<ObjectAttribute>(ObjectAttributeRef(config),
                                                   AttributePath("StrategLevel.GUI.SampleGrid"), false);
    }
    // A copy of the sample node with one integer changed (or a key removed).
    static ObjectAttributeRef variant(const char* key, int value, bool remove = false)
    {
        const ObjectAttributeRef node(sampleNode()->share(nullptr, true));
        // With remove set the value is ignored; otherwise the key must already exist as an
        // integer.
        if (remove)
            node->removeChild(key);
        else
            getChildAttribute<IntegerAttribute>(node, key, false)->setValue(value);
        return node;
    }
    static std::vector<float> lefts(const SLScrollGrid& grid)
    {
        std::vector<float> result;
        for (const Ogre::OverlayElement* element : grid.getElements())
            result.push_back(element->getLeft());
        return result;
    }
};
}

TEST_F(SLScrollGridTest, elementsShareTheWidthBetweenTheMargins)
{
    ASSERT_TRUE(sampleNode());
    struct Case { const char* what; ObjectAttributeRef node; std::vector<float> lefts; bool warned; };
    // The sample is 500 wide with margins of 10 and elements of 60. Six elements take 360 of the
    // 480 between the margins, and the remaining 120 make five gaps of 24, so they stand 84 apart
    // and the last ends at 490. A width of 100 leaves 80, enough for one; a width of 60 leaves 40,
    // enough for none.
    const Case cases[] = {
        {"sample", sampleNode(), {10, 94, 178, 262, 346, 430}, false},
        // Room for exactly one: it stands at the left margin.
        {"one", variant("Width", 100), {10}, false},
        {"none", variant("Width", 60), {}, true},
    };
    // Elements survive their grid, so reusing a name would clash with those of the previous case.
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        env.log.lines.clear();
        const SLScrollGrid grid("SG/Grid" + std::to_string(number++), c.node, PARENT);
        // Having no room for an element earns a warning, but the grid still counts as built.
        ASSERT_TRUE(grid.isBuilt());
        EXPECT_EQ(c.lefts, lefts(grid));
        EXPECT_EQ(c.warned, env.log.contains("has no room for one element"));
        for (std::size_t i = 0; i < grid.getElements().size(); ++i)
        {
            const Ogre::OverlayElement* element = grid.getElements()[i];
            EXPECT_EQ(grid.getName() + "/Elem/" + std::to_string(i), element->getName());
            EXPECT_EQ(60, element->getWidth());
            EXPECT_EQ(8, element->getTop());
            // Elements start hidden; no filler has been set that could show them.
            EXPECT_FALSE(element->isVisible());
        }
    }
}

TEST_F(SLScrollGridTest, aWideGridCountsMoreThanTwoHundredAndFiftyFiveElements)
{
    // 24000 pixels lie between the margins. 300 elements of 60 leave 6000 for 299 gaps, about
    // 20.07 each. The fraction is dropped, so the elements stand exactly 80 apart and the last
    // begins at 23930. The count does not fit in eight bits.
    const ObjectAttributeRef node = variant("Width", 300 * 80 + 20);
    const SLScrollGrid grid("SG/Wide", node, PARENT);
    ASSERT_EQ(300u, grid.getElements().size());
    EXPECT_EQ(10 + 299 * 80, grid.getElements().back()->getLeft());
}

TEST_F(SLScrollGridTest, theGridIsBuiltFromTheNodesTemplatesInsideItsParent)
{
    // The sample node names this key as its hint, so the text turns up as the panel's tooltip.
    host.strings["IDS_SampleGridHint"] = u"The queue";
    const SLScrollGrid grid("SG/Built", sampleNode(), PARENT);
    ASSERT_TRUE(grid.isBuilt());
    EXPECT_EQ(PARENT, grid.getPanel()->getParent()->getName());
    EXPECT_EQ(500, grid.getPanel()->getWidth());
    EXPECT_EQ(100, grid.getPanel()->getHeight());
    ASSERT_NE(nullptr, grid.getScrollBar());
    EXPECT_EQ("SG/Built/ScrollBar", grid.getScrollBar()->getName());
    EXPECT_EQ(500, grid.getScrollBar()->getWidth());
    EXPECT_EQ(u"The queue", OgreExt::GuiElement::from(grid.getPanel())->getToolTip());
}

TEST_F(SLScrollGridTest, aNodeWithoutAValueBuildsNothingAndSaysWhichIsMissing)
{
    for (const char* key : {"ElemTemplate", "MinInterval", "PanelTemplate"})
    {
        SCOPED_TRACE(key);
        const ObjectAttributeRef node(sampleNode()->share(nullptr, true));
        node->removeChild(key);
        const SLScrollGrid grid(std::string("SG/Lacking") + key, node, PARENT);
        EXPECT_FALSE(grid.isBuilt());
        EXPECT_TRUE(grid.getElements().empty());
        EXPECT_TRUE(env.log.contains(key));
        // A grid that cannot be built leaves no panel under its name.
        EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(grid.getName()));
    }
}

TEST_F(SLScrollGridTest, updateScrollBarKeepsTheFirstItemWithinTheItems)
{
    SLScrollGrid grid("SG/Bar", sampleNode(), PARENT);
    OgreExt::ScrollBarGuiElement* bar = grid.getScrollBar();
    struct Case { int first; int total; int newFirst; unsigned top; unsigned range; unsigned all; };
    // Six items show at a time, so the first may be at most the total less six. With 10 items, 7
    // falls back to 4; with 20 the limit is 14 and 2 stays. When six or fewer items exist, the
    // first goes to 0 and the bar gets zeros throughout.
    const Case cases[] = {
        {0, 3, 0, 0, 0, 0},     // everything visible: no window on the bar
        {7, 10, 4, 4, 6, 10},   // back so that the last six items show
        {2, 20, 2, 2, 6, 20},
        {5, 6, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " of " + std::to_string(c.total));
        grid.setFirst(c.first);
        // The total is known only here, so this call is the one that brings the wished first item
        // into range.
        grid.updateScrollBar(c.total);
        EXPECT_EQ(c.newFirst, grid.getFirst());
        EXPECT_EQ(c.top, bar->getTopVisible());
        EXPECT_EQ(c.range, bar->getRange());
        EXPECT_EQ(c.all, bar->getTotal());
    }
}

TEST_F(SLScrollGridTest, scrollingAndClicksReachTheOwner)
{
    SLScrollGrid grid("SG/Owned", sampleNode(), PARENT);
    GridLog log;
    grid.setFiller(&log);
    grid.setListener(&log);
    grid.updateScrollBar(20);
    // The last three numbers are the new top, the visible range and the total, as the bar would
    // report them after a scroll to item 3.
    OgreExt::ScrollEvent scroll(grid.getScrollBar(), OgreExt::ScrollEvent::SCROLL_PERFORMED, 0, 0, 3, 6, 20);
    grid.getScrollBar()->processScrollEvent(&scroll);
    EXPECT_EQ(3, grid.getFirst());
    // A single entry also shows that updateScrollBar did not call the filler by itself.
    EXPECT_EQ(std::vector<int>{3}, log.fills);

    OgreExt::GuiElement* fifth = OgreExt::GuiElement::from(grid.getElements()[4]);
    OgreExt::ActionEvent click(fifth, OgreExt::ActionEvent::ACTION_PERFORMED, "SG/Owned/Elem/4", 0, 0x12);
    fifth->processEvent(&click);
    // The listener gets the item's index, not the element's: element 4 with item 3 at the top is
    // item 7. The modifiers pass through unchanged.
    EXPECT_EQ(std::vector<int>{7}, log.clicks);
    EXPECT_EQ(0x12, log.lastModifiers);
}

TEST_F(SLScrollGridTest, theElementsOutliveTheGridWithoutReachingIt)
{
    GridLog log;
    auto grid = std::make_unique<SLScrollGrid>("SG/Gone", sampleNode(), PARENT);
    grid->setListener(&log);
    // Both pointers are taken while the grid exists; they stay good after it because the overlay
    // manager keeps the elements.
    OgreExt::GuiElement* first = OgreExt::GuiElement::from(grid->getElements()[0]);
    OgreExt::ScrollBarGuiElement* bar = grid->getScrollBar();
    grid.reset();
    // Must hold before the events are sent, as the pointers would otherwise dangle.
    ASSERT_TRUE(Ogre::OverlayManager::getSingleton().hasOverlayElement("SG/Gone/Elem/0"));
    OgreExt::ActionEvent click(first, OgreExt::ActionEvent::ACTION_PERFORMED, "SG/Gone/Elem/0", 0, 0);
    first->processEvent(&click);
    OgreExt::ScrollEvent scroll(bar, OgreExt::ScrollEvent::SCROLL_PERFORMED, 0, 0, 1, 6, 20);
    bar->processScrollEvent(&scroll);
    // The grid has to stop listening to its elements and bar when it ends; otherwise the two
    // events would call into a destroyed object.
    EXPECT_TRUE(log.clicks.empty());
}
