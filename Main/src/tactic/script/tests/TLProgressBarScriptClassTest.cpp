/*
 * Calls progress bars from Lua through their script objects and checks the outcome on the C++ bar
 * and in Lua globals. The base fixture holds one context and one script class, while each test
 * makes its own bars and hands them over with give, so a bar can be destroyed while Lua still
 * holds its object. A second small script class shares a method name with the bar's class to show
 * that the two stay apart. The last fixture adds a window and overlay elements for the checks on
 * visibility and size, and skips where no display is available.
 */
#include "TLProgressBarScriptClass.h"

#include "GuiTestWindow.h"
#include "ScriptTestSupport.h"

#include <OgreOverlayElement.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Keeps the last position it was given; values still at 0 show that no call reached it.
struct Marker : ScriptTarget
{
    float x = 0.0f;
    float y = 0.0f;
};

// Another class with a method of the same name as the bar's.
class MarkerScriptClass : public ScriptClass<Marker>
{
public:
    explicit MarkerScriptClass(const ScriptContextRef& context) : ScriptClass(context)
    {
        registerMethod("set_position", &MarkerScriptClass::setPosition);
    }

private:
    void setPosition(const LuaObject& self, float x, float y)
    {
        Marker* marker = getPtr(self);
        marker->x = x;
        marker->y = y;
    }
};

class TLProgressBarScriptClassTest : public testing::Test
{
protected:
    TLProgressBarScriptClassTest()
        : context(makeShared<ScriptContext>("Default")), bars(std::make_unique<TLProgressBarScriptClass>(context))
    {
        // Collects the alerts in a Lua global, which a failing test prints to explain itself.
        captureAlerts(*context);
    }
    int run(const std::string& code) { return context->doString(code); }
    // Makes a new script object on each call, even for the same bar. The bar stays the caller's.
    void give(const std::string& name, CProgressBar* bar) { context->setGlobal(name, bars->makeScriptObject(bar)); }

    ScriptTestEnvironment env;
    ScriptContextRef context;
    // Declared after the context it is built from: members are constructed in declaration order
    // and destroyed in reverse.
    std::unique_ptr<TLProgressBarScriptClass> bars;
};
}

TEST_F(TLProgressBarScriptClassTest, currentMaxRoundTrips)
{
    CProgressBar bar(nullptr);
    give("bar", &bar);
    // 0.25 is exact both as a float and as a Lua number, so the checks can ask for equality.
    ASSERT_EQ(0, run("bar:set_current_max (0.25) m = bar:get_current_max ()"));
    EXPECT_EQ(0.25f, bar.getCurrentMax());
    EXPECT_EQ(0.25, context->getGlobal("m").getNumber());
}

TEST_F(TLProgressBarScriptClassTest, twoObjectsOfOneBarAreDifferentTablesCallingTheSameGlobals)
{
    CProgressBar bar(nullptr);
    give("a", &bar);
    give("b", &bar);
    // Lua compares tables by identity, so a and b differ, yet their methods are the same global
    // function under its unique name. The 4 set through a is read through b because both lead to
    // one bar.
    ASSERT_EQ(0, run("same_table = a == b  same_method = a.get_current_max == b.get_current_max "
                     "global = a.set_current_max == " + bars->uniqueName("set_current_max") +
                     "  a:set_current_max (4)  m = b:get_current_max ()"));
    EXPECT_FALSE(context->getGlobal("same_table").getBoolean());
    EXPECT_TRUE(context->getGlobal("same_method").getBoolean());
    EXPECT_TRUE(context->getGlobal("global").getBoolean());
    EXPECT_EQ(4, context->getGlobal("m").getNumber());
}

TEST_F(TLProgressBarScriptClassTest, sameMethodNameInAnotherClassIsAnotherGlobal)
{
    MarkerScriptClass markers(context);
    EXPECT_NE(bars->getId(), markers.getId());
    EXPECT_NE(bars->uniqueName("set_position"), markers.uniqueName("set_position"));
    Marker marker;
    CProgressBar bar(nullptr);
    give("bar", &bar);
    context->setGlobal("marker", markers.makeScriptObject(&marker));
    // Had the two methods shared a global, the later call with 7 and 8 could have ended in the
    // wrong class; the marker must still hold 3 and 4.
    ASSERT_EQ(0, run("marker:set_position (3, 4) bar:set_position (7, 8) differ = marker.set_position ~= bar.set_position"));
    EXPECT_TRUE(context->getGlobal("differ").getBoolean());
    EXPECT_EQ(3.0f, marker.x);
    EXPECT_EQ(4.0f, marker.y);
}

