/*
 * Checks that showLevelBar sizes and places the five parts of an overlay bar from the shares of
 * one kind's men. The bars are real Ogre overlay elements, so the test needs a window and is
 * skipped without one. Elements are found by name, the bar's own plus a suffix for each level, and
 * they outlive the case that made them, which the last checks use.
 */
#include "SLMen.h"

#include "GuiTestWindow.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
using LevelRow = std::array<std::int32_t, SLMen::LEVELS>;
const char* const BAR_PARTS[SLMen::LEVELS] = {"/Recruits", "/Prepared", "/BattleHardened", "/Veterans", "/Elite"};

// A bar and its five parts, measured in pixels as the game's overlays are.
Ogre::OverlayElement* makeBar(const std::string& name)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    Ogre::OverlayElement* bar = overlays.createOverlayElement("Panel", name);
    bar->setMetricsMode(Ogre::GMM_PIXELS);
    for (const char* part : BAR_PARTS)
    {
        Ogre::OverlayElement* element = overlays.createOverlayElement("Panel", name + part);
        element->setMetricsMode(Ogre::GMM_PIXELS);
        // No case expects 77, so a part whose width or position was not written fails, even where
        // the expected width is 0.
        element->setWidth(77.0f);
        element->setLeft(77.0f);
    }
    return bar;
}
}

TEST(SLMenLevelBar, eachLevelIsAsWideAsItsShareAndFollowsTheOneBefore)
{
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "no window";
    struct Case
    {
        const char* what;
        LevelRow men;
        LevelRow widths;
        LevelRow lefts;
    };
    // A width is the truncated percentage in pixels, and a part starts where the one before it
    // ends, from 2 on. One man in a hundred would get 1 pixel but is widened to 2, so the next
    // part starts at 4. A level without men keeps width 0.
    const Case cases[] = {
        {"five, three and two", {5, 3, 2, 0, 0}, {50, 30, 20, 0, 0}, {2, 52, 82, 102, 102}},
        {"one in a hundred stays visible", {0, 1, 0, 99, 0}, {0, 2, 0, 99, 0}, {2, 2, 4, 4, 103}},
        {"shares are truncated", {1, 1, 1, 0, 0}, {33, 33, 33, 0, 0}, {2, 35, 68, 101, 101}},
        {"nobody of the kind", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}},
    };
    int bars = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Ogre refuses a second element with the same name, so each case gets its own number.
        const std::string name = "Test/LevelBar" + std::to_string(bars++);
        Ogre::OverlayElement* bar = makeBar(name);
        SLMen men;
        // Other kinds do not count toward the pilots' shares.
        men.addMen(0, 0, 40, 0.5f);
        for (int level = 0; level < SLMen::LEVELS; ++level)
            men.addMen(1, level, c.men[std::size_t(level)], 0.5f);
        men.showLevelBar(1, bar);
        for (int level = 0; level < SLMen::LEVELS; ++level)
        {
            const Ogre::OverlayElement* part =
                Ogre::OverlayManager::getSingleton().getOverlayElement(name + BAR_PARTS[level]);
            EXPECT_EQ(float(c.widths[std::size_t(level)]), part->getWidth()) << BAR_PARTS[level];
            EXPECT_EQ(float(c.lefts[std::size_t(level)]), part->getLeft()) << BAR_PARTS[level];
        }
    }
    // No bar, a bar without parts and a kind outside the four change nothing.
    SLMen men;
    men.addMen(1, 0, 3, 0.5f);
    men.showLevelBar(1, nullptr);
    men.showLevelBar(1, Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", "Test/Bare"));
    // LevelBar0 still shows the first case, whose recruits were 50 wide. Kind 7 must leave that
    // width alone.
    men.showLevelBar(7, Ogre::OverlayManager::getSingleton().getOverlayElement("Test/LevelBar0"));
    EXPECT_EQ(50.0f, Ogre::OverlayManager::getSingleton().getOverlayElement("Test/LevelBar0/Recruits")->getWidth());
}
