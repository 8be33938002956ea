#include "StrategCampaignRun.h"
#include "StrategHeardSounds.h"
#include "StrategMapProbes.h"

#include "QMCC.h"
#include "SLBaseManager.h"
#include "SLFishManager.h"
#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLFormationAction.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLRandom.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TextConvert.h"
#include "LineBatch.h"
#include "LinesManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/InputEvent.h"
#include "OgreExt/MouseEvent.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

// The sample campaign as a player meets it: started without a profile, left
// running at the highest speed for three days, a division chosen and sent by
// the mouse, the campaign saved and loaded back, and one more day played.
// One staged run serves every check, as the steps build on each other.

namespace
{
constexpr std::uint64_t EXIT_SEED = 20261215;
// The starting forces of the sample scripts, in the order they are made.
constexpr std::int32_t USA_FIRST = 0;
constexpr std::int32_t USA_SECOND = 1;
constexpr std::int32_t JAPAN_FIRST = 2;
constexpr std::int32_t SAMPLE_FORMATIONS = 3;
// The sample campaign's players.
constexpr std::uint8_t USA_PLAYER = 0;
// The first division's goal and Japan's waiting point in the sample scripts.
const Ogre::Vector2 FIRST_GOAL(2300, 1500);
const Ogre::Vector2 JAPAN_POINT(700, 1900);
// The lines layer the map draws its routes on.
constexpr int MAP_ROUTE_LAYER = 1;
// A pass cell a ship may cross.
constexpr std::uint8_t OPEN_SEA_LIMIT = 30;

SLFormation* exitFormation(std::int32_t id)
{
    return theSLFormationManager != nullptr ? theSLFormationManager->getFormation(id) : nullptr;
}

Ogre::Vector2 exitPositionOf(const SLFormation& formation)
{
    float x = 0.0f;
    float y = 0.0f;
    formation.getPosition(x, y);
    return Ogre::Vector2(x, y);
}

SLFormationFish* exitMarkerOf(const SLFormation& formation)
{
    return theSLFishManager != nullptr
               ? dynamic_cast<SLFormationFish*>(theSLFishManager->getFish(formation.getFishId()))
               : nullptr;
}

// A marker stands on its formation or, pushed aside by another, is tied to
// it by its link.
bool exitMarkerFollows(const SLFormation& formation)
{
    const SLFormationFish* marker = exitMarkerOf(formation);
    if (marker == nullptr)
        return false;
    return marker->getMapPosition().distance(exitPositionOf(formation)) < 1.0f || marker->getLink() != nullptr;
}

std::string exitTreeText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}

// What the formation's own units carry.
float exitFuelOf(const SLFormation& formation)
{
    float fuel = 0.0f;
    for (const std::int32_t id : formation.getUnitsId())
        if (const SLUnitManager::UnitRef unit = theSLUnitManager->getUnit(id))
            fuel += unit->getFuel();
    return fuel;
}

bool exitOnOpenSea(const Ogre::Vector2& point)
{
    const SLStrategMap& map = *theSLStrategMap;
    const SLGridCell cell = map.mapToGridCell(point);
    std::uint8_t value = 255;
    return map.getPassGrid().getCell(cell.x, cell.y, value) && value <= OPEN_SEA_LIMIT;
}

struct ExitCampaign
{
    ExitCampaign()
    {
        SLRandom::setGameSeed(EXIT_SEED);
    }
    static void cursorTo(float x, float y)
    {
        OgreExt::CursorOverlay::getSingletonPtr()->getCursorGui()->setPosition(x, y);
    }
    void click(bool left)
    {
        const int id = left ? OgreExt::InputEvent::BUTTON0_MASK : OgreExt::InputEvent::BUTTON1_MASK;
        for (const bool pressed : {true, false})
        {
            OgreExt::MouseEvent event(nullptr,
                                      pressed ? OgreExt::MouseEvent::MOUSE_PRESSED : OgreExt::MouseEvent::MOUSE_RELEASED,
                                      0, id, 0.5f, 0.5f, id);
            if (pressed)
                game.campaign->mousePressed(&event);
            else
                game.campaign->mouseReleased(&event);
        }
    }
    void lookAt(const Ogre::Vector2& point)
    {
        game.campaign->centerCameraOn(Ogre::Vector3(point.x, 0.0f, point.y));
        game.frame();
    }

    StrategStagedGame game;
};

