/*
 * Matches Lua patterns by backtracking. An attempt walks subject and pattern together in one loop,
 * and where a choice may have to be undone it matches the rest of the pattern in a nested call,
 * whose null means "try the next choice". Captures are recorded on the way and taken back by the
 * call that set them when the rest fails, so after a success they describe the match and can be
 * pushed. Steps are counted throughout, which gives the watch regular chances to stop a long
 * search.
 */
#include "ScriptPatternMatcher.h"

#include "ScriptWatch.h"

#include <lua.hpp>

#include <cctype>
#include <cstring>

namespace
{
const char ESCAPE = '%';
// Both markers are negative, so no real length can equal them.
const std::ptrdiff_t OPEN = -1;       // a capture not closed yet
const std::ptrdiff_t POSITION = -2;   // "()": the position, not the text

// The <cctype> functions need values from 0 to 255; a plain char may be negative.
int byteOf(char c)
{
    return static_cast<unsigned char>(c);
}

// The letter classes (%a, %d, …); an upper-case letter is the complement.
// Any other character stands for itself.
bool classMatches(int c, int letter)
{
    bool matches = false;
    switch (std::tolower(letter))
    {
    case 'a': matches = std::isalpha(c) != 0; break;
    case 'c': matches = std::iscntrl(c) != 0; break;
    case 'd': matches = std::isdigit(c) != 0; break;
    case 'l': matches = std::islower(c) != 0; break;
    case 'p': matches = std::ispunct(c) != 0; break;
    case 's': matches = std::isspace(c) != 0; break;
    case 'u': matches = std::isupper(c) != 0; break;
    case 'w': matches = std::isalnum(c) != 0; break;
    case 'x': matches = std::isxdigit(c) != 0; break;
    case 'z': matches = c == 0; break;
    default: return letter == c;
    }
    // For "%D" and '7', isdigit gives true and the upper-case letter turns it into false.
    return std::islower(letter) ? matches : !matches;
}

// A set "[...]" from its '[' to its closing ']'.
bool setMatches(int c, const char* p, const char* close)
{
    bool found = true;
    ++p;
    if (*p == '^')
    {
        found = false;
        ++p;
    }
    // `close` is the set's own ']', so in "[a-]" the '-' has no upper end before it and both
    // characters stand for themselves.
    for (; p < close; ++p)
    {
        if (*p == ESCAPE)
        {
            ++p;
            if (classMatches(c, byteOf(*p)))
                return found;
        }
        else if (p[1] == '-' && p + 2 < close)
        {
            if (byteOf(p[0]) <= c && c <= byteOf(p[2]))
                return found;
            p += 2;
        }
        else if (byteOf(*p) == c)
            return found;
    }
    return !found;
}
}

void ScriptStepCounter::count(std::size_t steps)
{
    // With single steps, 4095 calls only subtract and the 4096th looks. A larger count looks once
    // and its excess is dropped.
    if (steps < mUntilLook)
    {
        mUntilLook -= steps;
        return;
    }
    // Set before the look, which may not return.
    mUntilLook = STEPS_PER_LOOK;
    ScriptWatch::look(mState);
}

// Keeps bare pointers into the subject, so the caller must keep that Lua string alive as long as
// the matcher.
ScriptPatternMatcher::ScriptPatternMatcher(lua_State* state, const char* subject, std::size_t length)
    : mState(state), mBegin(subject), mEnd(subject + length), mCaptures(), mSteps(state)
{
}

const char* ScriptPatternMatcher::match(const char* at, const char* pattern)
{
    // A successful attempt leaves its captures for pushCaptures, so the next one has to start from
    // none. The step count is not reset: it runs on over the attempts of one library call.
    mLevel = 0;
    mDepth = 0;
    return matchNested(at, pattern);
}

// Depth grows with the pattern's items, not with the subject: "a*a*a*" reaches 4, one for the
// start and one for the rest after each item.
const char* ScriptPatternMatcher::matchNested(const char* s, const char* p)
{
    if (++mDepth > MAX_DEPTH)
        luaL_error(mState, "pattern too complex");
    const char* end = matchHere(s, p);
    --mDepth;
    return end;
}

