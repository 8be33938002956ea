#include "StrategStagedGame.h"

#include "SLStrategMap.h"
#include "SLZoneDrawing.h"
#include "Text3DManager.h"

#include <OgreCamera.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

namespace
{
// The colour drawn at a board point, on the rendered frame.
Ogre::ColourValue boardColourAt(const Ogre::Camera& camera, const Ogre::PixelBox& frame, float x, float z)
{
    const Ogre::Vector3 projected =
        camera.getProjectionMatrix() * (camera.getViewMatrix() * Ogre::Vector3(x, 1.0f, z));
    const auto column = std::uint32_t((projected.x + 1.0f) * 0.5f * float(frame.getWidth()));
    const auto row = std::uint32_t((1.0f - projected.y) * 0.5f * float(frame.getHeight()));
    EXPECT_LT(column, frame.getWidth()) << x << " " << z;
    EXPECT_LT(row, frame.getHeight());
    return frame.getColourAt(std::min<std::size_t>(column, frame.getWidth() - 1),
                             std::min<std::size_t>(row, frame.getHeight() - 1), 0);
}
}

TEST(StrategLevelModuleBoard, theSampleBoardShowsItsLandOceanAndOwnersZones)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    game.campaign->resetCamera();
    Ogre::Root::getSingleton().renderOneFrame();
    Ogre::RenderTarget& window = *game.campaign->getRenderWindow();
    Ogre::Image image(Ogre::PF_BYTE_RGBA, window.getWidth(), window.getHeight());
    Ogre::PixelBox frame = image.getPixelBox();
    window.copyContentsToMemory(frame, frame);
    const Ogre::Camera& camera = *game.campaign->getCamera();
    // Points in the reset camera's view, clear of the panels.  Zone 1 is the
    // USA's (blue), zone 2 Japan's (red over the water); zone 3 has no owner
    // and shows the water; the island lies in zone 2.
    const Ogre::ColourValue usa = boardColourAt(camera, frame, 1500, 1900);
    const Ogre::ColourValue japan = boardColourAt(camera, frame, 2100, 1150);
    const Ogre::ColourValue ocean = boardColourAt(camera, frame, 2200, 1800);
    const Ogre::ColourValue island = boardColourAt(camera, frame, 2150, 850);
    EXPECT_GT(usa.b, usa.r + 0.3f) << usa;
    EXPECT_GT(japan.r, ocean.r + 0.15f) << japan << " " << ocean;
    EXPECT_GT(ocean.b, ocean.r + 0.15f) << ocean;
    EXPECT_GT(island.r, japan.r + 0.05f) << island << " " << japan;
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
