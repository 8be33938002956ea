#include "SLBaseManager.h"
#include "StrategStagedGame.h"

#include "AbstractFormation.h"
#include "BatchLine.h"
#include "LineBatch.h"
#include "LinesManager.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLFormationLookup.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"
#include "ScriptManager.h"
#include "StrategMapProbes.h"
#include "TreeValues.h"

#include "OgreExt/InputSystem.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace
{
// A formation of the first layer, until the campaign has its own.
class StagedFormation : public AbstractFormation
{
public:
    // The base class needs the type while it is being constructed, before this object's own part
    // exists, which is why makeType is static. The id must be the key under which the lookup holds
    // the formation.
    StagedFormation(std::int32_t id, std::uint8_t player) : AbstractFormation(makeType())
    {
        setId(id);
        mPlayerId = player;
    }
    bool canPerform(std::uint32_t) const override { return false; }

private:
    static ObjectAttributeRef makeType()
    {
        const ObjectAttributeRef type = makeObjectAttribute("Cruiser_Group_usa");
        writeChildValue<StringAttribute>(type, "FishType", "Surface");
        return type;
    }
};

// Answers for the formations a test has entered and gives null for any other id. It installs
// itself when made and leaves no lookup installed when destroyed, so there should be one at a
// time. The pointers are borrowed: the test owns the formations.
class StagedLookup : public SLFormationLookup
{
public:
    StagedLookup() { install(this); }
    ~StagedLookup() override { install(nullptr); }
    TrackingTarget* findFormation(int id) const override
    {
        const auto found = formations.find(id);
        return found == formations.end() ? nullptr : found->second;
    }
    std::map<int, AbstractFormation*> formations;
};

Ogre::ColourValue pixelAt(const Ogre::Camera& camera, const Ogre::PixelBox& frame, const Ogre::Vector3& point)
{
    // Multiplying by the projection also divides by depth, so what is in view lies between -1 and
    // 1.
    const Ogre::Vector3 projected = camera.getProjectionMatrix() * (camera.getViewMatrix() * point);
    const auto column = std::size_t((projected.x + 1.0f) * 0.5f * float(frame.getWidth()));
    // Rows count downwards while the projected y grows upwards, hence the subtraction. The middle
    // of the view, 0, 0, falls on column 512 and row 384 of a 1024 by 768 picture.
    const auto row = std::size_t((1.0f - projected.y) * 0.5f * float(frame.getHeight()));
    // A point exactly on the right or lower edge would give an index one past the end, so it is
    // held to the last pixel. The point itself must lie within the view.
    return frame.getColourAt(std::min<std::size_t>(column, frame.getWidth() - 1), std::min<std::size_t>(row, frame.getHeight() - 1), 0);
}
}

