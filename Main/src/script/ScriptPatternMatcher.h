#pragma once

#include <cstddef>

struct lua_State;

// Counts the work a library function does inside one call and lets the
// state's watch look every few thousand steps (ScriptWatch::look), so that
// the time limit and a close request stop a script stuck in one call as they
// stop a loop of instructions.  Trivially destructible: the look may leave by
// longjmp.
class ScriptStepCounter
{
public:
    explicit ScriptStepCounter(lua_State* state) : mState(state) {}
    // `steps` of about a comparison each.
    void count(std::size_t steps);

private:
    lua_State* mState;
    std::size_t mUntilLook = STEPS_PER_LOOK;
    static constexpr std::size_t STEPS_PER_LOOK = 4096;
};

// Lua 5.1's pattern matching (the patterns of string.find, match, gmatch and
// gsub), with every step counted by a ScriptStepCounter and the recursion
// bounded, so that no pattern can hold the game or overflow its stack.
// Patterns end at their first zero byte, as Lua 5.1 reads them; the subject
// is a Lua string, whose terminating zero the frontier and balance items
// read at its end, as Lua 5.1's do.  Errors are Lua errors with Lua 5.1's
// texts, raised by longjmp: the matcher is trivially destructible and its
// callers hold nothing with a destructor.  One per library call.
class ScriptPatternMatcher
{
public:
    static constexpr int MAX_CAPTURES = 32;
    // Nested items: a pattern shorter than this never reaches it.
    static constexpr int MAX_DEPTH = 2000;

    ScriptPatternMatcher(lua_State* state, const char* subject, std::size_t length);

    // Where a match of `pattern` beginning at `at` ends; null when there is none.
    const char* match(const char* at, const char* pattern);
    // Pushes the captures of the last match, or the whole match [start, end)
    // when the pattern has none and `start` is not null; their count.
    int pushCaptures(const char* start, const char* end);
    // Pushes capture `index` (0 and no captures: the whole match).
    void pushCapture(int index, const char* start, const char* end);
    void countSteps(std::size_t steps) { mSteps.count(steps); }

private:
    struct Capture
    {
        const char* start;
        std::ptrdiff_t length;   // or OPEN, or POSITION
    };

    const char* matchNested(const char* s, const char* p);
    const char* matchHere(const char* s, const char* p);
    const char* matchLongest(const char* s, const char* p, const char* itemEnd);
    const char* matchShortest(const char* s, const char* p, const char* itemEnd);
    const char* openCapture(const char* s, const char* p, std::ptrdiff_t kind);
    const char* closeCapture(const char* s, const char* p);
    const char* matchBalanced(const char* s, const char* p);
    const char* matchFrontier(const char* s, const char* p, const char** next);
    const char* matchEarlierCapture(const char* s, int digit);
    const char* findItemEnd(const char* p);
    bool itemMatches(int c, const char* p, const char* itemEnd) const;

    lua_State* mState;
    const char* mBegin;
    const char* mEnd;
    int mLevel = 0;
    int mDepth = 0;
    Capture mCaptures[MAX_CAPTURES];
    ScriptStepCounter mSteps;
};
