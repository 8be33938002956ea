// The sample battle that `qm -a TacticLevel` starts, commanded with the
// mouse and the keys alone: a frame dragged over the own ships, the unit
// bar, the action panel and the information panel, Alt for the movement
// menu, Ctrl+I for the unit icons, the key left of 1 for the ranges, Shift
// for the far markers, the minimap's two clicks and F11 for the
// statistics.  Every picture is probed; $QM_COMMANDED_BATTLE_PICTURES keeps
// them for a look.

#include "MinimapPixels.h"
#include "PictureProbes.h"
#include "TLCommandedBattle.h"
#include "TLSampleFightSupport.h"

#include "TextConvert.h"
#include "TLCameraControllerManager.h"
#include "TLIconManager.h"
#include "TLMinimapRangeCircle.h"
#include "TLMovementMenu.h"
#include "TLShip.h"
#include "TLTerrainManager.h"
#include "TLUIMinimap.h"
#include "TLUIUnitBar.h"
#include "TLUnitTemplateInfo.h"
#include "UnitBarButtons.h"

#include "OgreExt/GuiManager.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t COMMANDED_SEED = 0x5A3B1E11u;
// The minimap's unit layer draws the own units in this green.
const Ogre::ColourValue COMMANDED_OWN_GREEN(0.0f, 1.0f, 0.0f);
// The far markers' rows and shapes: the enemy's row 1, the player's row 0;
// destroyers are circles, cruisers standing rectangles.
constexpr int COMMANDED_ENEMY_ROW = 1;
constexpr int COMMANDED_OWN_ROW = 0;
constexpr int COMMANDED_DESTROYER_SHAPE = 7;
constexpr int COMMANDED_CRUISER_SHAPE = 8;

bool commandedRangeRed(const Ogre::ColourValue& seen)
{
    return seen.r > 0.8f && seen.g < 0.2f && seen.b < 0.2f;
}
bool commandedMarkerRed(const Ogre::ColourValue& seen)
{
    return seen.r > 0.7f && seen.g < 0.3f && seen.b < 0.3f;
}
bool commandedMarkerGreen(const Ogre::ColourValue& seen)
{
    return seen.g > 0.7f && seen.r < 0.3f && seen.b < 0.3f;
}

class TacticLevelCommandedBattleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.game.ready()) << battle.game.installation.log();
        ASSERT_TRUE(battle.started()) << battle.game.installation.log();
        minimap = battle.game.level->getMinimap();
        ASSERT_NE(nullptr, minimap);
        for (const char* ship : {"Cruiser1", "Destroyer1"})
            ASSERT_TRUE(battle.hasUnit(ship)) << ship;
    }

    static Ogre::OverlayElement& element(const std::string& name)
    {
        return *Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    static bool visible(const std::string& name) { return element(name).isVisible(); }
    Ogre::ColourValue onMinimap(const Frame& frame, const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 at = minimap_pixels::onPanel(*minimap, battle.game.window(), point);
        return frame.atScreen(at.x, at.y);
    }
    // Pixels of the element's box that differ between the two pictures.
    int changedIn(const Frame& now, const Frame& before, Ogre::OverlayElement& box) const
    {
        return now.differingPixels(before, box._getDerivedLeft(), box._getDerivedTop(),
                                   box._getDerivedLeft() + box._getWidth(), box._getDerivedTop() + box._getHeight());
    }
    // Where the billboards of one far-marker set stand in the window.
    std::vector<Ogre::Vector2> markerPixels(int row, int shape) const
    {
        std::vector<Ogre::Vector2> pixels;
        const Ogre::BillboardSet* set = battle.game.level->getIconManager()->getMarkerSet(row, shape);
        for (int i = 0; set != nullptr && i < set->getNumBillboards(); ++i)
            pixels.push_back(battle.pixelOf(set->getBillboard(unsigned(i))->getPosition()));
        return pixels;
    }

    CommandedBattle battle{COMMANDED_SEED};
    TLUIMinimap* minimap = nullptr;
};
}

