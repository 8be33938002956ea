#include "OgreExt/ButtonState.h"

#include <gtest/gtest.h>

#include <string>

using namespace OgreExt;
using Look = ButtonState::Look;

namespace
{
// Steps: e entered, x exited, p pressed, r released, S setPressState(true),
// s setPressState(false), d disabled, E enabled.
ButtonState run(int changeMode, const std::string& steps)
{
    ButtonState state;
    state.setChangeMode(changeMode);
    for (char step : steps)
    {
        switch (step)
        {
        case 'e': state.mouseEntered(); break;
        case 'x': state.mouseExited(); break;
        case 'p': state.mousePressed(); break;
        case 'r': state.mouseReleased(); break;
        case 'S': state.setPressState(true); break;
        case 's': state.setPressState(false); break;
        case 'd': state.setEnabled(false); break;
        case 'E': state.setEnabled(true); break;
        }
    }
    return state;
}
}

TEST(ButtonState, looksFollowPressStateHoverAndChangeMode)
{
    struct Case
    {
        int mode;
        const char* steps;
        Look look;
        bool pressed;
    };
    const Case cases[] = {
        {1, "", Look::Up, false},
        {1, "e", Look::HiliteUp, false},
        {1, "ep", Look::HiliteDown, true},          // momentary: down while held
        {1, "epr", Look::HiliteUp, false},          // and up again on release
        {1, "epx", Look::Up, false},                // dragged off: shown up
        {1, "epxe", Look::HiliteDown, true},        // and down again when back
        {1, "S", Look::Down, true},                 // the program can still latch it
        {1, "eS", Look::HiliteDown, true},
        {0, "ep", Look::HiliteUp, false},           // mode 0: the mouse does not press it
        {0, "epr", Look::HiliteUp, false},
        {0, "Sepr", Look::HiliteDown, true},        // it stays as the program set it
        {0, "Ss", Look::Up, false},
        {1, "d", Look::Disabled, false},
        {1, "dS", Look::Disabled, false},           // ignored while disabled
        {1, "dSE", Look::Up, false},
        {1, "epd", Look::Disabled, false},          // disabling drops hover and the held press
        {1, "epdE", Look::Up, false},
        {1, "de", Look::Disabled, false},
        {0, "SdE", Look::Down, true},               // a latched state survives a disable
        {0, "SdEs", Look::Up, false},               // and can be reset once enabled
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.steps);
        const ButtonState state = run(c.mode, c.steps);
        EXPECT_EQ(c.look, state.getLook());
        EXPECT_EQ(c.pressed, state.getPressState());
    }
}

TEST(ButtonState, setPressStateReportsWhetherItWasApplied)
{
    ButtonState state;
    EXPECT_TRUE(state.setPressState(true));
    state.setEnabled(false);
    EXPECT_FALSE(state.setPressState(false));
    EXPECT_TRUE(state.getPressState());
}
