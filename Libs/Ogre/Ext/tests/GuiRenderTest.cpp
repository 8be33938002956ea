// The layer's elements drawn by the GL render system in a real window: run
// under xvfb-run; without a display these tests skip.  Pixels are probed at
// known positions of an 800 × 600 window.

#include "GuiTestWindow.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/BorderPanelGuiElement.h"
#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/Clock.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/KeyListener.h"
#include "OgreExt/KeyTarget.h"
#include "OgreExt/MouseMotionListener.h"
#include "OgreExt/ScrollBarGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/PanelGuiElement.h"
#include "OgreExt/TextAreaGuiElement.h"
#include "OgreExt/TextBoxGuiElement.h"

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
// The size the window has between tests. Pixel positions are turned into shares of the window with
// these constants, so a test that changes the display mode must put it back.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// Shares one window, engine and layer among the tests of the suite and clears the overlays after
// each test. State set on the layer itself, such as a tooltip, is shared too, so some tests undo
// it themselves.
class GuiRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite deletes just the window; the other two pointers lead into it and must not be
        // used after it is gone.
        window = new GuiTestWindow();
        engine = &window->engine;
        gui = window->gui.get();
        if (!window->available())
            return;
        // Done once for the suite: the font and the solid "Test/..." materials are named by the
        // tests and have to exist before an element refers to them.
        window->loadFont();
        GuiTestWindow::makeSolidMaterials();
    }

    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    void SetUp() override
    {
        // The suite set-up returns early without a display, so each test has to be skipped here,
        // before it touches the layer or the materials.
        if (!window->available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even for a test skipped in SetUp, so the same check is needed
        // again.
        if (!window->available())
            return;
        // Event handling ends before the elements it could deliver to are cleared.
        window->stopEvents();
        window->clear();
    }

    static Ogre::Overlay* overlay(const std::string& name, Ogre::ushort z = 100) { return window->overlay(name, z); }

    // An element of the layer's type `Element`, placed in pixels.
    template <class Element>
    static Element* placed(const std::string& type, const std::string& name, float left, float top, float width,
                           float height)
    {
        // The type string and Element must agree; otherwise the cast gives null and the next line
        // dereferences it.
        auto* element = dynamic_cast<Element*>(GuiManager::getSingleton().createGuiElement(type, name));
        // The numbers below are read in this mode. In the default relative mode a left of 100
        // would mean a hundred window widths.
        element->setMetricsMode(Ogre::GMM_PIXELS);
        element->setPosition(left, top);
        element->setDimensions(width, height);
        return element;
    }

    // An empty material gives a panel that is not drawn but still takes part in hit tests, which
    // makes it a handy root for other elements.
    static PanelGuiElement* panel(const std::string& name, const std::string& material, float left, float top,
                                  float width, float height)
    {
        auto* p = placed<PanelGuiElement>("Panel", name, left, top, width, height);
        if (material.empty())
            p->setTransparent(true);
        else
            p->setMaterialName(material);
        return p;
    }

    static void render() { window->render(); }
    static Ogre::ColourValue pixel(int x, int y) { return window->pixel(x, y); }
    static bool near(const Ogre::ColourValue& a, const Ogre::ColourValue& b) { return GuiTestWindow::near(a, b); }
    static int litPixels(int left, int top, int right, int bottom)
    {
        return window->litPixels(left, top, right, bottom);
    }
    // The right and bottom edges are exclusive: 100 to 120 across and 100 to 140 down covers 20 ×
    // 40 pixels.
    static int pixelsOf(const Ogre::ColourValue& colour, int left, int top, int right, int bottom)
    {
        return window->pixelsOf(colour, left, top, right, bottom);
    }

    // Takes pixels as pixel() does, while the layer wants shares of the window from 0 to 1. The
    // casts keep the division from being an integer one, which would give 0 for points inside.
    // Correct just while the window is 800 × 600.
    static Ogre::OverlayElement* hit(int x, int y)
    {
        return gui->findElementAt(float(x) / WIDTH, float(y) / HEIGHT);
    }

    // Static because the suite's set-up and tear-down are static and the fixture object is made
    // anew for each test.
    static GuiTestWindow* window;
    // Parts of the window, by the names the tests read best with.
    static GlWindowEngine* engine;
    static GuiSystem* gui;
};

// The layer's clock, standing still until the test moves it.
struct StoppedClock
{
    // The source captures this object, so the destructor must take it out again before `now`
    // disappears. Declare the clock at the top of a test so that it is destroyed after the other
    // locals.
    StoppedClock() { Clock::setSource([this] { return now; }); }
    ~StoppedClock() { Clock::setSource({}); }
    std::uint32_t now = 0;
};

GuiTestWindow* GuiRenderTest::window = nullptr;
GlWindowEngine* GuiRenderTest::engine = nullptr;
GuiSystem* GuiRenderTest::gui = nullptr;
}