// Every sample formation's marker, sampled after each frame.
struct MarkerWatch
{
    void operator()()
    {
        ++frames;
        for (std::int32_t id = 0; id < SAMPLE_FORMATIONS; ++id)
        {
            const SLFormation* formation = exitFormation(id);
            if (formation == nullptr || !exitMarkerFollows(*formation))
                ++strays[std::size_t(id)];
        }
    }
    int frames = 0;
    std::array<int, SAMPLE_FORMATIONS> strays{};
};

std::array<Ogre::Vector2, SAMPLE_FORMATIONS> exitMarkerPositions()
{
    std::array<Ogre::Vector2, SAMPLE_FORMATIONS> positions;
    for (std::int32_t id = 0; id < SAMPLE_FORMATIONS; ++id)
    {
        const SLFormation* formation = exitFormation(id);
        const SLFormationFish* marker = formation != nullptr ? exitMarkerOf(*formation) : nullptr;
        positions[std::size_t(id)] = marker != nullptr ? marker->getMapPosition() : Ogre::Vector2(-1, -1);
    }
    return positions;
}

void expectTheBoardAndTheForcesOfTheFirstFrame()
{
    ASSERT_NE(nullptr, theSLStrategMap);
    for (std::int32_t zone = 0; zone < 3; ++zone)
        EXPECT_NE(nullptr, theSLStrategMap->getZoneDrawing(zone)) << zone;
    Ogre::Overlay* panel = Ogre::OverlayManager::getSingleton().getByName("SL/MainPanel");
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_NE(nullptr, theSLBaseManager);
    for (const char* name : {"PearlHarbor", "Yokosuka"})
        EXPECT_NE(nullptr, theSLBaseManager->getBaseByName(name)) << name;
    for (std::int32_t id = 0; id < SAMPLE_FORMATIONS; ++id)
    {
        const SLFormation* formation = exitFormation(id);
        ASSERT_NE(nullptr, formation) << id;
        const SLFormationFish* marker = exitMarkerOf(*formation);
        ASSERT_NE(nullptr, marker) << id;
        EXPECT_LT(marker->getMapPosition().distance(exitPositionOf(*formation)), 1.0f) << id;
        EXPECT_NE(nullptr, marker->getConeEntity()) << id;
    }
}

std::vector<std::string> exitQueue(const SLFormation& formation)
{
    std::vector<std::string> names;
    for (const SLFormationAction* action : formation.getActions())
        names.push_back(action->getName());
    return names;
}

// Open sea of a zone `owner` holds, somewhere in the picture, in the colour.
void exitExpectSeaColour(const StrategLevelModule& campaign, const Ogre::Image& picture, std::uint8_t owner,
                         const Ogre::ColourValue& expected)
{
    const std::optional<Ogre::Vector2> sea = MapProbes::findSeaOf(campaign, picture, owner);
    ASSERT_TRUE(sea.has_value()) << "no open sea of a zone of owner " << int(owner) << " in the picture";
    EXPECT_TRUE(MapProbes::pixelIs(picture, campaign.projectToScreen(MapProbes::ground(*sea)), expected))
        << "owner " << int(owner) << " at " << sea->x << ", " << sea->y;
}

// The colours of the board where the order was just given: the bare sea of
// the zone no one holds, the USA's zone laid over the sea, and the band of
// the selected division's route.
void expectTheBoardsColours(const StrategLevelModule& campaign, const Ogre::Image& picture,
                            SLFormation& selected)
{
    const Ogre::ColourValue water = MapProbes::materialColour("SL/Water");
    exitExpectSeaColour(campaign, picture, SLZone::NO_PLAYER, water);
    exitExpectSeaColour(campaign, picture, USA_PLAYER,
                        MapProbes::blend(MapProbes::materialColour("SL/USAZone"), water));
    // Half way along the route, away from the marker at its start and the
    // cursor at its end.
    const SLRoute& route = selected.getShownRoute();
    const std::vector<Ogre::Vector2>& points = route.getPoints();
    float left = route.getLength() / 2;
    for (std::size_t k = 1; k < points.size(); ++k)
    {
        const float leg = points[k - 1].distance(points[k]);
        if (leg >= left)
        {
            const Ogre::Vector2 middle = points[k - 1] + (points[k] - points[k - 1]) * (left / leg);
            EXPECT_TRUE(MapProbes::pixelIs(picture, campaign.projectToScreen(MapProbes::ground(middle)),
                                           route.getColour(0)));
            return;
        }
        left -= leg;
    }
    ADD_FAILURE() << "the route has no middle";
}