TEST_F(TLProgressBarScriptClassTest, methodsOnAnObjectWithoutALiveBarGiveTheNeutralResult)
{
    MarkerScriptClass markers(context);
    Marker marker;
    CProgressBar kept(nullptr);
    auto destroyed = std::make_unique<CProgressBar>(nullptr);
    give("kept", &kept);
    give("gone", destroyed.get());
    context->setGlobal("marker", markers.makeScriptObject(&marker));
    destroyed.reset();
    // A bar that is gone, tables whose _ptr is absent or of the wrong type, a live pointer of
    // another class, and values that are no table at all.
    const char* objects[] = {
        "gone", "{}", "{_ptr = 5}", "{_ptr = {}}", "{_ptr = marker._ptr}", "marker", "nil", "7",
    };
    for (const char* object : objects)
    {
        SCOPED_TRACE(object);
        const std::string self = std::string("local o = ") + object + " ";
        // The methods are taken from kept with a dot and given o as self. With o:method the nil
        // and the number would fail in Lua before the method was reached.
        ASSERT_EQ(0, run(self + "kept.set_current_max (o, 9) kept.set_visible (o, true) kept.update_progress (o, 1, false) "
                                "kept.set_dimensions (o, 10, 10) kept.set_position (o, 1, 1) m = kept.get_current_max (o)"))
            << globalText(*context, "alerts");
        EXPECT_EQ(0, context->getGlobal("m").getNumber());
        // Still the initial maximum, not 9: lending its functions does not make kept the target.
        EXPECT_EQ(1.0f, kept.getCurrentMax());
    }
    EXPECT_EQ(0.0f, marker.x);
}

namespace
{
const char* const BAR_TEMPLATE =
    "template container BorderPanel(Common/ProgressBarBack)\n{\n metrics_mode pixels\n material Test/Grey\n"
    " container Panel(Common/ProgressBar)\n {\n  metrics_mode pixels\n  material Test/Red\n }\n"
    " element TextArea(Common/ProgressBarInfo)\n {\n  metrics_mode pixels\n  font_name Test/Sans\n"
    "  char_height 16\n }\n}\n";

class TLProgressBarScriptClassWindowTest : public TLProgressBarScriptClassTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs.
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        CProgressBar::setRenderWindowName(GlWindowEngine::WINDOW_NAME);
        // Font and materials come before the parse because the template refers to them by name.
        window.loadFont();
        GuiTestWindow::makeSolidMaterials();
        GuiTestWindow::parse(BAR_TEMPLATE, "bar.overlay");
        overlay = window.overlay("Bars");
    }
    // The name is set on the class and would otherwise stay for later tests.
    void TearDown() override { CProgressBar::setRenderWindowName(""); }

    GuiTestWindow window;
    Ogre::Overlay* overlay = nullptr;
};
}

TEST_F(TLProgressBarScriptClassWindowTest, methodsDriveTheBar)
{
    CProgressBar bar(overlay, 400, 24, 200, 500);
    ASSERT_TRUE(bar.hasElements());
    // Hidden first, so that showing it from Lua is a visible change.
    bar.hide();
    give("bar", &bar);

    // 0 is true in Lua: the bar shows.
    ASSERT_EQ(0, run("bar:set_visible (0)"));
    EXPECT_TRUE(bar.isVisible());
    ASSERT_EQ(0, run("bar:update_progress (0.5, false)"));
    EXPECT_FLOAT_EQ(0.5f, bar.getProgress());
    const float halfWidth = bar.getBarElement()->getWidth();
    EXPECT_GT(halfWidth, 0.0f);
    // With true the value is added to the progress: 0.5 + 0.25 = 0.75. With false, as above, it
    // replaces it.
    ASSERT_EQ(0, run("bar:update_progress (0.25, true)"));
    EXPECT_FLOAT_EQ(0.75f, bar.getProgress());
    EXPECT_GT(bar.getBarElement()->getWidth(), halfWidth);

    ASSERT_EQ(0, run("bar:set_dimensions (300, 30) bar:set_position (120, 40)"));
    EXPECT_EQ(300.0f, bar.getBackElement()->getWidth());
    EXPECT_EQ(30.0f, bar.getBackElement()->getHeight());
    EXPECT_EQ(120.0f, bar.getBackElement()->getLeft());
    EXPECT_EQ(40.0f, bar.getBackElement()->getTop());

    ASSERT_EQ(0, run("bar:set_visible (nil)"));
    EXPECT_FALSE(bar.isVisible());
    // Done while the overlay and the window still exist; both outlive this local bar.
    bar.destroyElements();
}