const char* ScriptPatternMatcher::matchHere(const char* s, const char* p)
{
    // Plain items advance `s` and `p` in this loop and use no further stack.
    for (;;)
    {
        mSteps.count(1);
        switch (*p)
        {
        case '\0':
            return s;
        case '(':
            return p[1] == ')' ? openCapture(s, p + 2, POSITION) : openCapture(s, p + 1, OPEN);
        case ')':
            return closeCapture(s, p + 1);
        case '$':
            // Elsewhere than at the pattern's end, '$' is an ordinary character.
            if (p[1] == '\0')
                return s == mEnd ? s : nullptr;
            break;
        case ESCAPE:
            if (p[1] == 'b')
            {
                s = matchBalanced(s, p + 2);
                if (s == nullptr)
                    return nullptr;
                // "%bxy" is four characters long.
                p += 4;
                continue;
            }
            if (p[1] == 'f')
            {
                // Moves `p` past the set but leaves `s`, since a frontier takes up no text.
                if (matchFrontier(s, p + 2, &p) == nullptr)
                    return nullptr;
                continue;
            }
            if (std::isdigit(byteOf(p[1])))
            {
                s = matchEarlierCapture(s, byteOf(p[1]));
                if (s == nullptr)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // One item, with its repetition if it has one.
        const char* itemEnd = findItemEnd(p);
        const bool here = s < mEnd && itemMatches(byteOf(*s), p, itemEnd);
        switch (*itemEnd)
        {
        case '?':
            if (here)
                if (const char* end = matchNested(s + 1, itemEnd + 1))
                    return end;
            // Either the item is absent or the rest failed after it: go on as if it matched
            // nothing.
            p = itemEnd + 1;
            continue;
        case '*':
            return matchLongest(s, p, itemEnd);
        case '+':
            return here ? matchLongest(s + 1, p, itemEnd) : nullptr;
        case '-':
            return matchShortest(s, p, itemEnd);
        default:
            if (!here)
                return nullptr;
            ++s;
            p = itemEnd;
            continue;
        }
    }
}

// Takes as many as it can, then gives back one at a time. With "a*ab" on "aaab" it counts 3; the
// rest "ab" fails at offset 3 and matches at offset 2.
const char* ScriptPatternMatcher::matchLongest(const char* s, const char* p, const char* itemEnd)
{
    std::ptrdiff_t count = 0;
    while (s + count < mEnd && itemMatches(byteOf(s[count]), p, itemEnd))
    {
        ++count;
        mSteps.count(1);
    }
    for (; count >= 0; --count)
        if (const char* end = matchNested(s + count, itemEnd + 1))
            return end;
    return nullptr;
}

// Tries the rest first and takes one more character only when that fails: "<.->" on "<a><b>" ends
// after the first '>'.
const char* ScriptPatternMatcher::matchShortest(const char* s, const char* p, const char* itemEnd)
{
    for (;;)
    {
        if (const char* end = matchNested(s, itemEnd + 1))
            return end;
        if (s < mEnd && itemMatches(byteOf(*s), p, itemEnd))
            ++s;
        else
            return nullptr;
    }
}

const char* ScriptPatternMatcher::openCapture(const char* s, const char* p, std::ptrdiff_t kind)
{
    if (mLevel >= MAX_CAPTURES)
        luaL_error(mState, "too many captures");
    mCaptures[mLevel].start = s;
    mCaptures[mLevel].length = kind;
    ++mLevel;
    const char* end = matchNested(s, p);
    // Nested calls have already dropped their own captures, so this removes just the one opened
    // here.
    if (end == nullptr)
        --mLevel;
    return end;
}

const char* ScriptPatternMatcher::closeCapture(const char* s, const char* p)
{
    // Closes the innermost open capture: in "(a(b)c)" the first ')' ends capture 2 and the second,
    // finding that closed, ends capture 1.
    int open = mLevel - 1;
    while (open >= 0 && mCaptures[open].length != OPEN)
        --open;
    if (open < 0)
        luaL_error(mState, "invalid pattern capture");
    mCaptures[open].length = s - mCaptures[open].start;
    const char* end = matchNested(s, p);
    // Open again, so that another choice before the ')' can close it at a different place.
    if (end == nullptr)
        mCaptures[open].length = OPEN;
    return end;
}

const char* ScriptPatternMatcher::matchBalanced(const char* s, const char* p)
{
    if (p[0] == '\0' || p[1] == '\0')
        luaL_error(mState, "unbalanced pattern");
    if (*s != p[0])
        return nullptr;
    int depth = 1;
    while (++s < mEnd)
    {
        mSteps.count(1);
        // The closer is tested first, so with equal delimiters, as in "%b||", the next '|' ends
        // the item.
        if (*s == p[1])
        {
            if (--depth == 0)
                return s + 1;
        }
        else if (*s == p[0])
            ++depth;
    }
    return nullptr;
}

const char* ScriptPatternMatcher::matchFrontier(const char* s, const char* p, const char** next)
{
    if (*p != '[')
        luaL_error(mState, "missing '[' after '%%f' in pattern");
    const char* itemEnd = findItemEnd(p);
    // The subject's start counts as a zero byte, so "%f[%a]" matches before a letter that opens
    // the subject.
    const int before = s == mBegin ? 0 : byteOf(s[-1]);
    if (setMatches(before, p, itemEnd - 1) || !setMatches(byteOf(*s), p, itemEnd - 1))
        return nullptr;
    *next = itemEnd;
    return s;
}

const char* ScriptPatternMatcher::matchEarlierCapture(const char* s, int digit)
{
    // '1' gives index 0; '0' gives -1 and so the error.
    const int index = digit - '1';
    if (index < 0 || index >= mLevel || mCaptures[index].length == OPEN)
        luaL_error(mState, "invalid capture index");
    // A position capture has no text: its length, read unsigned, never fits.
    const auto length = static_cast<std::size_t>(mCaptures[index].length);
    if (static_cast<std::size_t>(mEnd - s) < length)
        return nullptr;
    // The comparison is charged by size: 640 bytes cost 11 steps.
    mSteps.count(1 + length / 64);
    return std::memcmp(mCaptures[index].start, s, length) == 0 ? s + length : nullptr;
}

const char* ScriptPatternMatcher::findItemEnd(const char* p)
{
    const char first = *p++;
    if (first == ESCAPE)
    {
        if (*p == '\0')
            luaL_error(mState, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (first != '[')
        return p;
    if (*p == '^')
        ++p;
    // The first character of a set is taken as it is, so "[]]" holds ']'.
    do
    {
        if (*p == '\0')
            luaL_error(mState, "malformed pattern (missing ']')");
        const char c = *p++;
        // Skips the escaped character, so the first ']' in "[%]]" does not close the set.
        if (c == ESCAPE && *p != '\0')
            ++p;
    } while (*p != ']');
    return p + 1;
}

// The caller has checked that `c` lies before the subject's end, so '.' accepts whatever byte it
// gets, zero included.
bool ScriptPatternMatcher::itemMatches(int c, const char* p, const char* itemEnd) const
{
    switch (*p)
    {
    case '.':
        return true;
    case ESCAPE:
        return classMatches(c, byteOf(p[1]));
    case '[':
        return setMatches(c, p, itemEnd - 1);
    default:
        return byteOf(*p) == c;
    }
}

void ScriptPatternMatcher::pushCapture(int index, const char* start, const char* end)
{
    if (index >= mLevel)
    {
        if (index != 0)
            luaL_error(mState, "invalid capture index");
        lua_pushlstring(mState, start, static_cast<std::size_t>(end - start));
        return;
    }
    const Capture& capture = mCaptures[index];
    // Reached when the pattern ended without the ')', as "(a" does.
    if (capture.length == OPEN)
        luaL_error(mState, "unfinished capture");
    if (capture.length == POSITION)
        lua_pushinteger(mState, capture.start - mBegin + 1);
    else
        lua_pushlstring(mState, capture.start, static_cast<std::size_t>(capture.length));
}

int ScriptPatternMatcher::pushCaptures(const char* start, const char* end)
{
    // `find` passes null because it has already pushed the positions and wants only real captures.
    const int count = mLevel == 0 && start != nullptr ? 1 : mLevel;
    // Up to 32 values may follow, more than the 20 free slots Lua grants a C function.
    luaL_checkstack(mState, count, "too many captures");
    for (int i = 0; i < count; ++i)
        pushCapture(i, start, end);
    return count;
}
