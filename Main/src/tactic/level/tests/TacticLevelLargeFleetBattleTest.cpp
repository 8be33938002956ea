// The large sample fleet battle handed over to the staged game with player 0
// deploying: each side has more ships and planes waiting than the placer's
// first creation lets onto the map, so the limits of the local player and of
// his rival decide how many come in and how many stay in stock.

#include "SampleBaseBattleStart.h"
#include "TLSceneChecks.h"

#include "BattlePlacer.h"
#include "ScriptManager.h"
#include "TLAISupervisor.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"
#include "OgreExt/TextAreaGuiElement.h"
#include "QMCC.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
const char* const LARGE_FLEET_BATTLE = QM_DATA_DIR "/modules/tl/sampleLargeFleetBattle.xml";
const char* const LARGE_FLEET_FIGHTER = "Airplanes.SampleFighter.Prototype";
constexpr int LARGE_FLEET_SHIPS = 12;
constexpr int LARGE_FLEET_PLANES = 40;

class TacticLevelLargeFleetBattleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
    }
    void TearDown() override { TLAISupervisor::registerUnitsInPlacer = false; }

    // The large battle handed over with player 0 deploying, and its first
    // frame drawn.
    void startLarge(std::uint32_t seed)
    {
        OgreExt::Math::buildRandTable(seed);
        QMCC::makeUniqueName(static_cast<int>(seed));
        const ObjectAttributeRef tree(QMCC::restoreObject(LARGE_FLEET_BATTLE));
        ASSERT_TRUE(tree);
        game.level->setDeployModeFlag(0, true);
        ASSERT_TRUE(startHandedOverBattle(game, tree));
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
    }
    // The player's units on the map, by the modification they were made of.
    std::set<std::string> madeOf(int player, const std::string& path) const
    {
        std::set<std::string> names;
        const auto range = placer->mDelayedUnitsByPlayer[static_cast<std::size_t>(player)].equal_range(path);
        for (auto it = range.first; it != range.second; ++it)
        {
            const std::string name = it->second->getUnitName();
            const TLUnitRef made = game.level->getUnitManager()->getUnit(name);
            if (made && made->getPlayerId() == player)
                names.insert(name);
        }
        return names;
    }
    void endLarge()
    {
        game.level->setDeployModeFlag(0, false);
        game.deactivate();
    }

    // Keeps the window's picture as `name`.png where $QM_PLACER_PICTURES
    // names a folder.
    void keepLargeFleetPicture(const std::string& name) const
    {
        if (const char* folder = std::getenv("QM_PLACER_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }

    StagedGame game;
    BattlePlacer* placer = nullptr;
};

// A box of the window, each side a fraction of it.
struct LargeFleetBox
{
    float left;
    float top;
    float right;
    float bottom;
};

LargeFleetBox boxOfElement(Ogre::OverlayElement& element)
{
    return {element._getDerivedLeft(), element._getDerivedTop(), element._getDerivedLeft() + element._getWidth(),
            element._getDerivedTop() + element._getHeight()};
}

// The pixels of the box that differ from its most common colour: the
// letters written on a plain row.
int inkInBox(const Frame& frame, const LargeFleetBox& box, int width, int height)
{
    std::map<std::uint32_t, int> colours;
    std::vector<std::uint32_t> pixels;
    for (int y = int(box.top * float(height)) + 1; y < int(box.bottom * float(height)) - 1; ++y)
        for (int x = int(box.left * float(width)) + 1; x < int(box.right * float(width)) - 1; ++x)
        {
            const Ogre::ColourValue c = frame.atScreen((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            const std::uint32_t key = std::uint32_t(c.r * 31.0f) << 10 | std::uint32_t(c.g * 31.0f) << 5 |
                                      std::uint32_t(c.b * 31.0f);
            pixels.push_back(key);
            ++colours[key];
        }
    int most = 0;
    for (const auto& entry : colours)
        most = std::max(most, entry.second);
    return int(pixels.size()) - most;
}

// The pixels of a box of the window, given in window pixels, whose colour
// passes the test.
template <typename ColourTest>
int largeFleetPixelsIn(const Frame& frame, const LargeFleetBox& box, int width, int height, ColourTest test)
{
    int count = 0;
    for (int y = std::max(0, int(box.top)); y < std::min(height, int(box.bottom)); ++y)
        for (int x = std::max(0, int(box.left)); x < std::min(width, int(box.right)); ++x)
            count += test(frame.atScreen((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height))) ? 1 : 0;
    return count;
}

// The list's letters are white; nothing of the sea, the land or the areas is.
bool largeFleetWhite(const Ogre::ColourValue& c)
{
    return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
}

// The attack area's fill.
bool largeFleetRed(const Ogre::ColourValue& c)
{
    return c.r > 0.5f && c.g < 0.3f && c.b < 0.3f;
}

// The box of the element in window pixels.
LargeFleetBox largeFleetPixelBox(Ogre::OverlayElement& element, int width, int height)
{
    const LargeFleetBox box = boxOfElement(element);
    return {box.left * float(width), box.top * float(height), box.right * float(width), box.bottom * float(height)};
}

// How far right, in window pixels, the row's caption is written.
float largeFleetTextRight(Ogre::OverlayElement& row, int width)
{
    const auto* text = dynamic_cast<const OgreExt::TextAreaGuiElement*>(&row);
    if (text == nullptr)
        return std::numeric_limits<float>::max();
    Ogre::Real textWidth = 0;
    Ogre::Real textHeight = 0;
    text->getApproxTextBox(textWidth, textHeight);
    return row._getDerivedLeft() * float(width) + textWidth;
}
}

TEST_F(TacticLevelLargeFleetBattleTest, theFirstCreationStopsAtEachPlayersPlaneLimitAndTheRestStaysInStock)
{
    struct Case
    {
        const char* label;
        int player;
        const char* shipRecords;   // the record names' common start
        const char* planeRecords;
        const char* ships;
        int planesMade;
    };
    // Limits 10 ships and 30 planes: the local player gets half of each and
    // one more, his rival half and the reinforcement minimum (3 ships, 10
    // planes), never above the limit.  Planes come first and their limit
    // ends the run before any ship.
    const Case cases[] = {
        {"local player 0: 30 / 2 + 1 planes", 0, "Unit_Cruiser", "Unit_Fighter", "Ships.SampleCruiser.Prototype", 16},
        {"player 1: min(30, 15 + 10) planes", 1, "Unit_Destroyer", "Unit_Zero", "Ships.SampleDestroyer.Prototype",
         25},
    };
    startLarge(3);
    ASSERT_EQ(10, placer->getMaxShipsInPlacer());
    ASSERT_EQ(30, placer->getMaxPlanesInPlacer());
    const std::string log = game.installation.log();
    // The placer writes down each unit it creates.
    const auto createdCount = [&log](const std::string& records) {
        const std::string line = "Creating in placer " + records;
        int count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.planesMade, createdCount(c.planeRecords));
        EXPECT_EQ(0, createdCount(c.shipRecords));
        EXPECT_TRUE(madeOf(c.player, c.ships).empty());
        EXPECT_EQ(LARGE_FLEET_SHIPS, placer->getUnitsQuantity(c.player, c.ships));
        // What found no place in the zone went back to the stock: nothing
        // is lost and nothing made twice.
        const int onMap = static_cast<int>(madeOf(c.player, LARGE_FLEET_FIGHTER).size());
        EXPECT_LE(onMap, c.planesMade);
        EXPECT_EQ(LARGE_FLEET_PLANES, onMap + placer->getUnitsQuantity(c.player, LARGE_FLEET_FIGHTER));
    }
    EXPECT_TRUE(game.level->isDeployMode(0));
    endLarge();
}

TEST_F(TacticLevelLargeFleetBattleTest, theSeedDecidesWhichOfTheEqualPlanesComeInFirst)
{
    const auto fightersWith = [this](std::uint32_t seed) {
        startLarge(seed);
        const std::set<std::string> made = madeOf(0, LARGE_FLEET_FIGHTER);
        endLarge();
        return made;
    };
    const std::set<std::string> first = fightersWith(5);
    ASSERT_EQ(16u, first.size());
    EXPECT_EQ(first, fightersWith(5));
    EXPECT_NE(first, fightersWith(12345));
}


// The battle opens with the camera's flight over both zones and the
// interface hidden; once the flight gives it back and the panels come in,
// the first frame drawn shows the placer's list with its rows arranged and
// written, and so does the first frame after each rebuild of the list.
TEST_F(TacticLevelLargeFleetBattleTest, theFirstFrameThatShowsTheUnitsListShowsItsRows)
{
    game.overviewFlies = true;
    startLarge(3);
    ASSERT_TRUE(game.level->isInterfaceDisabledByScript()) << "the opening flight";
    for (int steps = 0; game.level->isInterfaceDisabledByScript() && steps < 2000; ++steps)
        ASSERT_TRUE(game.step());
    ASSERT_FALSE(game.level->isInterfaceDisabledByScript());
    ASSERT_TRUE(game.frame());
    keepLargeFleetPicture("units_list_beside_the_screen");
    const int width = int(game.window().getWidth());
    const int height = int(game.window().getHeight());
    // The panels wait beside the screen while the minimap shows; hiding it
    // brings them in.
    Ogre::OverlayElement* panel = Ogre::OverlayManager::getSingleton().getOverlayElement(BattlePlacer::UNITS_PANEL);
    Ogre::OverlayElement* placerPanel =
        Ogre::OverlayManager::getSingleton().getOverlayElement(BattlePlacer::PLACER_PANEL);
    EXPECT_FLOAT_EQ(BattlePlacer::PANELS_CLOSED_LEFT, panel->getLeft());
    {
        // Nothing of the waiting list's rows reaches into the window.
        LargeFleetBox edge = largeFleetPixelBox(*panel, width, height);
        edge.left = 0.0f;
        edge.right = 160.0f;
        EXPECT_EQ(0, largeFleetPixelsIn(Frame(game.window()), edge, width, height, largeFleetWhite));
    }
    ASSERT_EQ(0, ScriptManager::getSingleton().getCurrentContext()->doString("tl_show_minimap (false)"));
    EXPECT_FLOAT_EQ(BattlePlacer::PANELS_OPEN_LEFT, panel->getLeft());
    ASSERT_TRUE(game.frame());
    const Ogre::Overlay* units = Ogre::OverlayManager::getSingleton().getByName(BattlePlacer::UNITS_OVERLAY);
    ASSERT_TRUE(units != nullptr && units->isVisible());
    QM::CListBoxGuiElementNew* list = placer->mUnitsList;
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->getItemCount()) << "fighters and cruisers are left in stock";
    ASSERT_NE(nullptr, list->getGuiElementByItemIndex(0)) << "arranged by the frame that showed the list";
    const auto rowBox = [list](int index) {
        Ogre::OverlayElement* row = list->getGuiElementByItemIndex(index);
        return row != nullptr ? boxOfElement(*row) : LargeFleetBox{0.0f, 0.0f, 0.0f, 0.0f};
    };
    const LargeFleetBox first = rowBox(0);
    const LargeFleetBox second = rowBox(1);
    const LargeFleetBox shown = boxOfElement(*list);
    EXPECT_LT(first.bottom, second.bottom);
    EXPECT_GE(shown.left, 0.0f) << "the list stands inside the window";
    EXPECT_LE(shown.right, 1.0f) << "the list stands inside the window";
    for (const LargeFleetBox& row : {first, second})
    {
        EXPECT_GE(row.left, shown.left - 0.001f);
        EXPECT_LE(row.right, shown.right + 0.001f);
        EXPECT_GE(row.top, shown.top - 0.001f);
        EXPECT_LE(row.bottom, shown.bottom + 0.001f);
    }
    keepLargeFleetPicture("units_list_shown");
    const Frame atStart(game.window());
    EXPECT_GT(inkInBox(atStart, first, width, height), 30);
    EXPECT_GT(inkInBox(atStart, second, width, height), 30);
    // The captions, dots and counts stay on their panel, and the two panels
    // leave no seam for the deployment area under them to show through.
    const LargeFleetBox onScreen = largeFleetPixelBox(*panel, width, height);
    for (int row = 0; row < 2; ++row)
        EXPECT_LE(largeFleetTextRight(*list->getGuiElementByItemIndex(row), width), onScreen.right) << "row " << row;
    const LargeFleetBox beyond{onScreen.right, onScreen.top, onScreen.right + 160.0f, onScreen.bottom};
    EXPECT_EQ(0, largeFleetPixelsIn(atStart, beyond, width, height, largeFleetWhite));
    const LargeFleetBox above = largeFleetPixelBox(*placerPanel, width, height);
    const LargeFleetBox seam{0.0f, above.bottom - 2.0f, onScreen.right, onScreen.top + 2.0f};
    EXPECT_EQ(0, largeFleetPixelsIn(atStart, seam, width, height, largeFleetRed));

    // The whole stock brought in: the list is rebuilt empty.
    const std::map<std::string, std::int32_t> stock = placer->mUnitsQuantityByPlayer[0];
    for (auto& entry : placer->mUnitsQuantityByPlayer[0])
        entry.second = 0;
    placer->buildUnitTypesList();
    ASSERT_EQ(0, list->getItemCount());
    ASSERT_TRUE(game.frame());
    keepLargeFleetPicture("units_list_empty");
    EXPECT_LT(inkInBox(Frame(game.window()), first, width, height), 5);

    // Back in stock: the first frame after the rebuild shows both rows.
    placer->mUnitsQuantityByPlayer[0] = stock;
    placer->buildUnitTypesList();
    ASSERT_TRUE(game.frame());
    keepLargeFleetPicture("units_list_rebuilt");
    const Frame rebuilt(game.window());
    EXPECT_GT(inkInBox(rebuilt, first, width, height), 30);
    EXPECT_GT(inkInBox(rebuilt, second, width, height), 30);
    endLarge();
}
