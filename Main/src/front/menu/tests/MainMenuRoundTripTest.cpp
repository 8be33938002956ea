// Entering and leaving the main menu again and again, to the battle and
// back, leaves the engine holding what it held after the first entry.

#include "EngineCensus.h"
#include "FrontStagedGame.h"
#include "MainMenu.h"
#include "OverlayAccess.h"
#include "TacticLevelModule.h"

#include "OgreExt/SceneTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A leak check by counting: the sizes of the exterior scene and of the overlay system, with the
// window's viewports, are taken after the first entry and again after each trip to the battle and
// back. The trips use frame(true), which enters the requested module as soon as the running one
// has ended. Each count follows three frames of the menu, so that like is compared with like.
struct Counts
{
    std::size_t nodes = 0;
    std::size_t entities = 0;
    std::size_t elements = 0;
    unsigned short viewports = 0;

    bool operator==(const Counts& other) const
    {
        return nodes == other.nodes && entities == other.entities && elements == other.elements &&
               viewports == other.viewports;
    }
};

// Lets gtest print the numbers when two counts differ.
std::ostream& operator<<(std::ostream& out, const Counts& counts)
{
    return out << counts.nodes << " nodes, " << counts.entities << " entities, " << counts.elements
               << " overlay elements, " << counts.viewports << " viewports";
}

Counts countEngine(FrontStagedGame& game)
{
    Ogre::SceneManager& scene =
        *OgreExt::SceneTypes::getSceneManager(*game.application->getRoot(), OgreExt::SceneTypes::EXTERIOR_FAR);
    const EngineCensus census(scene);
    Counts counts;
    counts.nodes = census.nodes.size();
    counts.entities = std::size_t(std::count_if(census.movables.begin(), census.movables.end(), [](const std::string& m) {
        // True when the name begins with "Entity ", so other movables are not counted.
        return m.rfind("Entity ", 0) == 0;
    }));
    counts.elements = census.elements.size();
    counts.viewports = game.window().getNumViewports();
    return counts;
}

TEST(MainMenuRoundTrip, twentyTripsToTheBattleAndBackLeaveTheMenusSceneAsTheFirstEntryMadeIt)
{
    SKIP_WITHOUT_DISPLAY();
    // Built without a preparation, so the background battle stays on and is part of what is
    // counted.
    FrontStagedGame game;
    ASSERT_TRUE(game.ready());
    game.start(MainMenuModule::MODULE_NAME);
    ASSERT_TRUE(game.frames(3));
    ASSERT_NE(nullptr, game.menu->getBackgroundBattle());
    const Counts first = countEngine(game);
    for (int trip = 1; trip <= 20; ++trip)
    {
        SCOPED_TRACE(trip);
        game.menu->getMainMenu()->dialogClosed("BPMenu/Start");
        // False reports that the menu's loop ended, although the battle has been entered by then.
        ASSERT_FALSE(game.frame(true));
        ASSERT_EQ(TacticLevelModule::MODULE_NAME, game.runningName());
        ASSERT_TRUE(game.frames(2));
        game.modules().getModule(TacticLevelModule::MODULE_NAME)->deactivateOnNextFrame(MainMenuModule::MODULE_NAME);
        bool going = true;
        // Stops at the first false, when the menu is already running again.
        for (int i = 0; going && i < 5; ++i)
            going = game.frame(true);
        ASSERT_FALSE(going) << "the battle did not go back to the menu";
        ASSERT_EQ(MainMenuModule::MODULE_NAME, game.runningName());
        ASSERT_TRUE(game.frames(3));
        ASSERT_TRUE(isOverlayShown(MainMenu::OVERLAY));
        // Compared with the first entry and not with the trip before, so a slow growth adds up.
        EXPECT_EQ(first, countEngine(game));
    }
}
} // namespace