TEST_F(TacticLevelCommandedBattleTest, aPlayerCommandsTheSampleBattleWithMouseAndKeysAlone)
{
    TacticLevelModule& level = *battle.game.level;
    const Ogre::Camera& camera = *level.getCamera();
    // The unit layer of the minimap is drawn every second frame.
    ASSERT_TRUE(battle.frames(1));
    const Frame first(battle.game.window());
    battle.keep("commanded_first");
    {
        SCOPED_TRACE("the first view");
        const Ogre::Vector3 eye = camera.getDerivedPosition();
        const Ogre::Vector3 ahead = camera.getDerivedDirection();
        const Ogre::Vector3 flat = Ogre::Vector3(ahead.x, 0.0f, ahead.z).normalisedCopy();
        EXPECT_TRUE(shows(first.at(camera, Ogre::Vector3(eye.x + flat.x * 700.0f, 0.0f, eye.z + flat.z * 700.0f)),
                          SEA_COLOUR)) << "the sea";
        EXPECT_TRUE(shows(first.at(camera, eye + flat * 20000.0f + Ogre::Vector3(0.0f, 3000.0f, 0.0f)),
                          SUNRISE_SKY_COLOUR)) << "the sky";
        Ogre::Vector3 lowland(eye.x + flat.x * 3000.0f, 0.0f, eye.z + flat.z * 3000.0f);
        lowland.y = level.getTerrainManager()->getHeight(lowland.x, lowland.z);
        const Ogre::ColourValue land = first.at(camera, lowland);
        EXPECT_TRUE(land.g > land.r && land.g > land.b) << "the island shows " << land;
        EXPECT_TRUE(minimap->isShown());
        EXPECT_TRUE(shows(onMinimap(first, PLATEAU), PLATEAU_GREEN)) << "the island on the minimap";
        EXPECT_TRUE(shows(onMinimap(first, battle.unit("Cruiser1").getPosition()), COMMANDED_OWN_GREEN))
            << "the cruiser on the minimap";
        EXPECT_FALSE(visible("TL/Main/ActionButtons")) << "nothing is commanded yet";
        EXPECT_TRUE(unitbar::buttons().empty());
        EXPECT_LE(first.largestColourShare(), 0.6);
    }

    TLUIUnitBar* bar = level.getUnitBar(level.getMyPlayerNum());
    ASSERT_NE(nullptr, bar);
    {
        SCOPED_TRACE("a frame over the two ships");
        ASSERT_TRUE(battle.frameUnits({"Cruiser1", "Destroyer1"}));
        EXPECT_EQ((std::vector<std::string>{"Cruiser1", "Destroyer1"}), battle.selected());
        ASSERT_EQ(2u, unitbar::buttons().size());
        OgreExt::ButtonGuiElement* stop = player_hands::actionButton(level, "Stop");
        ASSERT_NE(nullptr, stop) << "the action panel offers no Stop";
        const Frame framed(battle.game.window());
        battle.keep("commanded_frame_selection");
        // Stop's sign on its tile; the cruiser's tile above its hull and the
        // hull itself.
        EXPECT_TRUE(showsPicture(framed, *stop->getOverlayElement(), stop->getUpMaterialName(),
                                 {{0.5f, 0.5f}, {0.1f, 0.5f}, {0.5f, 0.1f}})) << "the Stop button";
        Ogre::OverlayElement* button = unitbar::buttonOf(*bar, "Cruiser1");
        ASSERT_NE(nullptr, button);
        const std::string icon = "TL/Icon/Unit/" + battle.unit("Cruiser1").getTemplateInfo()->IconName;
        EXPECT_TRUE(showsPicture(framed, unitbar::picture(button), icon, {{0.5f, 0.2f}, {0.3f, 0.62f}}));
        EXPECT_LE(framed.largestColourShare(), 0.6);

        // A click on the cruiser's picture leaves it alone selected, its
        // information panel in place of the buttons.
        Ogre::OverlayElement& picture = unitbar::picture(button);
        ASSERT_TRUE(battle.click(Ogre::Vector2((picture._getDerivedLeft() + picture._getWidth() / 2.0f) * battle.width(),
                                               (picture._getDerivedTop() + picture._getHeight() / 3.0f) * battle.height())));
        EXPECT_EQ(std::vector<std::string>{"Cruiser1"}, battle.selected());
        ASSERT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
        const Frame informed(battle.game.window());
        battle.keep("commanded_unit_info");
        Ogre::OverlayElement& info = element(TLUIUnitBar::UNIT_INFO);
        const Ogre::Vector2 infoCorner(info._getDerivedLeft() * battle.width(), info._getDerivedTop() * battle.height());
        EXPECT_TRUE(showsPicture(informed, element(std::string(TLUIUnitBar::UNIT_INFO) + "/Icon"), icon,
                                 {{0.2f, 0.15f}, {0.3f, 0.62f}}))
            << "the cruiser's picture";
        EXPECT_TRUE(shows(battle.pixel(informed, infoCorner + Ogre::Vector2(150, 19)),
                          flatMaterialColour("TL/UnitBar/Green"))) << "the health row";
        const std::string text = utf16ToUtf8(
            OgreExt::GuiManager::getSingleton().findGuiElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT)->getCaptionW());
        EXPECT_NE(std::string::npos, text.find("Speed:")) << text;
    }

    {
        SCOPED_TRACE("Alt for the movement menu");
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_LALT}));
        ASSERT_NE(nullptr, TLMovementMenu::get());
        EXPECT_TRUE(TLMovementMenu::get()->isShown());
        const Frame held(battle.game.window());
        battle.keep("commanded_movement_menu");
        // The panel's own back between its two bars.
        Ogre::OverlayElement& menu = element("TL/MovementMenu/Panel");
        const Ogre::Vector2 back(menu._getDerivedLeft() * battle.width() + 90.0f,
                                 menu._getDerivedTop() * battle.height() + 100.0f);
        const Ogre::ColourValue panelBack = flatMaterialColour("Sample/PanelBack");
        EXPECT_TRUE(shows(battle.pixel(held, back), panelBack));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_LALT}));
        EXPECT_FALSE(TLMovementMenu::get()->isShown());
        EXPECT_FALSE(shows(battle.pixel(Frame(battle.game.window()), back), panelBack)) << "the menu stays drawn";
    }

    {
        SCOPED_TRACE("Ctrl+I twice for the unit icons");
        const Frame before(battle.game.window());
        TLIconManager& icons = *level.getIconManager();
        // The key's guard lets a second press in only after a while.
        for (int press = 0; press < 2; ++press)
        {
            ASSERT_TRUE(battle.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_I}, 1));
            ASSERT_TRUE(battle.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_I}, 18));
        }
        EXPECT_EQ(TLIconManager::IM_SHOW_VISIBLES_AND_ARROWS, icons.getMode());
        Ogre::OverlayElement* panel = icons.getIconPanel("Cruiser1");
        ASSERT_NE(nullptr, panel);
        const Frame shown(battle.game.window());
        battle.keep("commanded_unit_icons");
        EXPECT_GT(changedIn(shown, before, *panel), 200) << "no icon panel over the cruiser";
        // Backspace hides them all, and once more brings back the first
        // mode, in which the far markers show.
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_BACKSPACE}, 1));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_BACKSPACE}));
        EXPECT_EQ(TLIconManager::IM_HIDE_ALL, icons.getMode());
        EXPECT_EQ(nullptr, icons.getIconPanel("Cruiser1"));
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_BACKSPACE}, 1));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_BACKSPACE}));
        EXPECT_EQ(TLIconManager::IM_HIDE, icons.getMode());
    }

    TLShip* cruiser = dynamic_cast<TLShip*>(&battle.unit("Cruiser1"));
    ASSERT_NE(nullptr, cruiser);
    {
        SCOPED_TRACE("the key left of 1 for the ranges");
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_GRAVE}, 4));
        const TLMinimapRangeCircle* longRange = cruiser->getRangeCircle(TLShip::RC_LONG);
        ASSERT_NE(nullptr, longRange);
        ASSERT_GT(longRange->getRadius(), 0.0f);
        const Ogre::Vector3 onCircle = cruiser->getPosition() + Ogre::Vector3(longRange->getRadius(), 0.0f, 0.0f);
        const Frame held(battle.game.window());
        battle.keep("commanded_ranges");
        EXPECT_TRUE(minimap_pixels::showsNear(held, *minimap, battle.game.window(), onCircle, commandedRangeRed, 1));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_GRAVE}));
        EXPECT_FALSE(cruiser->areRangeCirclesVisible());
    }

    {
        SCOPED_TRACE("Shift for the far markers");
        // Raised behind the own ships, looking over them at the enemy's
        // destroyers some five kilometres off; the cursor in a corner.
        look(*level.getCamera(), Ogre::Vector3(3250, 250, -2600), Ogre::Vector3(3250, 0, 2400));
        battle.hands().dragTo(int(battle.width()) - 4, int(battle.height()) - 4);
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_LSHIFT}, 3));
        const Frame shifted(battle.game.window());
        battle.keep("commanded_far_markers");
        const std::vector<Ogre::Vector2> enemies = markerPixels(COMMANDED_ENEMY_ROW, COMMANDED_DESTROYER_SHAPE);
        ASSERT_FALSE(enemies.empty());
        for (const Ogre::Vector2& at : enemies)
            EXPECT_TRUE(commandedMarkerRed(battle.pixel(shifted, at))) << at << " shows " << battle.pixel(shifted, at);
        const std::vector<Ogre::Vector2> own = markerPixels(COMMANDED_OWN_ROW, COMMANDED_CRUISER_SHAPE);
        ASSERT_EQ(1u, own.size());
        EXPECT_TRUE(commandedMarkerGreen(battle.pixel(shifted, own[0]))) << own[0] << " shows " << battle.pixel(shifted, own[0]);
        EXPECT_LE(shifted.largestColourShare(), 0.6);
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_LSHIFT}));
        EXPECT_TRUE(markerPixels(COMMANDED_OWN_ROW, COMMANDED_CRUISER_SHAPE).empty());
    }

    const float precision = minimap_pixels::clickPrecision(battle.game.window());
    {
        SCOPED_TRACE("the minimap's right click sends the cruiser");
        // East of the ships, open sea far from the island's coast.
        const Ogre::Vector3 target = cruiser->getPosition() + Ogre::Vector3(1500.0f, 0.0f, 0.0f);
        ASSERT_TRUE(battle.click(minimap_pixels::clickPixel(*minimap, battle.game.window(), target), SDL_BUTTON_RIGHT));
        EXPECT_TRUE(minimap_pixels::routeEndsAt(*cruiser, target, precision));
    }
    {
        SCOPED_TRACE("the minimap's left click moves the overview camera");
        level.getCameraControllerManager()->activate("CCGodView");
        ASSERT_TRUE(battle.frames(1));
        const Ogre::Vector3 before = camera.getDerivedPosition();
        const Ogre::Vector3 target(-4000.0f, 0.0f, 6000.0f);
        ASSERT_TRUE(battle.click(minimap_pixels::clickPixel(*minimap, battle.game.window(), target)));
        const Ogre::Vector3 after = camera.getDerivedPosition();
        EXPECT_NEAR(target.x, after.x, precision) << after;
        EXPECT_NEAR(target.z, after.z, precision) << after;
        EXPECT_NEAR(before.y, after.y, 0.5f) << "the camera keeps its height";
        battle.keep("commanded_minimap_click");
    }

    {
        SCOPED_TRACE("F11 for the statistics");
        Ogre::Overlay* statistics = Ogre::OverlayManager::getSingleton().getByName("TL/Statistics");
        ASSERT_NE(nullptr, statistics);
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_F11}, 1));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_F11}));
        ASSERT_TRUE(statistics->isVisible());
        battle.keep("commanded_statistics");
        ASSERT_TRUE(battle.click(battle.middleOf(element("TL/Statistics/OK"))));
        EXPECT_FALSE(statistics->isVisible());
        const std::int32_t steps = level.getOnFrameStartedCount();
        ASSERT_TRUE(battle.frames(2));
        EXPECT_GT(level.getOnFrameStartedCount(), steps) << "the battle goes on";
    }
    battle.game.deactivate();
}