TEST_F(GuiRenderTest, laterChildCoversTheEarlierOneWhenDrawnAndHit)
{
    Ogre::Overlay* o = overlay("R/Order");
    PanelGuiElement* root = panel("R/Root", "", 0, 0, WIDTH, HEIGHT);
    o->add2D(root);
    // Names sort the other way round, so name order would give the opposite.
    PanelGuiElement* first = panel("R/z", "Test/Red", 100, 100, 200, 200);
    // The squares overlap from 200 to 300 both ways. Pixel (250, 250) lies in both, while (150,
    // 150) belongs to the first alone.
    PanelGuiElement* second = panel("R/a", "Test/Green", 200, 200, 200, 200);
    root->addChild(first);
    root->addChild(second);
    render();
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(150, 150)));
    EXPECT_TRUE(near(Ogre::ColourValue::Green, pixel(250, 250)));
    EXPECT_EQ(second, hit(250, 250));
    EXPECT_EQ(first, hit(150, 150));
    // The root has no material and draws nothing, yet it is hit where no child lies.
    EXPECT_EQ(root, hit(700, 50));

    // Taking the child out and adding it again makes it the last one, which brings it to the top
    // without touching the other child.
    root->removeChild("R/z");
    root->addChild(first);
    render();
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(250, 250)));
    EXPECT_EQ(first, hit(250, 250));
}

TEST_F(GuiRenderTest, eventTransparentAndHiddenElementsAreNotHit)
{
    Ogre::Overlay* o = overlay("R/Transparent");
    PanelGuiElement* root = panel("R/T/Root", "", 0, 0, WIDTH, HEIGHT);
    // Applies to the root alone: its child, the icon, can still be hit.
    root->setEventTransparent(true);
    o->add2D(root);
    PanelGuiElement* icon = panel("R/T/Icon", "Test/Blue", 10, 10, 50, 50);
    root->addChild(icon);
    render();
    EXPECT_EQ(icon, hit(20, 20));
    EXPECT_EQ(nullptr, hit(400, 400));      // the transparent panel lets clicks through
    icon->setEnabled(false);
    EXPECT_EQ(icon, hit(20, 20));           // disabled elements still cover what lies below
    icon->hide();
    EXPECT_EQ(nullptr, hit(20, 20));
    // The point is the window's middle, where just the event-transparent root lies.
    EXPECT_EQ(nullptr, gui->pickElementAt(0.5f, 0.5f, true));   // in tooltip mode too
}

TEST_F(GuiRenderTest, highlightBrightensAndDisabledButtonGreys)
{
    Ogre::Overlay* o = overlay("R/Looks");
    PanelGuiElement* lit = panel("R/Lit", "Test/Grey", 0, 0, 100, 100);
    o->add2D(lit);
    auto* button = placed<ButtonGuiElement>("Button", "R/Btn", 200, 0, 100, 100);
    button->setUpMaterialName("Test/Red");
    o->add2D(button);
    render();
    // Kept as the reference for both the brightened look and the return to normal at the end.
    const Ogre::ColourValue plainGrey = pixel(50, 50);
    EXPECT_TRUE(near(Ogre::ColourValue(0.5f, 0.5f, 0.5f), plainGrey));
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(250, 50)));

    // A period of 0 gives a steady highlight, so the brightness does not depend on when the frame
    // is drawn.
    lit->setLighting(true, 0);
    EXPECT_TRUE(lit->isLighting());
    // Lighting swaps in a derived material named after the chosen one with "/Lit" added.
    // getMaterial() gives the one being drawn, getMaterialName() the one that was chosen.
    EXPECT_EQ("Test/Grey/Lit", lit->getMaterial()->getName());
    EXPECT_EQ("Test/Grey", lit->getMaterialName());   // the chosen name stays
    button->setEnabled(false);
    render();
    EXPECT_GT(pixel(50, 50).r, plainGrey.r + 0.1f);
    const Ogre::ColourValue greyed = pixel(250, 50);
    // Pure red has red 1 and green 0. Greying pulls the two together, so red must fall and green
    // must rise.
    EXPECT_LT(greyed.r, 0.9f);
    EXPECT_GT(greyed.g, 0.2f);

    lit->setMaterialName("Test/Blue");
    EXPECT_EQ("Test/Blue/Lit", lit->getMaterial()->getName());   // a new material is lit too
    lit->setMaterialName("Test/Grey");
    lit->setLighting(false, 0);
    EXPECT_EQ("Test/Grey", lit->getMaterial()->getName());
    button->setEnabled(true);
    render();
    // Both looks must be undone completely; a leftover derived material would show as a different
    // colour here.
    EXPECT_TRUE(near(plainGrey, pixel(50, 50)));
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(250, 50)));
}

