// The pilot's seat of the shipped fighter in the staged game: the panel's
// dials drawn in front of the eye, and the speedometer's needle standing
// where the fighter's speed puts it.

#include "StagedGame.h"
#include "TLLevelTestSupport.h"
#include "TLSceneChecks.h"

#include "AINode.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"
#include "UOPlaneInstruments.h"

#include <OgreCamera.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
const Ogre::Vector3 COCKPIT_SKY(3000.0f, 300.0f, 5000.0f);
// The pilot's place among a cockpit manager's ids.
constexpr std::int32_t PILOT_SEAT = 8;

bool isNeedle(const Ogre::ColourValue& colour) { return colour.r > 0.6f && colour.g < 0.3f && colour.b < 0.3f; }

// Near the far end of the speedometer's needle, in the world.
Ogre::Vector3 needleTip(const TLUnitCockpit& cockpit)
{
    const TLCockpitDevice& dial = cockpit.devices.at("SpeedKMH");
    dial.pivot->_update(true, false);
    return dial.pivot->convertLocalToWorldPosition(Ogre::Vector3(-0.003f, 0.04f, 0.0f));
}

bool isWall(const Ogre::ColourValue& colour) { return colour.b > 0.8f && colour.r < 0.2f && colour.g < 0.2f; }

class CockpitView
{
public:
    CockpitView(StagedGame& game, TLAirUnit& plane) : mGame(game), mPlane(plane) {}

    // One frame seen from the seat with the fighter at `kmh`.
    Frame at(TLUnitCockpit& cockpit, float kmh)
    {
        mPlane.getPlaneData()->setLinSpeed(kmh / 3.6f, "cockpit view");
        cockpit.update();
        cockpit.rotateView(0.0f, 0.0f, true);
        cockpit.placeCamera();
        EXPECT_TRUE(mGame.frame());
        return Frame(mGame.window());
    }
    void keep(const std::string& file)
    {
        const char* folder = std::getenv("QM_PICTURE_DIR");
        mGame.window().writeContentsToFile(folder != nullptr ? std::string(folder) + "/" + file
                                                             : mGame.installation.path(file).string());
    }

private:
    StagedGame& mGame;
    TLAirUnit& mPlane;
};

TEST(TacticLevelCockpitView, theSpeedometersNeedleFollowsTheFightersSpeed)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    TLAISupervisor::createDefaultUnitModification("pilot", "SampleFighter", 0,
                                                  appendNewAINode(game.level->getPlayerData(0).aiRoots), COCKPIT_SKY,
                                                  false, "", "");
    {
        const TLUnitRef unit = game.level->getUnitManager()->getUnit("pilot");
        auto* plane = dynamic_cast<TLAirUnit*>(unit.get());
        ASSERT_NE(nullptr, plane);
        ASSERT_NE(nullptr, plane->getPlaneData());
        // Held where it is: the picture is of the seat, not of the flight.
        plane->setController(nullptr);
        plane->Flags |= TLUnit::UF_INACTIVE;
        plane->getSceneNode()->setPosition(COCKPIT_SKY);
        plane->getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
        TLUnitCockpitManager& cockpits = *plane->getCockpitManager(true);
        ASSERT_TRUE(cockpits.createCockpits(getChildObject(plane->TemplateNode, "Cockpits", false)));
        const std::int32_t seat = cockpits.findCockpit(PILOT_SEAT);
        TLUnitCockpit* cockpit = cockpits.getCockpitAt(seat);
        ASSERT_NE(nullptr, cockpit);
        cockpit->camera = game.level->getCamera();
        ASSERT_TRUE(cockpits.setCurrentCockpit(seat));
        // The player sits in it: the battle draws its cockpit pass.
        game.level->setPlayerUnit(game.level->getMyPlayerNum(), plane);
        const Ogre::Camera& camera = *cockpit->camera;

        CockpitView view(game, *plane);
        const Frame slow = view.at(*cockpit, 300.0f);
        const Ogre::Vector3 slowTip = needleTip(*cockpit);
        view.keep("cockpit_300kmh.png");
        const Frame fast = view.at(*cockpit, 500.0f);
        const Ogre::Vector3 fastTip = needleTip(*cockpit);
        view.keep("cockpit_500kmh.png");
        EXPECT_TRUE(COCKPIT_SKY.positionEquals(plane->getSceneNode()->getPosition(), 0.01f));

        EXPECT_TRUE(isNeedle(slow.at(camera, slowTip))) << slow.at(camera, slowTip);
        EXPECT_FALSE(isNeedle(slow.at(camera, fastTip))) << slow.at(camera, fastTip);
        EXPECT_TRUE(isNeedle(fast.at(camera, fastTip))) << fast.at(camera, fastTip);
        EXPECT_FALSE(isNeedle(fast.at(camera, slowTip))) << fast.at(camera, slowTip);

        // A wall of the world between the eye and the panel stays behind it.
        Ogre::SceneManager& scene = *game.level->getSceneManager();
        const Ogre::Vector3 eye = camera.getDerivedPosition();
        const float nearClip = camera.getNearClipDistance();
        const float panel = (fastTip - eye).dotProduct(camera.getDerivedDirection());
        ASSERT_LT(nearClip, panel);
        Ogre::SceneNode* wall =
            raiseWallAhead(scene, camera, "TestCockpitWall", 0.5f * (nearClip + panel), 50.0f, Ogre::ColourValue::Blue);
        const float farClip = camera.getFarClipDistance();
        const Frame walled = view.at(*cockpit, 500.0f);
        view.keep("cockpit_over_wall.png");
        EXPECT_TRUE(isNeedle(walled.at(camera, fastTip))) << walled.at(camera, fastTip);
        EXPECT_TRUE(eye.positionEquals(camera.getDerivedPosition(), 1e-3f));
        EXPECT_FLOAT_EQ(nearClip, camera.getNearClipDistance());
        EXPECT_FLOAT_EQ(farClip, camera.getFarClipDistance());

        // Without the player in it the pass draws nothing: the wall shows.
        game.level->setPlayerUnit(game.level->getMyPlayerNum(), nullptr);
        const Frame empty = view.at(*cockpit, 500.0f);
        EXPECT_TRUE(isWall(empty.at(camera, fastTip))) << empty.at(camera, fastTip);
        EXPECT_TRUE(game.level->getCockpitRenderPass()->mEntities.empty());
        scene.destroyManualObject("TestCockpitWall");
        scene.destroySceneNode(wall);
        ASSERT_TRUE(cockpits.setCurrentCockpit(-1));
    }
    game.deactivate();
}
}
