/*
 * Checks the holder of a one-shot click handler: which mouse bits reach the handler, who hears the
 * next click, and how the script function sl_call_disposable_handler runs it. A CountingTarget
 * counts its clicks and answers with its successor, so a test reads both the calls made and the
 * handler left behind.
 */
#include "SLDisposableHandler.h"

#include "ScriptContext.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Counts its clicks and names the handler that hears the next one.
struct CountingTarget : SLDisposableTarget
{
    SLDisposableTarget* onDisposableClick() override
    {
        ++clicks;
        return next;
    }
    int clicks = 0;
    SLDisposableTarget* next = nullptr;
};

class SLDisposableHandlerTest : public ::testing::Test
{
protected:
    ScriptTestEnvironment env;
    // Declared before the holder so that it is destroyed after it; the pointer lets a test end the
    // holder early.
    ScriptContext context{"Default"};
    std::unique_ptr<SLDisposableHandler> holder = std::make_unique<SLDisposableHandler>(context);
};
}

TEST_F(SLDisposableHandlerTest, aHandlerFiresForTheBitsOfItsMask)
{
    struct Case { int mask; int bit; bool fired; };
    // A mask fires when it shares a bit with the click, as 10 (8 + 2) does with 8. Mask 0 accepts
    // the tested bit too, while 16 shares none with 1, 2, 4 or 8.
    const Case cases[] = {
        {1, 1, true}, {1, 2, false}, {0, 8, true}, {10, 8, true},
        {16, 1, false}, {16, 2, false}, {16, 4, false}, {16, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mask) + " " + std::to_string(c.bit));
        CountingTarget target;
        holder->setHandler(&target, c.mask);
        holder->fire(c.bit);
        EXPECT_EQ(c.fired ? 1 : 0, target.clicks);
        // A fired target answers null, which empties the holder; one that did not fire stays
        // installed.
        EXPECT_EQ(c.fired ? nullptr : &target, holder->getHandler());
    }
}

TEST_F(SLDisposableHandlerTest, theAnswerOfAHandlerHearsTheNextClick)
{
    CountingTarget second;
    CountingTarget first;
    first.next = &second;
    // Naming itself keeps a target installed, so three clicks give one to first and two to second.
    second.next = &second;
    holder->setHandler(&first, 0);
    holder->fire(SLDisposableHandler::LEFT_RELEASE);
    holder->fire(SLDisposableHandler::RIGHT_PRESS);
    holder->fire(SLDisposableHandler::LEFT_PRESS);
    EXPECT_EQ(1, first.clicks);
    EXPECT_EQ(2, second.clicks);
    EXPECT_EQ(&second, holder->getHandler());
}

TEST_F(SLDisposableHandlerTest, theScriptFunctionRunsTheHandlerOnceWhateverItsMask)
{
    CountingTarget target;
    target.next = &target;
    holder->setHandler(&target, SLDisposableHandler::SCRIPT_ONLY);
    EXPECT_EQ(theSLDisposableHandler, holder.get());
    // The target names itself again, yet the second call finds no handler: the script path drops
    // the answer. That empty call is no script error.
    ASSERT_EQ(0, context.doString("sl_call_disposable_handler() sl_call_disposable_handler()"));
    EXPECT_EQ(1, target.clicks);
    EXPECT_EQ(nullptr, holder->getHandler());
}

TEST_F(SLDisposableHandlerTest, theScriptFunctionOutlivingTheHolderIsAScriptError)
{
    captureAlerts(context);
    // The function stays known to the script after its holder is gone, so the call must fail
    // cleanly and raise an alert.
    holder.reset();
    EXPECT_EQ(nullptr, theSLDisposableHandler);
    EXPECT_NE(0, context.doString("sl_call_disposable_handler()"));
    EXPECT_FALSE(globalText(context, "alerts").empty());
}