TEST_F(GuiRenderTest, wrappedTextAreaDrawsAsManyLinesAsItMeasures)
{
    Ogre::Overlay* o = overlay("R/Text");
    auto* area = dynamic_cast<TextAreaGuiElement*>(GuiManager::getSingleton().createGuiElement("TextArea", "R/Area"));
    area->setMetricsMode(Ogre::GMM_PIXELS);
    area->setFontName("Test/Sans");
    area->setCharHeight(20);
    area->setPosition(10, 10);
    // A height of 0 means no clipping: as many lines are drawn as the wrapping yields. The width
    // of 150 is what the words are wrapped to.
    area->setDimensions(150, 0);
    area->setWordWrapMode(true);
    const StringW text = u"The quick brown fox jumps over the lazy dog again and again";
    area->setCaptionW(text);
    // A text area on its own at an overlay's top level.
    gui->add2D(o, area);
    // A text area is no container and cannot stand at an overlay's top level, so the layer puts it
    // into a parent of its own. That parent must be event-transparent, or an invisible box would
    // catch clicks.
    ASSERT_NE(nullptr, area->getParent());
    EXPECT_TRUE(GuiElement::from(area->getParent())->isEventTransparent());

    const std::size_t lines = area->getLineCount();
    EXPECT_GE(lines, 3u);
    // Wrapped height is the line count times the character height: four lines of 20 would give 80.
    EXPECT_FLOAT_EQ(Ogre::Real(lines * 20), area->getHeightBoxWithFixWidth(text, 150));
    Ogre::Real width = 0;
    Ogre::Real height = 0;
    // This measures the text unwrapped, so the height is that of one line and the width goes
    // beyond the 150 at which it wraps.
    area->getApproxTextBox(text, width, height);
    EXPECT_FLOAT_EQ(20, height);
    EXPECT_GT(width, 150);

    render();
    // The first line starts at y 10, so with four lines the text would end at 90.
    const int bottom = 10 + int(lines) * 20;
    for (std::size_t line = 0; line < lines; ++line)
    {
        SCOPED_TRACE(line);
        // Each line has its own 20-pixel band, the second from 30 to 50. An empty band would mean
        // that fewer lines were drawn than counted.
        EXPECT_GT(litPixels(10, 10 + int(line) * 20, 170, 10 + int(line + 1) * 20), 20);
    }
    // Starts two pixels below the last line to leave room for the edge of the glyphs.
    EXPECT_EQ(0, litPixels(0, bottom + 2, 400, bottom + 60));
    EXPECT_EQ(0, litPixels(165, 0, 400, bottom));   // nothing beyond the wrap width

    // Clipped to two lines, then scrolled to the last ones.
    area->setDimensions(150, 40);
    // A height of 40 shows two lines of 20, so with four lines the last useful first line would be
    // number 2, counted from 0.
    EXPECT_EQ(lines - 2, area->getMaxFirstLine());
    // Far past the end on purpose: the value is clamped, so the view stays filled with the last
    // two lines.
    area->setFirstLine(99);
    EXPECT_EQ(lines - 2, area->getFirstLine());
    render();
    // The second visible row, from 30 to 50, must hold text even at the end of the scroll range.
    EXPECT_GT(litPixels(10, 30, 170, 50), 20);
    EXPECT_EQ(0, litPixels(0, 52, 400, bottom + 20));
}

TEST_F(GuiRenderTest, modalOverlaysStackAndHoldTheInput)
{
    Ogre::Overlay* back = overlay("R/Back", 200);
    back->add2D(panel("R/BackPanel", "Test/Blue", 0, 0, WIDTH, HEIGHT));
    // Lower z-order than the background's 200, so the menu can come out on top just by being
    // raised when shown as modal.
    Ogre::Overlay* menu = overlay("R/Menu", 10);
    // Hidden first, so that showModal() is what brings it up.
    menu->hide();
    PanelGuiElement* menuPanel = panel("R/MenuPanel", "Test/Red", 0, 0, 400, 600);
    menu->add2D(menuPanel);
    Ogre::Overlay* box = overlay("R/Box", 10);
    box->hide();
    PanelGuiElement* boxPanel = panel("R/BoxPanel", "Test/Green", 100, 100, 100, 100);
    box->add2D(boxPanel);

    gui->showModal(menu);
    EXPECT_EQ(menu, gui->getCurrentKeeper());
    render();
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(50, 300)));   // raised above the other overlays
    EXPECT_EQ(menuPanel, hit(50, 300));
    // The background panel does lie at this point, but the menu is 400 wide and does not reach it,
    // so a search confined to the keeper finds nothing.
    EXPECT_EQ(nullptr, hit(600, 300));                           // only the keeper is searched

    gui->showModal(box);
    EXPECT_EQ(box, gui->getCurrentKeeper());
    render();
    EXPECT_TRUE(near(Ogre::ColourValue::Green, pixel(150, 150)));
    EXPECT_EQ(boxPanel, hit(150, 150));
    // The menu is still on the stack and covers this point, but input now belongs to the box.
    EXPECT_EQ(nullptr, hit(50, 300));

    // Hiding the top keeper through the layer takes it off the stack at once, without waiting for
    // an update.
    gui->hide(box);
    EXPECT_EQ(menu, gui->getCurrentKeeper());                    // the menu holds the input again
    EXPECT_EQ(menuPanel, hit(50, 300));

    menu->hide();                                                // hidden past the layer
    // Hiding the overlay directly tells the layer nothing; the update notices that the keeper is
    // no longer visible and drops it.
    gui->_update();
    EXPECT_EQ(nullptr, gui->getCurrentKeeper());
    // With no keeper left, ordinary overlays are searched again.
    EXPECT_EQ("R/BackPanel", hit(600, 300)->getName());
}

