/*
 * Checks the modifier bits and the consumed flag of input events built by hand, without an input
 * system behind them.
 */
#include "OgreExt/InputEvent.h"
#include "OgreExt/MouseEvent.h"

#include <gtest/gtest.h>

using OgreExt::InputEvent;

TEST(InputEvent, modifierQueriesReadTheirOwnBitOnly)
{
    struct Case { int modifiers; bool shift; bool control; bool meta; bool alt; };
    // Shift, control, meta and alt are 1, 2, 4 and 8. The rows with higher bits show that those
    // answer no query, and 0xF = 1+2+4+8 sets all four.
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, false, false, false},
        {2, false, true, false, false},
        {4, false, false, true, false},
        {8, false, false, false, true},
        {16 | 32 | 64 | 128, false, false, false, false},
        {0x40000010, false, false, false, false},
        {0xF, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.modifiers);
        const InputEvent event(nullptr, 500, 0, c.modifiers);
        EXPECT_EQ(c.shift, event.isShiftDown());
        EXPECT_EQ(c.control, event.isControlDown());
        EXPECT_EQ(c.meta, event.isMetaDown());
        EXPECT_EQ(c.alt, event.isAltDown());
        EXPECT_EQ(c.modifiers, event.getModifiers());
    }
}

TEST(InputEvent, consumingIsSticky)
{
    OgreExt::MouseEvent event(nullptr, OgreExt::MouseEvent::MOUSE_PRESSED, 10, 16, 0.25f, 0.75f, 16);
    EXPECT_FALSE(event.isConsumed());
    event.consume();
    // A second call must leave the event consumed rather than toggle it back.
    event.consume();
    EXPECT_TRUE(event.isConsumed());
    EXPECT_EQ(16, event.getButtonID());
    EXPECT_EQ(10u, event.getWhen());
}
