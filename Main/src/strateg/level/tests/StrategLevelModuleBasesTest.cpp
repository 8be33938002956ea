/*
 * Checks how the sample campaign's bases appear on the strategic map. The first test compares
 * rendered frames: it draws each base with its figures hidden, then shown, and counts the pixels
 * that changed around the base's projected point, then holds the flag overlay against that same
 * point. The other two render nothing and read the marker's picture name and node scales after
 * changing the base or the camera. Each test stages its own game and must activate it before
 * asking for bases.
 */
#include "StrategStagedGame.h"

#include "SLBase.h"
#include "SLBaseFlag.h"
#include "SLBaseFlagOverlay.h"
#include "SLBaseInfoManager.h"
#include "SLBaseManager.h"
#include "SLBaseMarker.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"
#include "StrategMapProbes.h"
#include "Text3DManager.h"
#include "TreeValues.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
Ogre::Image renderBases(StrategStagedGame& game)
{
    game.frame();
    Ogre::Root::getSingleton().renderOneFrame();
    Ogre::RenderTarget& window = *game.campaign->getRenderWindow();
    Ogre::Image image(Ogre::PF_BYTE_RGBA, window.getWidth(), window.getHeight());
    // The box is a view into the image's own memory, so the copy below fills the image in place.
    // It also serves as the source area, which covers the whole window.
    Ogre::PixelBox frame = image.getPixelBox();
    window.copyContentsToMemory(frame, frame);
    return image;
}

// The base's figures on or off, the ring aside.
void showFigures(const SLBase& base, bool shown)
{
    base.getMarker().getMarkerNode()->setVisible(shown);
    theText3DManager->setVisible(base.getMarker().getLabelId(), shown);
}

// The result holds only for the camera as it stands at the call, so take it after the camera has
// been moved.
Ogre::Vector3 pixelOf(const StrategStagedGame& game, const SLBase& base)
{
    return game.campaign->projectToScreen(SLStrategMap::mapPointToVector3(base.getPosition()));
}

// Pixels within `reach` of the point that differ between the frames.
int differingNear(const Ogre::Image& one, const Ogre::Image& other, const Ogre::Vector3& point, int reach)
{
    // The square has 2 * reach + 1 pixels a side: reach 2 looks at 25 pixels. Pixels outside the
    // frame are skipped, so a point far off the screen gives 0. Only the size of `one` is checked,
    // so both images must be equally large.
    int count = 0;
    for (int row = int(point.y) - reach; row <= int(point.y) + reach; ++row)
        for (int column = int(point.x) - reach; column <= int(point.x) + reach; ++column)
        {
            if (column < 0 || row < 0 || std::size_t(column) >= one.getWidth() || std::size_t(row) >= one.getHeight())
                continue;
            // The comparison is exact: the slightest change of colour counts, so nothing else near
            // the point may move between the two frames.
            if (one.getColourAt(std::size_t(column), std::size_t(row), 0)
                != other.getColourAt(std::size_t(column), std::size_t(row), 0))
                ++count;
        }
    return count;
}

Ogre::OverlayElement* flagOf(const SLBase& base)
{
    return Ogre::OverlayManager::getSingleton().getOverlayElement(SLBaseInfoManager::FLAG_PREFIX
                                                                  + std::to_string(base.getId()));
}
}