TEST_F(GuiRenderTest, sdlMouseClicksReachTheButtonUnderTheCursor)
{
    // Collects the command of each action, so a test can check both who acted and how often.
    struct ActionLog : ActionListener
    {
        void actionPerformed(ActionEvent* event) override { commands.push_back(event->getActionCommand()); }
        std::vector<std::string> commands;
    } log;
    Ogre::Overlay* o = overlay("R/Click");
    PanelGuiElement* root = panel("R/C/Root", "Test/Blue", 0, 0, WIDTH, HEIGHT);
    o->add2D(root);
    auto* button = placed<ButtonGuiElement>("Button", "R/C/OK", 400, 300, 100, 50);
    button->setUpMaterialName("Test/Red");
    button->setDownMaterialName("Test/Green");
    root->addChild(button);
    button->addActionListener(&log);

    window->startEvents();
    render();
    // The cursor is placed in shares of the window. The button spans 400 to 500 and 300 to 350, so
    // this is its centre.
    engine->input->setCursorPosition(450.0f / WIDTH, 325.0f / HEIGHT);

    window->button(true);
    render();
    EXPECT_TRUE(button->getPressState());
    EXPECT_TRUE(near(Ogre::ColourValue::Green, pixel(450, 325)));

    window->button(false);
    render();
    EXPECT_FALSE(button->getPressState());
    // The button was given no command, so it reports its own name. Comparing the whole list also
    // shows that press and release together made a single action.
    EXPECT_EQ(std::vector<std::string>{"R/C/OK"}, log.commands);
}

