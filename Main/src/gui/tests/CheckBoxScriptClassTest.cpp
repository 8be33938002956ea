/*
 * Drives a check box from Lua and compares three views of it: the engine element's state, the
 * state the script reads back and the action events a listener receives. The second test covers
 * script objects whose element is of another type, was never there or has been destroyed.
 */
#include "CheckBoxScriptClass.h"

#include "GuiScriptTestSupport.h"

#include <OgreExt/ActionEvent.h>
#include <QMGuiCtrls/CCheckBoxGuiElement.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <gtest/gtest.h>

namespace
{
// Keeps the command of each event in order, so both the number of events and the last command can
// be checked.
struct CommandLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override { commands.push_back(event->getActionCommand()); }
    std::vector<std::string> commands;
};
}

TEST(CheckBoxScriptClass, setStateReportsCheckEvenWithoutAChange)
{
    GuiScriptFixture fixture;
    QM::QuillmarGuiPlugin().initialise();
    ASSERT_EQ(0, fixture.run("ge_create('CheckBox', 'C') box = get_checkbox('C')"));
    auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(fixture.element("C")->getOverlayElement());
    ASSERT_NE(nullptr, box);
    CommandLog log;
    box->addActionListener(&log);
    // The event counts add up over the steps. The second set_state(true) changes nothing but still
    // raises the count from 1 to 2, and a call without an argument counts as false.
    const struct { const char* code; bool state; std::size_t events; } steps[] = {
        {"box:set_state(true)", true, 1}, {"box:set_state(true)", true, 2}, {"box:set_state(false)", false, 3},
        {"box:set_state()", false, 4},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.code);
        ASSERT_EQ(0, fixture.run(std::string(step.code) + " state = box:get_state()"));
        EXPECT_EQ(step.state, box->getState());
        EXPECT_EQ(step.state, fixture.context->getGlobal("state").getBoolean());
        EXPECT_EQ(step.events, log.commands.size());
    }
    EXPECT_EQ("check", log.commands.back());
}

TEST(CheckBoxScriptClass, methodsOnAnotherElementTypeRaiseLuaErrors)
{
    GuiScriptFixture fixture;
    QM::QuillmarGuiPlugin().initialise();
    // get_checkbox() gives an object even for a panel, and the type is checked when a method is
    // called. An unknown name gives nil at once.
    ASSERT_EQ(0, fixture.run("ge_create('Panel', 'P') panel = get_checkbox('P') missing = tostring(get_checkbox('X'))"));
    EXPECT_EQ("nil", fixture.global("missing"));
    // The last call destroys the panel, so it has to come after the two that need it to exist.
    for (const char* call : {"panel:get_state()", "panel:set_state(true)", "ge_destroy('P') panel:get_state()"})
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(LUA_ERRRUN, fixture.run(call));
    }
    EXPECT_NE(std::string::npos, fixture.global("alerts").find("'P' is no check box"));
    EXPECT_NE(std::string::npos, fixture.global("alerts").find("no longer exists"));
}