// The sky at the top of the screen belongs to the battle: the message lines
// over it take no clicks, and no group button covers them.
TEST_F(TacticLevelCommandedBattleTest, aFrameStartedUnderTheMessageLinesSelectsAndTheLinesStandClearOfTheGroups)
{
    // A message on the first line, as the speed key writes one.
    ASSERT_TRUE(battle.hold({SDL_SCANCODE_EQUALS}, 1));
    ASSERT_TRUE(battle.letGo({SDL_SCANCODE_EQUALS}));
    Ogre::OverlayElement& line = element("TL/Main/Message0");
    ASSERT_FALSE(line.getCaption().empty());
    std::vector<Ogre::OverlayElement*> groupButtons;
    for (const auto& child : static_cast<Ogre::OverlayContainer&>(element("TL/Main/GroupsPanel")).getChildren())
        if (child.second->isVisible())
            groupButtons.push_back(child.second);
    ASSERT_FALSE(groupButtons.empty()) << "the sample battle's groups show no buttons";
    const auto right = [](Ogre::OverlayElement& box) { return box._getDerivedLeft() + box._getWidth(); };
    const auto bottom = [](Ogre::OverlayElement& box) { return box._getDerivedTop() + box._getHeight(); };
    for (Ogre::OverlayElement* button : groupButtons)
    {
        const bool apart = right(*button) <= line._getDerivedLeft() || bottom(*button) <= line._getDerivedTop()
                           || bottom(line) <= button->_getDerivedTop();
        EXPECT_TRUE(apart) << button->getName() << " covers the first message line";
    }

    // From the sky under the lines down past both ships.
    const Ogre::Vector2 cruiser = battle.pixelOf("Cruiser1");
    const Ogre::Vector2 destroyer = battle.pixelOf("Destroyer1");
    const float top = (line._getDerivedTop() + line._getHeight() / 2.0f) * battle.height();
    ASSERT_LT(top, std::min(cruiser.y, destroyer.y));
    ASSERT_TRUE(battle.drag(Ogre::Vector2(std::min(cruiser.x, destroyer.x) - 40.0f, top),
                            Ogre::Vector2(std::max(cruiser.x, destroyer.x) + 40.0f, std::max(cruiser.y, destroyer.y) + 15.0f)));
    const std::vector<std::string> chosen = battle.selected();
    for (const char* ship : {"Cruiser1", "Destroyer1"})
        EXPECT_EQ(1, std::count(chosen.begin(), chosen.end(), ship)) << ship;
    battle.keep("commanded_frame_from_the_sky");
    battle.game.deactivate();
}