TEST_F(GuiRenderTest, highlightPulsesWithItsPeriod)
{
    StoppedClock clock;
    Ogre::Overlay* o = overlay("R/Pulse");
    PanelGuiElement* lit = panel("R/Pulse/Panel", "Test/Grey", 0, 0, 100, 100);
    o->add2D(lit);
    // One full pulse takes 1000 units of the stopped clock.
    lit->setLighting(true, 1000);
    // Grey 0.5 blends towards white, brightest half-way through the period.
    struct Case
    {
        std::uint32_t at;
        float red;
    };
    // The red value climbs from 0.5 to 0.7 in the first half of a period and falls back in the
    // second. At 250 it is half-way up, 0.6; at 2500 two periods have passed and the third is at
    // its middle, so 0.7 again.
    const Case cases[] = {{0, 0.5f}, {250, 0.6f}, {500, 0.7f}, {750, 0.6f}, {1000, 0.5f}, {2500, 0.7f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        clock.now = c.at;
        render();
        EXPECT_NEAR(c.red, pixel(50, 50).r, 0.03f);
    }
    lit->setLighting(true, 0);   // steady: no pulse
    clock.now = 0;
    render();
    // A pulse would be at its lowest, 0.5, at time 0; the steady highlight stays at the brightest
    // value instead.
    EXPECT_NEAR(0.7f, pixel(50, 50).r, 0.03f);
}

TEST_F(GuiRenderTest, borderPanelDrawsEachSideWithItsOwnMaterial)
{
    Ogre::Overlay* o = overlay("R/Bar");
    auto* bar = dynamic_cast<BorderPanelGuiElement*>(
        GuiManager::getSingleton().createGuiElement("BorderPanel", "R/Bar/Frame"));
    bar->setMetricsMode(Ogre::GMM_PIXELS);
    bar->setPosition(100, 100);
    bar->setDimensions(300, 40);
    bar->setMaterialName("Test/Red");
    // The sizes are left, right, top and bottom. The frame runs from 100 to 400, so the left side
    // takes 100 to 120, the right 370 to 400, and the centre keeps 250 pixels.
    bar->setBorderSize(20, 30, 0, 0);
    bar->setBorderMaterialName("Test/Grey");
    o->add2D(bar);
    const Ogre::ColourValue grey(0.5f, 0.5f, 0.5f);
    render();
    EXPECT_TRUE(near(grey, pixel(110, 120)));
    EXPECT_TRUE(near(grey, pixel(385, 120)));

    // A side's own material takes the place of the common border material for that side.
    bar->setParameter("border_left_material", "Test/Green");
    bar->setParameter("border_right_material", "Test/Blue");
    render();
    // Whole columns, corners included, and nothing of the border material left.
    EXPECT_EQ(20 * 40, pixelsOf(Ogre::ColourValue::Green, 100, 100, 120, 140));
    EXPECT_EQ(30 * 40, pixelsOf(Ogre::ColourValue::Blue, 370, 100, 400, 140));
    EXPECT_EQ(250 * 40, pixelsOf(Ogre::ColourValue::Red, 120, 100, 370, 140));
    // Looks ten pixels beyond the frame on each side, so a grey strip left at an edge or corner
    // would be counted.
    EXPECT_EQ(0, pixelsOf(grey, 90, 90, 410, 150));
    EXPECT_EQ(0, litPixels(90, 90, 100, 150) + litPixels(400, 90, 410, 150));

    // An empty name drops the side's own material, and the side falls back to the common border
    // material. The other side keeps its own.
    bar->setBorderLeftMaterialName("");
    render();
    EXPECT_TRUE(near(grey, pixel(110, 120)));
    EXPECT_TRUE(near(Ogre::ColourValue::Blue, pixel(385, 120)));
}

TEST_F(GuiRenderTest, sdlKeysEditTheFocusedTextBoxWhoseCaretBlinks)
{
    StoppedClock clock;
    struct ActionLog : ActionListener
    {
        void actionPerformed(ActionEvent* event) override { commands.push_back(event->getActionCommand()); }
        std::vector<std::string> commands;
    } actions;
    struct KeyLog : KeyListener
    {
        void keyPressed(KeyEvent* event) override { pressed.push_back(event->getKey()); }
        std::vector<int> pressed;
    } globalLog;
    // Stands for the program's global key handling, which gets the keys that a focused element
    // does not keep for itself.
    KeyTarget globalKeys;
    globalKeys.addKeyListener(&globalLog);

    Ogre::Overlay* o = overlay("R/Edit");
    PanelGuiElement* root = panel("R/E/Root", "Test/Blue", 0, 0, WIDTH, HEIGHT);
    o->add2D(root);
    auto* box = placed<TextBoxGuiElement>("TextBox", "R/E/Box", 100, 300, 300, 30);
    // No background is drawn, so the blue root shows through and the caret is the only red thing
    // in the box.
    box->setTransparent(true);
    box->setFontName("Test/Sans");
    box->setCharHeight(20);
    box->setCaretMaterialName("Test/Red");
    // The limit that the typing below runs into.
    box->setMaxSymbols(3);
    root->addChild(box);
    box->addActionListener(&actions);
    window->startEvents().getDispatcher().setGlobalTargets(&globalKeys, nullptr, nullptr);

    render();
    EXPECT_FALSE(box->hasKeyFocus());
    // The box with a margin of five pixels: without focus no caret may show, not even just outside
    // the edge.
    EXPECT_EQ(0, pixelsOf(Ogre::ColourValue::Red, 95, 295, 405, 335));

    // The centre of the box, which spans 100 to 400 and 300 to 330.
    engine->input->setCursorPosition(250.0f / WIDTH, 315.0f / HEIGHT);
    window->button(true);
    window->button(false);
    render();
    ASSERT_TRUE(box->hasKeyFocus());
    EXPECT_GT(pixelsOf(Ogre::ColourValue::Red, 100, 300, 103, 330), 20);   // the caret at the start

    // Typed past the limit of three, one taken back.
    window->tap(SDL_SCANCODE_A, "A");
    window->tap(SDL_SCANCODE_B, "B");
    window->tap(SDL_SCANCODE_C, "C");
    window->tap(SDL_SCANCODE_D, "D");
    // If D is refused, this removes C and leaves "AB". Had the limit not held, "ABC" would remain.
    window->tap(SDL_SCANCODE_BACKSPACE);
    render();
    EXPECT_EQ(u"AB", box->getCaptionW());
    EXPECT_EQ(2u, box->getCaretPos());
    Ogre::Real textWidth = 0;
    Ogre::Real textHeight = 0;
    box->getTextArea()->getApproxTextBox(u"AB", textWidth, textHeight);
    // The caret stands right after the text: the box's left edge plus the measured width of "AB".
    // A width of 26.6 would give 127.
    const int caretX = 100 + int(std::lround(textWidth));
    // One pixel of slack to the left and a few to the right allow for rounding and the caret's own
    // width.
    EXPECT_GT(pixelsOf(Ogre::ColourValue::Red, caretX - 1, 300, caretX + 3, 330), 20);
    // The caret must have left its old place at the start of the box.
    EXPECT_EQ(0, pixelsOf(Ogre::ColourValue::Red, 100, 300, caretX - 2, 330));
    EXPECT_GT(litPixels(100, 300, caretX - 2, 330), 20);   // the letters themselves

    clock.now = 500;   // the dark half of the blink
    render();
    EXPECT_EQ(0, pixelsOf(Ogre::ColourValue::Red, 95, 295, 405, 335));
    // One whole blink later the caret shows again, at the same place.
    clock.now = 1000;
    render();
    EXPECT_GT(pixelsOf(Ogre::ColourValue::Red, caretX - 1, 300, caretX + 3, 330), 20);

    // Enter confirms and still reaches the global listeners; the edit keys did not.
    window->tap(SDL_SCANCODE_RETURN);
    render();
    EXPECT_EQ(std::vector<std::string>{"R/E/Box"}, actions.commands);
    EXPECT_EQ(1, std::count(globalLog.pressed.begin(), globalLog.pressed.end(), 28));
    EXPECT_EQ(0, std::count(globalLog.pressed.begin(), globalLog.pressed.end(), 14));

    // A click elsewhere takes the focus and the caret away.
    engine->input->setCursorPosition(0.9f, 0.1f);
    // The cursor is now at (720, 60), on the root and well outside the box.
    window->button(true);
    window->button(false);
    render();
    EXPECT_FALSE(box->hasKeyFocus());
    EXPECT_EQ(0, pixelsOf(Ogre::ColourValue::Red, 95, 295, 405, 335));
}

TEST_F(GuiRenderTest, cursorDrawsAboveModalOverlaysAtTheMouseAndIsNeverHit)
{
    Ogre::Overlay* modal = overlay("R/Modal", 10);
    modal->hide();
    PanelGuiElement* back = panel("R/Modal/Panel", "Test/Blue", 0, 0, WIDTH, HEIGHT);
    modal->add2D(back);
    gui->showModal(modal);
    CursorOverlay cursor;
    Ogre::OverlayContainer* arrow = cursor.getCursorGui();
    arrow->setMaterialName("Test/Green");
    // Unlike the elements made with placed(), the cursor is sized in shares of the window, so 32
    // pixels are 0.04 of its width.
    arrow->setDimensions(32.0f / WIDTH, 32.0f / HEIGHT);
    arrow->show();
    window->startEvents();

    struct Case
    {
        float x;
        float y;
    };
    // Two places, so that a cursor stuck at its first position is noticed: (400, 300) and then
    // (200, 450).
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.25f, 0.75f}})
    {
        SCOPED_TRACE(c.x);
        engine->input->setCursorPosition(c.x, c.y);
        render();
        const int left = int(c.x * WIDTH);
        const int top = int(c.y * HEIGHT);
        // The hot spot is the top-left corner.
        EXPECT_EQ(30 * 30, pixelsOf(Ogre::ColourValue::Green, left + 1, top + 1, left + 31, top + 31));
        // Two pixels outside the corner the panel behind must show, so the picture does not reach
        // above or left of the mouse position.
        EXPECT_TRUE(near(Ogre::ColourValue::Blue, pixel(left - 2, top - 2)));
        // The cursor is 32 pixels wide and high, so 34 is just past its far corner.
        EXPECT_TRUE(near(Ogre::ColourValue::Blue, pixel(left + 34, top + 34)));
        EXPECT_EQ(back, hit(left + 10, top + 10));
        // Adding 0.01 moves 8 pixels right and 6 down, a point still covered by the cursor;
        // tooltip picking must look through it as well.
        EXPECT_EQ(back, gui->pickElementAt(c.x + 0.01f, c.y + 0.01f, true));
    }
    // The layer outlives this test, so the overlay is taken off the modal stack before it is
    // cleared.
    gui->hide(modal);
}

