/*
 * Checks that focusing a group turns the camera along its first unit and sends the active
 * controller to a place behind it. The group gets to the cameras through the view that the fixture
 * installs, so that must happen before a focus. The controller notes its moves without carrying
 * them out, which keeps the turn and the move apart.
 */
#include "GroupTestSupport.h"
#include "TLCameraControllerManager.h"
#include "TLCameraGroupView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A controller that only notes where it is sent.
class MovedController : public TLCameraController
{
public:
    explicit MovedController(Ogre::Camera* camera) : TLCameraController(nullptr, camera) {}
    std::string getName() const override { return "CCMoved"; }
    void moveTo(float x, float y, float z) override { moves.emplace_back(x, y, z); }
    std::vector<Ogre::Vector3> moves;
};

class TLCameraGroupViewTest : public GroupFixture
{
protected:
    TLCameraGroupViewTest() { TLGroupView::install(&cameras); }

    TLCameraGroupView cameras;
    TLCameraControllerManager controllers;
};
}

TEST_F(TLCameraGroupViewTest, aGroupFocusTurnsTheActiveCameraAlongTheFirstUnitAndMovesItBehind)
{
    TLGroup group(1);
    TLUnit& ship = add(kindUnit(Kind::SHIP, "Cruiser"));
    ship.setPosition(Ogre::Vector3(100, 0, 50));
    // Its nose along +x, 15 beyond its radius behind it.
    ship.getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
    ship.BoundingRadius = 5.0f;
    group.addUnit(&ship);
    auto* moved = new MovedController(camera);
    // The reference takes ownership; the raw pointer is kept to read the moves.
    controllers.registerController(SharedRef<TLCameraController>(moved));
    const Ogre::Quaternion before = cameraNode->getOrientation();

    // Nothing is active yet: nothing moves.
    group.focusCamera();
    EXPECT_TRUE(moved->moves.empty());
    EXPECT_TRUE(cameraNode->getOrientation().equals(before, Ogre::Degree(0.05f)));

    controllers.activate("CCMoved");
    group.focusCamera();
    ASSERT_EQ(1u, moved->moves.size());
    // Radius 5 and 15 more make 20 behind the ship along its nose, so x goes from 100 to 80.
    EXPECT_TRUE(moved->moves[0].positionEquals(Ogre::Vector3(80, 0, 50), 1e-3f)) << moved->moves[0];
    // The noting controller turns nothing, so this turn comes from the focus itself.
    EXPECT_TRUE(camera->getDerivedDirection().positionEquals(Ogre::Vector3(1, 0, 0), 1e-4f))
        << camera->getDerivedDirection();
}