TEST(StrategLevelModuleMarkers, twoFormationsOnOnePointStandApartJoinedByTheirLink)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    game.campaign->resetCamera();
    ASSERT_NE(nullptr, theSLFishManager);
    ASSERT_NE(nullptr, theSLMainAI);
    StagedLookup lookup;
    const std::uint8_t usa = theSLMainAI->getPlayerId("usa");
    StagedFormation first(0, usa);
    StagedFormation second(1, usa);
    lookup.formations = {{0, &first}, {1, &second}};
    for (StagedFormation* formation : {&first, &second})
    {
        // Both get the same point on purpose; they are moved apart only by the frame drawn further
        // down.
        ASSERT_TRUE(formation->setPosition(1500, 1900));
        ASSERT_NE(nullptr, formation->show());
    }
    // Close over the two and from their side, so the picture shows the link
    // under the markers.
    game.campaign->zoomCamera(-750.0f);
    // The camera scales its turn by the mouse coefficient, so dividing by it first leaves exactly
    // a quarter turn.
    game.campaign->rotateCamera(Ogre::Math::HALF_PI / OgreExt::InputSystem::getMouseMoveCoef());
    game.campaign->centerCameraOnGround(1500, 1870);
    game.frame();
    auto* firstFish = dynamic_cast<SLFormationFish*>(theSLFishManager->getFish(first.getFishId()));
    auto* secondFish = dynamic_cast<SLFormationFish*>(theSLFishManager->getFish(second.getFishId()));
    ASSERT_NE(nullptr, firstFish);
    ASSERT_NE(nullptr, secondFish);
    // The first marker keeps its place and the second gives way, until their centres are just the
    // sum of the two radii apart.
    EXPECT_EQ(Ogre::Vector2(1500, 1900), firstFish->getMapPosition());
    // The frame's placement brings the second as close as it may come.
    EXPECT_NEAR(firstFish->getMapPosition().distance(secondFish->getMapPosition()),
                firstFish->getRadius() + secondFish->getRadius(), 1e-3f);
    ASSERT_NE(nullptr, secondFish->getLink());
    // Links are gathered in one batch per player, named by the player's id, so the line is looked
    // for under the owner's number.
    LineBatch* links = theLinesManager->getBatch("FormLinks" + std::to_string(int(usa)), 1);
    ASSERT_NE(nullptr, links);
    EXPECT_TRUE(links->hasLine(secondFish->getLink()));

    // Clouds drift over the markers too.
    const MapProbes::ClearSky sky;
    Ogre::Image image = game.savePicture("formation-markers.png");
    // The box only points into the image's memory, so the image has to live as long as pixels are
    // read from it.
    Ogre::PixelBox frame = image.getPixelBox();
    // Both bodies in the owner's blue, above the board.
    const Ogre::Camera& camera = *game.campaign->getCamera();
    for (const SLFormationFish* fish : {firstFish, secondFish})
    {
        const Ogre::ColourValue body = pixelAt(camera, frame, fish->getWorldPosition() + Ogre::Vector3(0, 34, 0));
        // Asks for clearly more blue than red rather than an exact colour, since light and shading
        // change the shade: blue 0.5 with red 0.2 passes, blue 0.3 with red 0.2 does not.
        EXPECT_GT(body.b, body.r + 0.2f) << fish->getName() << " " << body;
    }
    game.deactivate();
}

TEST(StrategLevelModuleMarkers, theFormationPopupIsFilledByTheCampaignsScript)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    StagedLookup lookup;
    StagedFormation formation(0, theSLMainAI->getPlayerId("usa"));
    lookup.formations = {{0, &formation}};
    ASSERT_TRUE(formation.setPosition(1500, 1900));
    SLFormationFish* fish = formation.show();
    ASSERT_NE(nullptr, fish);
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    // Wraps the script's own function: the local keeps the original alive inside the new one,
    // which notes the flags in a global and then fills the menu as before.
    ASSERT_EQ(0, context.doString("local fill = make_formation_popup\n"
                                  "function make_formation_popup (menu, flags)\n"
                                  "    staged_popup_flags = flags\n"
                                  "    fill (menu, flags)\n"
                                  "end"));
    EXPECT_TRUE(fish->showPopup());
    EXPECT_EQ("111111111", context.getGlobal("staged_popup_flags").getString());
    ASSERT_NE(nullptr, theSLBaseManager);
    theSLBaseManager->setFoundationEnabled(false);
    EXPECT_TRUE(fish->showPopup());
    // Only the fifth flag has changed, the one that follows whether founding bases is enabled; the
    // other eight stay at 1.
    EXPECT_EQ("111101111", context.getGlobal("staged_popup_flags").getString());
    theSLBaseManager->setFoundationEnabled(true);
    Ogre::Overlay* popup = Ogre::OverlayManager::getSingleton().getByName("SL/PopupMenu");
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->isVisible());
    game.deactivate();
}

TEST(StrategLevelModuleMarkers, theCampaignsEndTakesItsMarkersAndTheManagerStaysWithTheBoard)
{
    SKIP_WITHOUT_DISPLAY();
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    game.activate();
    ASSERT_NE(nullptr, theSLFishManager);
    // Remembered so that the later check can tell that the very same manager is still there, and
    // not a new one in its place.
    SLFishManager* markers = theSLFishManager;
    StagedLookup lookup;
    StagedFormation formation(0, theSLMainAI->getPlayerId("usa"));
    lookup.formations = {{0, &formation}};
    ASSERT_TRUE(formation.setPosition(1500, 1900));
    ASSERT_NE(nullptr, formation.show());
    EXPECT_NE(std::string::npos, game.log().find("SLFishManager is created"));
    game.campaign->deactivateOnNextFrame("MainMenu");
    // The request takes effect with a frame. After it the manager is the same object but holds no
    // markers, so the campaign's end clears its content and not the manager itself.
    game.frame();
    EXPECT_EQ(markers, theSLFishManager);
    EXPECT_TRUE(markers->getFishes().empty());
    game.deactivate();
}