// A campaign draws the cursor plain while it loads and gives it a pictured
// look afterwards: the whole picture must cover the cursor, not one texel.
TEST_F(GuiRenderTest, cursorShowsTheWholePictureOfALookSetAfterAPlainOne)
{
    Ogre::Overlay* o = overlay("R/CursorBack");
    o->add2D(panel("R/CursorBack/Panel", "Test/Blue", 0, 0, WIDTH, HEIGHT));
    o->show();
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // With no texture and no lighting this material draws plain white, which the first check
    // relies on.
    materials.create("R/PlainCursor", "General")->setLightingEnabled(false);
    // One texel wide and two high, so the upper and lower halves of the cursor tell which part of
    // the picture is shown.
    Ogre::Image halves(Ogre::PF_BYTE_RGBA, 1, 2);
    const Ogre::uchar redOverGreen[] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::copy(std::begin(redOverGreen), std::end(redOverGreen), halves.getData());
    // The texture must exist under this name before the material refers to it, since no image file
    // stands behind it.
    Ogre::TextureManager::getSingleton().loadImage("R/CursorHalvesTex", "General", halves);
    const Ogre::MaterialPtr pictured = materials.create("R/PicturedCursor", "General");
    pictured->setLightingEnabled(false);
    Ogre::TextureUnitState* unit = pictured->getTechnique(0)->getPass(0)->createTextureUnitState("R/CursorHalvesTex");
    // Without filtering the two texels meet in a sharp edge instead of blending into each other.
    unit->setTextureFiltering(Ogre::TFO_NONE);
    // Clamping keeps the opposite edge from bleeding in at the top and bottom.
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);

    CursorOverlay cursor;
    Ogre::OverlayContainer* arrow = cursor.getCursorGui();
    arrow->setMaterialName("R/PlainCursor");
    arrow->setDimensions(32.0f / WIDTH, 32.0f / HEIGHT);
    arrow->show();
    engine->input->setCursorPosition(0.5f, 0.5f);
    window->startEvents();
    render();
    EXPECT_TRUE(near(Ogre::ColourValue::White, pixel(WIDTH / 2 + 16, HEIGHT / 2 + 16)));

    // Changes the look while the cursor is already on show, so texture coordinates that suit the
    // plain material must not linger.
    arrow->setMaterialName("R/PicturedCursor");
    render();
    // The 32-pixel cursor is split at 16: offset 4 lies in the red half and offset 28 in the green
    // one. If one texel covered it all, both probes would have the same colour.
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(WIDTH / 2 + 16, HEIGHT / 2 + 4)));
    EXPECT_TRUE(near(Ogre::ColourValue::Green, pixel(WIDTH / 2 + 16, HEIGHT / 2 + 28)));
}