// A formation that stands alone looked at: its marker's body in its owner's
// colour, and the zone around it in its owner's colour over the sea.
void expectAMarkerInItsOwnersColour(ExitCampaign& run, const SLFormation& formation, const std::string& picture,
                                    const char* body, const char* zone)
{
    const MapProbes::ClearSky sky;
    run.lookAt(exitPositionOf(formation));
    const Ogre::Image shot = run.game.savePicture(picture);
    const SLFormationFish* marker = exitMarkerOf(formation);
    ASSERT_NE(nullptr, marker);
    const StrategLevelModule& campaign = *run.game.campaign;
    EXPECT_TRUE(MapProbes::pixelIs(shot, MapProbes::markerBodyTop(campaign, *marker),
                                   MapProbes::materialColour(body)))
        << picture;
    exitExpectSeaColour(campaign, shot, formation.getPlayerId(),
                        MapProbes::blend(MapProbes::materialColour(zone), MapProbes::materialColour("SL/Water")));
}
}

TEST(StrategLevelModuleExit, theSampleCampaignSailsItsOrdersTakesAClickedOrderAndLoadsBackEqual)
{
    SKIP_WITHOUT_DISPLAY();
    ExitCampaign run;
    StrategStagedGame& game = run.game;
    ASSERT_TRUE(game.ready());
    EXPECT_EQ(StrategLevelModule::FIRST_ACTIVATION, game.campaign->getActivationMode());
    game.activate();
    game.frame();
    expectTheBoardAndTheForcesOfTheFirstFrame();
    if (HasFatalFailure())
        return;
    SLFormation* first = exitFormation(USA_FIRST);
    SLFormation* second = exitFormation(USA_SECOND);
    SLFormation* japan = exitFormation(JAPAN_FIRST);
    const float firstFuel = exitFuelOf(*first);
    const Ogre::Vector2 japanStart = exitPositionOf(*japan);
    EXPECT_LT(japanStart.distance(JAPAN_POINT), 1.0f);

    // Three days at the highest speed.
    StrategCampaignRun campaign(game);
    ASSERT_TRUE(StrategCampaignRun::setSpeed(4));
    MarkerWatch watch;
    ASSERT_TRUE(campaign.runMinutes(3 * StrategCampaignRun::MINUTES_PER_DAY, std::ref(watch)));
    EXPECT_EQ("1940/12/04", utf16ToUtf8(theSLDateTime->getDateText()));
    EXPECT_EQ((std::array<int, SAMPLE_FORMATIONS>{}), watch.strays) << "of " << watch.frames << " frames";

    EXPECT_LT(exitPositionOf(*first).distance(FIRST_GOAL), 1.0f);
    EXPECT_TRUE(exitQueue(*first).empty());
    EXPECT_EQ(FT_NONE, first->getTask());
    EXPECT_LT(exitFuelOf(*first), firstFuel);

    EXPECT_NE(nullptr, second->findAction("GoToBase"));
    EXPECT_EQ(FT_MARCH, second->getTask());
    EXPECT_GE(second->getRoute().getPointCount(), 2u);
    for (const Ogre::Vector2& point : second->getRoute().getPoints())
        EXPECT_TRUE(exitOnOpenSea(point)) << point.x << ", " << point.y;

    EXPECT_LT(exitPositionOf(*japan).distance(japanStart), 1e-3f);
    EXPECT_NE(std::string::npos, game.log().find("the USA's second division turns home"));

    // The second division chosen with the mouse and sent to open sea.
    run.lookAt(exitPositionOf(*second));
    ASSERT_EQ(second->getFishId(), theSLStrategMap->getFishIdAt(0.0f, 0.0f));
    HeardSounds sounds;
    ASSERT_TRUE(sounds.listen(game.application->getMediaCenter()));
    sounds.heard();
    run.click(true);
    EXPECT_EQ((Heard{{game.campaign->getSoundName("ShipSelect"), 1}}), sounds.heard());
    EXPECT_EQ("FishSelected", theSLStrategMap->getMapMode());
    ASSERT_EQ(std::vector<SLFormation*>{second}, theSLStrategMap->getSelectedFormations());
    const Ogre::Vector2 clicked = exitPositionOf(*second) + Ogre::Vector2(-150, 100);
    ASSERT_TRUE(exitOnOpenSea(clicked));
    run.lookAt(clicked);
    const auto* selecting = dynamic_cast<const SLFishSelectedState*>(theSLStrategMap->getState());
    ASSERT_NE(nullptr, selecting);
    ASSERT_NE(nullptr, selecting->getPreview());
    const std::pair<float, float> ground = game.campaign->cursorToGround();
    Ogre::Vector2 previewEnd;
    ASSERT_TRUE(selecting->getPreview()->getLastPoint(previewEnd));
    EXPECT_GE(selecting->getPreview()->getPointCount(), 2u);
    EXPECT_LT(previewEnd.distance(Ogre::Vector2(ground.first, ground.second)), 1.0f);
    run.click(false);
    ASSERT_EQ(std::vector<std::string>{"GoToPoint"}, exitQueue(*second));
    Ogre::Vector2 goal;
    ASSERT_TRUE(second->getCurrentAction()->getGoalPosition(goal));
    EXPECT_LT(goal.distance(Ogre::Vector2(ground.first, ground.second)), 1.0f);
    ASSERT_GE(second->getRoute().getPointCount(), 2u);
    EXPECT_LT(second->getRoute().getPoints().front().distance(exitPositionOf(*second)), 1.0f);
    EXPECT_LT(second->getRoute().getPoints().back().distance(goal), 1.0f);
    game.frame();
    EXPECT_TRUE(second->getShownRoute().isShown());
    // The map with the order just given, for a look by eye and its colours.
    {
        const MapProbes::ClearSky sky;
        expectTheBoardsColours(*game.campaign, game.savePicture("campaign-exit.png"), *second);
    }

    // Saved at that moment and loaded back into a new game on the next frame;
    // the loaded game stands paused, so the saved one is paused as well.
    ASSERT_TRUE(StrategCampaignRun::setSpeed(0));
    const ObjectAttributeRef saved = game.campaign->saveAll();
    const std::array<Ogre::Vector2, SAMPLE_FORMATIONS> markers = exitMarkerPositions();
    game.campaign->setLoadTree(AttributeRef(saved));
    game.campaign->deactivateOnNextFrame(StrategLevelModule::MODULE_NAME);
    game.frame();
    // What the module manager does with the request.
    game.deactivate();
    game.activate();
    EXPECT_EQ(StrategLevelModule::ACTIVATION_AGAIN, game.campaign->getActivationMode());
    EXPECT_FALSE(game.campaign->getLoadTree());
    EXPECT_EQ(exitTreeText(saved), exitTreeText(game.campaign->saveAll()));
    const std::array<Ogre::Vector2, SAMPLE_FORMATIONS> loadedMarkers = exitMarkerPositions();
    for (std::size_t id = 0; id < markers.size(); ++id)
        EXPECT_LT(loadedMarkers[id].distance(markers[id]), 1e-3f) << id;
    EXPECT_TRUE(game.campaign->paused());
    // Nothing is selected in the loaded game: no order is half given and no
    // route of the last game is left drawn.
    EXPECT_EQ("Starting", theSLStrategMap->getMapMode());
    ASSERT_NE(nullptr, theLinesManager);
    EXPECT_EQ(0u, theLinesManager->getBatch("Routes", MAP_ROUTE_LAYER)->getLines().size());

    // One more day: the division reaches the clicked point, and the loaded
    // markers keep to their formations.
    second = exitFormation(USA_SECOND);
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(StrategCampaignRun::setSpeed(4));
    MarkerWatch loadedWatch;
    ASSERT_TRUE(campaign.runMinutes(StrategCampaignRun::MINUTES_PER_DAY, std::ref(loadedWatch)));
    EXPECT_EQ((std::array<int, SAMPLE_FORMATIONS>{}), loadedWatch.strays) << "of " << loadedWatch.frames << " frames";
    EXPECT_LT(exitPositionOf(*second).distance(goal), 1.0f);

    // Each side's marker in its colour.  Japan's division is far beyond what
    // the USA sees: the map shows it once a minute has passed all-seeing.
    game.campaign->setAllSeeing(true);
    ASSERT_TRUE(campaign.runMinutes(1));
    ASSERT_TRUE(StrategCampaignRun::setSpeed(0));
    for (const std::int32_t id : {USA_FIRST, JAPAN_FIRST})
        ASSERT_NE(nullptr, exitFormation(id)) << id;
    expectAMarkerInItsOwnersColour(run, *exitFormation(USA_FIRST), "campaign-exit-usa.png", "u_Surface",
                                   "SL/USAZone");
    expectAMarkerInItsOwnersColour(run, *exitFormation(JAPAN_FIRST), "campaign-exit-japan.png", "j_Surface",
                                   "SL/JapanZone");
    EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
}
