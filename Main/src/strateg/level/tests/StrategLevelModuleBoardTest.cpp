#include "StrategStagedGame.h"

#include "SLStrategMap.h"
#include "SLZoneDrawing.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "StrategMapProbes.h"
#include "Text3DManager.h"

#include <OgreCamera.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct BoardPixel
{
    int column;
    int row;
};

// Where a board point lands on the rendered frame.
BoardPixel boardPixelAt(const Ogre::Camera& camera, const Ogre::PixelBox& frame, float x, float z)
{
    const Ogre::Vector3 projected =
        camera.getProjectionMatrix() * (camera.getViewMatrix() * Ogre::Vector3(x, 1.0f, z));
    return BoardPixel{int((projected.x + 1.0f) * 0.5f * float(frame.getWidth())),
                      int((1.0f - projected.y) * 0.5f * float(frame.getHeight()))};
}

// The colour drawn at a board point, on the rendered frame.
Ogre::ColourValue boardColourAt(const Ogre::Camera& camera, const Ogre::PixelBox& frame, float x, float z)
{
    const BoardPixel pixel = boardPixelAt(camera, frame, x, z);
    EXPECT_TRUE(pixel.column >= 0 && std::size_t(pixel.column) < frame.getWidth()) << x << " " << z;
    EXPECT_TRUE(pixel.row >= 0 && std::size_t(pixel.row) < frame.getHeight()) << x << " " << z;
    const auto column = std::size_t(std::clamp(pixel.column, 0, int(frame.getWidth()) - 1));
    const auto row = std::size_t(std::clamp(pixel.row, 0, int(frame.getHeight()) - 1));
    return frame.getColourAt(column, row, 0);
}

// The number of pixels of the zone borders' dark grey within `reach` pixels
// of a board point: a line one pixel wide may fall a pixel off the point's
// projection, and the zones around it are all lighter.
int borderPixelsNear(const Ogre::Camera& camera, const Ogre::PixelBox& frame, float x, float z, int reach)
{
    const BoardPixel centre = boardPixelAt(camera, frame, x, z);
    int dark = 0;
    for (int row = centre.row - reach; row <= centre.row + reach; ++row)
        for (int column = centre.column - reach; column <= centre.column + reach; ++column)
        {
            if (column < 0 || row < 0 || std::size_t(column) >= frame.getWidth()
                || std::size_t(row) >= frame.getHeight())
                continue;
            const Ogre::ColourValue colour = frame.getColourAt(std::size_t(column), std::size_t(row), 0);
            if (std::max({colour.r, colour.g, colour.b}) < 0.2f)
                ++dark;
        }
    return dark;
}

Ogre::Image renderBoard(StrategStagedGame& game)
{
    Ogre::Root::getSingleton().renderOneFrame();
    Ogre::RenderTarget& window = *game.campaign->getRenderWindow();
    Ogre::Image image(Ogre::PF_BYTE_RGBA, window.getWidth(), window.getHeight());
    Ogre::PixelBox frame = image.getPixelBox();
    window.copyContentsToMemory(frame, frame);
    return image;
}
}

TEST(StrategLevelModuleBoard, theSampleBoardShowsItsLandOceanAndOwnersZones)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    game.campaign->resetCamera();
    // Clouds drift over any point of the board.
    const MapProbes::ClearSky sky;
    Ogre::Image image = renderBoard(game);
    const Ogre::PixelBox frame = image.getPixelBox();
    const Ogre::Camera& camera = *game.campaign->getCamera();
    // Points in the reset camera's view, clear of the panels.  Zone 1 is the
    // USA's (blue) in the east, zone 2 Japan's (red over the water) in the
    // west; zone 3 between them has no owner and shows the water, and the
    // island lies in it.
    const Ogre::ColourValue usa = boardColourAt(camera, frame, 2800, 1400);
    const Ogre::ColourValue japan = boardColourAt(camera, frame, 1350, 900);
    const Ogre::ColourValue ocean = boardColourAt(camera, frame, 2200, 1800);
    const Ogre::ColourValue island = boardColourAt(camera, frame, 2150, 850);
    EXPECT_GT(usa.b, usa.r + 0.3f) << usa;
    EXPECT_GT(japan.r, ocean.r + 0.15f) << japan << " " << ocean;
    EXPECT_GT(ocean.b, ocean.r + 0.15f) << ocean;
    EXPECT_GT(island.r, ocean.r + 0.05f) << island << " " << ocean;
    // Points on the borders between Japan's zone and the ownerless one and
    // between the USA's and the ownerless one; the option that hides the
    // borders tells their lines from anything else dark there.
    const float borders[][2] = {{1562, 800}, {2640, 1500}};
    for (const auto& border : borders)
        EXPECT_LT(0, borderPixelsNear(camera, frame, border[0], border[1], 3)) << border[0] << " " << border[1];
    game.campaign->getMap()->setOption("ZBordersOpt", 0);
    Ogre::Image hidden = renderBoard(game);
    for (const auto& border : borders)
        EXPECT_EQ(0, borderPixelsNear(camera, hidden.getPixelBox(), border[0], border[1], 3))
            << border[0] << " " << border[1];
    game.deactivate();
}

TEST(StrategLevelModuleBoard, zoneNamesStandOverTheirZonesCentresAndHideWithTheOption)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    SLStrategMap& map = *game.campaign->getMap();
    ASSERT_TRUE(map.getOption("ZoneNamesOpt"));
    for (const int value : {1, 0, 1})
    {
        map.setOption("ZoneNamesOpt", value);
        for (std::int32_t zoneId = 0; zoneId < 3; ++zoneId)
        {
            SCOPED_TRACE(std::to_string(value) + " zone " + std::to_string(zoneId));
            const std::shared_ptr<SLZoneDrawing> drawing = map.getZoneDrawing(zoneId);
            ASSERT_TRUE(drawing);
            const Text3DLabel* label = theText3DManager->getLabel(drawing->getLabel());
            ASSERT_NE(nullptr, label);
            EXPECT_TRUE(label->position.positionEquals(
                drawing->getCentre() + Ogre::Vector3(-2048, 2, -1280), 0.01f));
            EXPECT_EQ(value != 0, label->shown);
        }
    }
    game.deactivate();
}

TEST(StrategLevelModuleBoard, showingZoneNamesTellsAMissionsScriptButNoCampaign)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    SLStrategMap& map = *game.campaign->getMap();
    struct Case
    {
        bool mission;
        int value;
        bool flagged;
    };
    for (const Case& c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 1, false}})
    {
        SCOPED_TRACE(std::string(c.mission ? "mission " : "campaign ") + std::to_string(c.value));
        ScriptManager::getSingleton().getCurrentContext()->doString("sl_tutorial_flags = {}");
        game.campaign->setMissionMode(c.mission);
        map.setOption("ZoneNamesOpt", c.value);
        const LuaObject flag =
            ScriptManager::getSingleton().getGlobal("sl_tutorial_flags").getField("options_zone_names_opt");
        EXPECT_EQ(c.flagged, flag.isBoolean() && flag.getBoolean());
    }
    game.campaign->setMissionMode(false);
    game.deactivate();
}