TEST_F(GuiRenderTest, viewportChangeShowsForOneFrameAndPixelElementsKeepTheirSize)
{
    Ogre::Overlay* o = overlay("R/Viewport");
    o->add2D(panel("R/V/Panel", "Test/Red", 100, 100, 100, 100));
    render();
    // A frame drawn at an unchanged size must not raise the flag.
    EXPECT_FALSE(gui->hasViewportChanged());
    ASSERT_TRUE(engine->display->changeMode(640, 480, 32));
    render();
    // The flag is raised by the frame that first meets the new size and dropped by the next one,
    // so whoever reacts to it has to look once per frame.
    EXPECT_TRUE(gui->hasViewportChanged());
    EXPECT_EQ(640, gui->getViewportWidth());
    EXPECT_EQ(480, gui->getViewportHeight());
    // Counts over the whole new window. Had the panel shrunk with the window, it would cover 80 ×
    // 80 pixels instead of 100 × 100.
    EXPECT_EQ(100 * 100, pixelsOf(Ogre::ColourValue::Red, 0, 0, 640, 480));
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(101, 101)));
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(198, 198)));
    render();
    EXPECT_FALSE(gui->hasViewportChanged());

    // The window is shared, and later tests count on 800 × 600.
    engine->display->changeMode(WIDTH, HEIGHT, 32);
    // The layer takes over the size when a frame is drawn, so one is drawn before the test ends.
    render();
    EXPECT_EQ(WIDTH, gui->getViewportWidth());
}

// Font names need a loaded font, so they are checked here rather than with the
// other parameters.
TEST_F(GuiRenderTest, fontParametersNameTheFontInUse)
{
    struct Case
    {
        const char* type;
        const char* parameter;
    };
    // Buttons name the font of their caption, while text elements name their own, hence the two
    // parameter names.
    const Case cases[] = {{"TextArea", "font_name"}, {"TextBox", "font_name"}, {"Button", "caption_font"},
                          {"BorderButton", "caption_font"}};
    // Gives each element a name of its own, such as "R/Font/0", because a name already taken
    // raises.
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Ogre::OverlayElement* element =
            GuiManager::getSingleton().createGuiElement(c.type, "R/Font/" + std::to_string(made++))->getOverlayElement();
        EXPECT_TRUE(element->setParameter(c.parameter, "Test/Sans"));
        EXPECT_EQ("Test/Sans", element->getParameter(c.parameter));
        element->setParameter(c.parameter, "Test/NoSuchFont");   // logged, the font stays
        EXPECT_EQ("Test/Sans", element->getParameter(c.parameter));
    }
}

TEST_F(GuiRenderTest, everyElementTypeFromAnOverlayScriptDrawsAndIsHit)
{
    // One property a line: the script compiler reads the rest of a line as the
    // first property's value.
    const std::string script = R"(
template container Button(S/Arrow)
{
    metrics_mode pixels
    width 20
    height 20
    button_up_material Test/Red
}
template container Panel(S/Thumb)
{
    metrics_mode pixels
    material Test/Green
}
Script/All
{
    zorder 100
    container Panel(S/Root)
    {
        metrics_mode pixels
        width 800
        height 600
        transparent true
        container Panel(S/Panel)
        {
            metrics_mode pixels
            left 10
            top 10
            width 50
            height 50
            material Test/Red
            tooltip Rot
        }
        container BorderPanel(S/Border)
        {
            metrics_mode pixels
            left 70
            top 10
            width 50
            height 50
            material Test/Green
            border_size 10 10 10 10
            border_material Test/Blue
        }
        element TextArea(S/Text)
        {
            metrics_mode pixels
            left 130
            top 10
            width 100
            height 20
            font_name Test/Sans
            char_height 20
            caption Hallo
        }
        container Button(S/Button)
        {
            metrics_mode pixels
            left 250
            top 10
            width 50
            height 50
            button_up_material Test/Red
        }
        container BorderButton(S/BorderButton)
        {
            metrics_mode pixels
            left 310
            top 10
            width 50
            height 50
            button_up_material Test/Blue
        }
        container ScrollBar(S/Bar)
        {
            metrics_mode pixels
            left 400
            top 10
            width 20
            height 200
            up_button S/Arrow
            down_button S/Arrow
            thumb S/Thumb
            track_material Test/Grey
        }
        container TextBox(S/Box)
        {
            metrics_mode pixels
            left 450
            top 10
            width 100
            height 30
            material Test/Grey
            font_name Test/Sans
        }
    }
}
)";
    // The stream reads straight from the string: the first flag says that it must not free the
    // memory, the second that it is read-only. The string has to live until parsing is done.
    Ogre::DataStreamPtr stream(
        new Ogre::MemoryDataStream("all.overlay", const_cast<char*>(script.data()), script.size(), false, true));
    Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
    Ogre::Overlay* o = Ogre::OverlayManager::getSingleton().getByName("Script/All");
    ASSERT_NE(nullptr, o);
    // The script made this overlay, not overlay(), so it is handed to the window to be cleared
    // with the others.
    window->own(o);
    // Overlays start out hidden, those from scripts included.
    o->show();
    auto* bar = dynamic_cast<ScrollBarGuiElement*>(GuiManager::getSingleton().getGuiElement("S/Bar"));
    ASSERT_NE(nullptr, bar);
    // The bar starts at y 10 and its upper arrow takes 20, so the track runs from 30 to 190 and
    // the thumb covers 30 to 110.
    bar->setLimits(0, 10, 20);   // the thumb takes half of the 160 px track
    render();

    const Ogre::ColourValue grey(0.5f, 0.5f, 0.5f);
    // A point to probe, with the colour drawn there and the element that must be hit there.
    struct Case
    {
        const char* name;
        const char* type;
        int x;
        int y;
        Ogre::ColourValue colour;
    };
    // The border panel is probed twice, in its centre and at x 73 within its left border from 70
    // to 80; both must hit the same element. The bar's parts carry the bar's name, not that of the
    // template they are made from.
    const Case cases[] = {
        {"S/Panel", "Panel", 35, 35, Ogre::ColourValue::Red},
        {"S/Border", "BorderPanel", 95, 35, Ogre::ColourValue::Green},
        {"S/Border", "BorderPanel", 73, 35, Ogre::ColourValue::Blue},
        {"S/Button", "Button", 275, 35, Ogre::ColourValue::Red},
        {"S/BorderButton", "BorderButton", 335, 35, Ogre::ColourValue::Blue},
        {"S/Bar/Up", "Button", 410, 20, Ogre::ColourValue::Red},
        {"S/Bar/Thumb", "Panel", 410, 60, Ogre::ColourValue::Green},
        {"S/Bar", "ScrollBar", 410, 150, grey},
        {"S/Box", "TextBox", 540, 25, grey},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.x));
        EXPECT_TRUE(near(c.colour, pixel(c.x, c.y)));
        Ogre::OverlayElement* found = hit(c.x, c.y);
        // Must stop here on null, since the next lines dereference the result.
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(c.name, found->getName());
        EXPECT_EQ(c.type, found->getTypeName());
    }
    EXPECT_GT(litPixels(130, 10, 230, 30), 20);
    EXPECT_EQ("S/Text", hit(140, 20)->getName());
    // Picking in tooltip mode at the panel's centre leads to the text given by its tooltip
    // property.
    EXPECT_EQ(u"Rot", GuiElement::from(gui->pickElementAt(35.0f / WIDTH, 35.0f / HEIGHT, true))->getToolTip());

    bar->setTopVisible(10);   // the thumb moves to the end of the track
    render();
    EXPECT_TRUE(near(grey, pixel(410, 60)));
    // The thumb now covers 110 to 190, so the two probes have swapped colours.
    EXPECT_TRUE(near(Ogre::ColourValue::Green, pixel(410, 150)));
}

