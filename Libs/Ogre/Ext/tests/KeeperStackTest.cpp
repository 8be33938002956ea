#include "OgreExt/KeeperStack.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace OgreExt;

namespace
{
// Stand-ins for overlays: the stack never looks inside them.
Ogre::Overlay* overlay(char name)
{
    static char storage[26];
    return reinterpret_cast<Ogre::Overlay*>(&storage[name - 'a']);
}

std::string contents(const KeeperStack& stack)
{
    std::string out;
    for (Ogre::Overlay* o : stack.entries())
        for (char c = 'a'; c <= 'z'; ++c)
            if (overlay(c) == o)
                out += c;
    return out;
}
}

TEST(KeeperStack, topIsTheLastShownAndHidingGivesInputBack)
{
    // Steps: +x shows x modally, -x hides x.
    struct Case
    {
        std::vector<std::string> steps;
        std::string stack;
    };
    const Case cases[] = {
        {{}, ""},
        {{"+m"}, "m"},
        {{"+m", "+b"}, "mb"},                       // a box over the menu
        {{"+m", "+b", "-b"}, "m"},                  // closing the box gives the menu back
        {{"+m", "+b", "-m"}, "b"},                  // hiding one below keeps the top
        {{"+m", "+b", "+m"}, "bm"},                 // shown again: moves to the top
        {{"+m", "-x"}, "m"},                        // hiding one not in the stack
        {{"+m", "-m", "-m"}, ""},
    };
    for (const Case& c : cases)
    {
        KeeperStack stack;
        std::string trace;
        for (const std::string& step : c.steps)
        {
            trace += step + " ";
            if (step[0] == '+')
                stack.push(overlay(step[1]));
            else
                stack.remove(overlay(step[1]));
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(c.stack, contents(stack));
        EXPECT_EQ(c.stack.empty() ? nullptr : overlay(c.stack.back()), stack.top());
    }
}

TEST(KeeperStack, sweepDropsOverlaysHiddenElsewhere)
{
    KeeperStack stack;
    stack.push(overlay('a'));
    stack.push(overlay('b'));
    stack.push(overlay('c'));
    const std::set<Ogre::Overlay*> shown{overlay('a'), overlay('b')};
    stack.sweep([&shown](Ogre::Overlay* o) { return shown.count(o) > 0; });
    EXPECT_EQ("ab", contents(stack));
    EXPECT_EQ(overlay('b'), stack.top());
    stack.push(nullptr);
    EXPECT_EQ("ab", contents(stack));
}