namespace
{
// Every hundredth step's digest of a run of the commanded battle.
struct CommandedRun
{
    sample_fight::Digests digests;
    bool sent = false;
    bool stopped = false;
};

// Frames of the battle, drawn every fiftieth, with the digests noted.
bool runCommandedNoting(CommandedBattle& battle, int count, CommandedRun& run)
{
    TacticLevelModule& level = *battle.game.level;
    for (int i = 1; i <= count; ++i)
    {
        if (!(i % 50 == 0 ? battle.game.frame() : battle.game.step()))
            return false;
        const std::int32_t now = level.getOnFrameStartedCount();
        if (now % sample_fight::SampleBattleRun::DIGEST_EVERY == 0
            && (run.digests.empty() || run.digests.back().first != now))
            run.digests.emplace_back(now, level.battleDigest());
    }
    return true;
}

// The orders of the player's hands: both ships framed, sent east by a right
// click on the sea, and stopped on the way by the action panel's button.
CommandedRun commandTheShips(std::uint32_t seed)
{
    CommandedRun run;
    CommandedBattle battle(seed);
    if (!battle.started())
    {
        ADD_FAILURE() << battle.game.installation.log();
        return run;
    }
    TacticLevelModule& level = *battle.game.level;
    EXPECT_TRUE(battle.frameUnits({"Cruiser1", "Destroyer1"}));
    auto* ship = dynamic_cast<TLShip*>(&battle.unit("Cruiser1"));
    EXPECT_NE(nullptr, ship);
    // Open sea nearer the camera, south-east of the cruiser, left of the
    // action panel.
    const Ogre::Vector3 sea = battle.unit("Cruiser1").getPosition() + Ogre::Vector3(500.0f, 0.0f, 500.0f);
    EXPECT_TRUE(battle.click(battle.pixelOf(sea), SDL_BUTTON_RIGHT));
    run.sent = ship != nullptr && !ship->CurTargetPoints.empty();
    EXPECT_TRUE(runCommandedNoting(battle, 300, run));
    // The ship may keep a target to turn to: what Stop drops is the goal it
    // sailed for.
    const Ogre::Vector3 goal = ship != nullptr ? ship->getFinalTargetPoint() : Ogre::Vector3::ZERO;
    OgreExt::ButtonGuiElement* stop = player_hands::actionButton(level, "Stop");
    if (stop != nullptr)
    {
        EXPECT_TRUE(battle.click(battle.middleOf(*stop->getOverlayElement())));
    }
    run.stopped = ship != nullptr && (ship->CurTargetPoints.empty() || ship->getFinalTargetPoint() != goal);
    EXPECT_TRUE(runCommandedNoting(battle, 300, run));
    battle.game.deactivate();
    return run;
}
}

TEST(TacticLevelCommandedBattle, theSameHandsFromTheSameSeedPlayTheSameBattle)
{
    SKIP_WITHOUT_DISPLAY();
    const CommandedRun first = commandTheShips(COMMANDED_SEED);
    EXPECT_TRUE(first.sent) << "the right click sent no route";
    EXPECT_TRUE(first.stopped) << "Stop left the route";
    ASSERT_GE(first.digests.size(), 4u);
    const CommandedRun second = commandTheShips(COMMANDED_SEED);
    sample_fight::expectEqualDigests(first.digests, second.digests);
}