TEST_F(GuiRenderTest, sdlMouseReachesTheTooltipListenerAndTheElementUnderTheCursor)
{
    // One log for both kinds of event, used three times, so that a mix-up between the receivers
    // shows.
    struct MotionLog : MouseMotionListener, ActionListener
    {
        void mouseMoved(MouseEvent*) override { ++moves; }
        void actionPerformed(ActionEvent* event) override { commands.push_back(event->getActionCommand()); }
        int moves = 0;
        std::vector<std::string> commands;
    } tooltipLog, panelLog, buttonLog;

    Ogre::Overlay* o = overlay("R/Motion");
    PanelGuiElement* target = panel("R/M/Target", "Test/Red", 100, 100, 200, 200);
    o->add2D(target);
    target->addMouseMotionListener(&panelLog);
    auto* button = placed<ButtonGuiElement>("Button", "R/M/Hold", 400, 100, 100, 100);
    button->setUpMaterialName("Test/Red");
    button->setDownMaterialName("Test/Green");
    // In this mode the mouse leaves the pressed look alone, unlike the button in the click test
    // above.
    button->setChangeMode(0);
    button->addActionListener(&buttonLog);
    o->add2D(button);
    // The tooltip lies over the target and is drawn, but is never the one hit.
    Ogre::Overlay* tips = overlay("R/Tips", 600);
    PanelGuiElement* tip = panel("R/M/Tip", "Test/Blue", 150, 150, 100, 100);
    tips->add2D(tip);
    window->startEvents();
    // Makes the panel the layer's tooltip, which also takes it out of hit testing, and sends mouse
    // motion to the given listener.
    gui->setTooltipGui(tip, &tooltipLog);
    render();   // pixel-metric elements know their screen place only once drawn

    // The point lies within both the tip, 150 to 250, and the target, 100 to 300.
    engine->input->setCursorPosition(200.0f / WIDTH, 200.0f / HEIGHT);
    // A real movement of one pixel, so that SDL reports motion.
    window->moveBy(1, 0);
    render();
    // The tooltip listener hears the motion as well as the target; neither takes it away from the
    // other.
    EXPECT_GT(tooltipLog.moves, 0);
    EXPECT_GT(panelLog.moves, 0);
    EXPECT_TRUE(near(Ogre::ColourValue::Blue, pixel(200, 200)));
    EXPECT_EQ(target, hit(200, 200));

    // Change mode 0: a click acts, but only the program presses the button.
    engine->input->setCursorPosition(450.0f / WIDTH, 150.0f / HEIGHT);
    window->button(true);
    render();
    // Still red while the mouse button is held: the down material does not appear.
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(450, 150)));
    window->button(false);
    render();
    // The action is reported all the same, once for the whole click.
    EXPECT_EQ(std::vector<std::string>{"R/M/Hold"}, buttonLog.commands);
    EXPECT_TRUE(near(Ogre::ColourValue::Red, pixel(450, 150)));
    button->setPressState(true);
    render();
    EXPECT_TRUE(near(Ogre::ColourValue::Green, pixel(450, 150)));
    // The layer lives on after this test, while the listener is a local and the tip is cleared, so
    // both are taken out of it.
    gui->setTooltipGui(nullptr, nullptr);
}