TEST(StrategLevelModuleBases, theSampleBasesShowTheirOwnersMarkersNamesRingAndFlagsOverTheirPoints)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    ASSERT_NE(nullptr, theSLBaseManager);
    SLBase* usa = theSLBaseManager->getBaseByName("PearlHarbor");
    SLBase* japan = theSLBaseManager->getBaseByName("Yokosuka");
    ASSERT_NE(nullptr, usa);
    ASSERT_NE(nullptr, japan);
    for (const auto& [base, owner] : {std::pair<SLBase*, std::string>{usa, "usa"}, {japan, "japan"}})
    {
        ASSERT_TRUE(base->getMarker().isDrawn()) << owner;
        EXPECT_EQ((base->isMainBase() ? "SL/MainBasePict_" : "SL/BasePict_") + owner, base->getMarker().getPicture());
        const Text3DLabel* label = theText3DManager->getLabel(base->getMarker().getLabelId());
        ASSERT_NE(nullptr, label) << owner;
        EXPECT_TRUE(label->shown) << owner;
    }
    // The ring and the flags are switched on before either picture is taken and showFigures leaves
    // them alone, so neither can pass for the marker or its label in the comparison.
    usa->showVisibleRange(120.0f);
    game.campaign->getMap()->setOption("BaseFlagsOpt", 1);
    // A cloud drifting between the two pictures would differ too.
    const MapProbes::ClearSky sky;
    const std::filesystem::path shots = std::filesystem::path(QM_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    for (SLBase* base : {usa, japan})
    {
        // The camera is moved once, before both pictures, so that they share one view.
        game.campaign->centerCameraOnGround(base->getPosition().x, base->getPosition().y);
        showFigures(*base, false);
        Ogre::Image empty = renderBases(game);
        showFigures(*base, true);
        Ogre::Image drawn = renderBases(game);
        drawn.save((shots / ("base-" + base->getName() + ".png")).string());
        const Ogre::Vector3 point = pixelOf(game, *base);
        EXPECT_GT(differingNear(drawn, empty, point, 2), 0) << base->getName() << " " << point;
        // The flag's lower edge stands on the base's point.
        Ogre::OverlayElement* flag = flagOf(*base);
        EXPECT_TRUE(flag->isVisible()) << base->getName();
        EXPECT_NEAR(point.x, flag->getLeft(), 0.5f) << base->getName();
        // Overlay positions grow downwards, so top plus height is the lower edge: with the point
        // at row 300, a flag 20 high has its top at 280.
        EXPECT_NEAR(point.y, flag->getTop() + flag->getHeight(), 0.5f) << base->getName();
    }
    // The flag follows the camera.
    game.campaign->centerCameraOnGround(usa->getPosition().x + 100.0f, usa->getPosition().y + 50.0f);
    // The image is dropped; the frame is run so that the flag can take its place under the moved
    // camera.
    renderBases(game);
    const Ogre::Vector3 moved = pixelOf(game, *usa);
    EXPECT_NEAR(moved.x, flagOf(*usa)->getLeft(), 0.5f);
    EXPECT_NEAR(moved.y, flagOf(*usa)->getTop() + flagOf(*usa)->getHeight(), 0.5f);
    game.deactivate();
}

TEST(StrategLevelModuleBases, theMarkersPictureFollowsTheMainBaseTheOwnerAndTheSavedPicture)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    SLBase* usa = theSLBaseManager->getBaseByName("PearlHarbor");
    ASSERT_NE(nullptr, usa);
    usa->setMainBase(true);
    EXPECT_EQ("SL/MainBasePict_usa", usa->getMarker().getPicture());
    usa->setMainBase(false);
    EXPECT_EQ("SL/BasePict_usa", usa->getMarker().getPicture());
    usa->setMainBase(true);
    const ObjectAttributeRef saved = makeObjectAttribute("Bases");
    ASSERT_TRUE(usa->save(saved));
    // The record was taken while the main base's picture was showing, yet the plain picture is
    // expected once it is loaded.
    EXPECT_TRUE(usa->load(saved));
    EXPECT_EQ("SL/BasePict_usa", usa->getMarker().getPicture());
    usa->setPlayerId(theSLMainAI->getPlayerId("japan"));
    EXPECT_EQ("SL/BasePict_japan", usa->getMarker().getPicture());
    game.deactivate();
}

TEST(StrategLevelModuleBases, aShownRingTakesTheNewDetectionRangeAndTheMarkersFollowTheCamerasHeight)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    SLBase* usa = theSLBaseManager->getBaseByName("PearlHarbor");
    ASSERT_NE(nullptr, usa);
    usa->showVisibleRange(62.0f);
    usa->setDetectionRanges(10.0f, 31.0f);
    const float radius = usa->getVisibleRange();
    // The expected scale comes from the range read back after the change: 62 would give 2 along x
    // and z, 31 would give 1, and the height stays 1.
    EXPECT_EQ(Ogre::Vector3(radius / 31.0f, 1.0f, radius / 31.0f), usa->getMarker().getRangeNode()->getScale());
    EXPECT_TRUE(usa->isVisibleRangeShown());
    game.campaign->zoomCamera(-500.0f);
    // No frame is drawn in this test, so the rescaling is called for directly after the zoom.
    game.campaign->getMap()->rescaleMapObjects();
    EXPECT_EQ(Ogre::Vector3(game.campaign->getMapObjectScale()), usa->getMarker().getMarkerNode()->getScale());
    game.deactivate();
}
