/*
 * Checks how a click becomes a move order, first as the command the facade builds and then as the
 * effect of the script functions. The command tests place a camera, held keys and a pending order
 * in a substitute unit host, then read the ray, the hits and the order flags. The script tests
 * select units and compare the group counter before and after a call, so they see whether an order
 * ran, not what it did. The substitute host is installed globally for a test's lifetime and must
 * be swapped out again at its end.
 */
#include "AIOGroupMove.h"
#include "TLMinimapView.h"
#include "UnitScriptTestSupport.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace
{
// DirectInput codes.
constexpr int LEFT_CONTROL = 0x1D;
constexpr int RIGHT_SHIFT = 0x36;

// The level as the sender sees it: keys, the preview flag and a camera.
class SenderHost : public FakeUnitHost
{
public:
    bool isKeyDown(int keyCode) const override
    {
        return std::find(keys.begin(), keys.end(), keyCode) != keys.end();
    }
    bool isObjectsEditorPreview() const override { return preview; }
    std::vector<int> keys;
    bool preview = false;
};

class ScriptFunctionsOrdersTest : public UnitScriptFixture
{
protected:
    ScriptFunctionsOrdersTest()
    {
        sender.camera = scene->createCamera("SenderEye");
        // A square view of 90 degrees with the near plane at 1 reaches tan 45° = 1 to each side
        // there, which gives the corner test its plain direction (-1, 1, -1).
        sender.camera->setAspectRatio(1.0f);
        sender.camera->setFOVy(Ogre::Degree(90));
        sender.camera->setNearClipDistance(1.0f);
        eye = scene->getRootSceneNode()->createChildSceneNode("SenderEyeNode", Ogre::Vector3(0, 100, 0));
        eye->attachObject(sender.camera);
        TLUnitHost::install(&sender);
    }
    // The sender is a member and dies with this fixture, so the usual host goes back in before
    // that.
    ~ScriptFunctionsOrdersTest() override { TLUnitHost::install(&unitHost); }
    // A camera looks along -z; turned by -45° about x it points equally down and ahead. lookUp's
    // +60° points above the horizon, where the ray never meets the sea.
    void lookDown() { eye->setOrientation(Ogre::Quaternion(Ogre::Degree(-45), Ogre::Vector3::UNIT_X)); }
    void lookUp() { eye->setOrientation(Ogre::Quaternion(Ogre::Degree(60), Ogre::Vector3::UNIT_X)); }

    SenderHost sender;
    Ogre::SceneNode* eye = nullptr;
};
}

TEST_F(ScriptFunctionsOrdersTest, RayThroughTheScreenCentreIsTheCameras)
{
    lookDown();
    // Screen points run from 0 to 1 with the origin at the top left, so 0.5, 0.5 is the centre.
    const TLSendToPointCommand centre = facade->buildSendToPoint(Ogre::Vector3(0.5f, 0.5f, 0.0f), false);
    EXPECT_TRUE(centre.pickRay.getOrigin().positionEquals(Ogre::Vector3(0, 100, 0)));
    EXPECT_TRUE(centre.pickRay.getDirection().directionEquals(sender.camera->getDerivedDirection(), Ogre::Degree(0.01f)));
    // 45 degrees down from 100 up: the sea at 100·√2.
    EXPECT_TRUE(centre.seaHit);
    EXPECT_NEAR(141.42f, centre.seaDistance, 0.01f);
    EXPECT_FALSE(centre.terrainHit);
}

TEST_F(ScriptFunctionsOrdersTest, RayThroughTheTopLeftCornerOfTheNearPlane)
{
    // Looking along -z with a square view of 90 degrees: the corner lies
    // one near distance left, up and ahead.
    const TLSendToPointCommand corner = facade->buildSendToPoint(Ogre::Vector3::ZERO, false);
    EXPECT_TRUE(corner.pickRay.getDirection().directionEquals(Ogre::Vector3(-1, 1, -1), Ogre::Degree(0.01f)));
    EXPECT_FALSE(corner.seaHit);
}

TEST_F(ScriptFunctionsOrdersTest, KeysAndThePendingOrderMakeTheOrder)
{
    lookDown();
    const struct
    {
        std::vector<int> keys;
        std::int32_t pending;
        bool attack, protect, rotate;
    } cases[] = {{{}, 0, false, false, false},          {{LEFT_CONTROL}, 0, true, false, false},
                 {{RIGHT_SHIFT}, 0, false, true, false}, {{}, 1, true, false, false},
                 {{}, 2, false, true, false},            {{}, 3, false, false, true}};
    for (const auto& row : cases)
    {
        sender.keys = row.keys;
        manager->ForcedCursorMode = row.pending;
        const TLSendToPointCommand command = facade->buildSendToPoint(Ogre::Vector3(0.5f, 0.5f, 0.0f), false);
        EXPECT_EQ(std::make_tuple(row.attack, row.protect, row.rotate),
                  std::make_tuple(command.attack, command.protect, command.rotate))
            << row.pending;
        // Building a command uses up the pending order, so it applies to one click.
        EXPECT_EQ(0, manager->ForcedCursorMode);
    }
}

// The executor counts every command it runs: the counter tells whether one ran.
TEST_F(ScriptFunctionsOrdersTest, ClickOnNothingOrInThePreviewGivesNoOrder)
{
    TLUnitRef unit = addUnit("Mover");
    unit->Flags |= TLUnit::UF_SELECTABLE;
    manager->selectUnitFromNet(0, "Mover");
    const std::uint32_t before = AIOGroupMove::getGroupCounter();
    lookUp();
    manager->ForcedCursorMode = 1;
    run("tl_send_units_to_point ({x = 0.5, y = 0.5}, 0)");
    // A click that hits nothing still uses up the pending order, though no command runs.
    EXPECT_EQ(0, manager->ForcedCursorMode);
    EXPECT_EQ(before, AIOGroupMove::getGroupCounter());

    sender.preview = true;
    manager->ForcedCursorMode = 2;
    run("tl_send_units_to_point ({x = 300, y = 0, z = 400}, 1)");
    // In the preview the call stops earlier: the pending order stays as it was.
    EXPECT_EQ(2, manager->ForcedCursorMode);
    EXPECT_EQ(before, AIOGroupMove::getGroupCounter());

    // A world point is always somewhere to go.
    sender.preview = false;
    // The camera still looks up, which does not matter here: a world point needs no ray.
    run("tl_send_units_to_point ({x = 300, y = 0, z = 400}, 1)");
    EXPECT_EQ(before + 1, AIOGroupMove::getGroupCounter());
}

// The minimap's panel in the screen's top right corner, a quarter wide.
class CornerMinimap : public TLMinimapView
{
public:
    Ogre::Vector3 getCentre() const override { return Ogre::Vector3(1000.0f, 15000.0f, -2000.0f); }
    float getScale() const override { return 1.0f; }
    // In the right corner this panel covers x from 0.75 to 1 and y from 0 to 0.3. The click at 0.5
    // is left of it, the one at 0.875, 0.15 hits its middle.
    Ogre::Vector2 getPanelSize() const override { return Ogre::Vector2(0.25f, 0.3f); }
};

// The executor counts every command it runs: one for the click on the panel,
// none for the click beside it.
TEST_F(ScriptFunctionsOrdersTest, aRightClickOnTheMinimapRunsOneSendCommandForTheSelection)
{
    CornerMinimap minimap;
    host.minimapView = &minimap;
    for (const char* name : {"First", "Second"})
    {
        TLUnitRef unit = addUnit(name);
        unit->Flags |= TLUnit::UF_SELECTABLE;
        manager->selectUnitFromNet(0, name);
    }
    const std::uint32_t before = AIOGroupMove::getGroupCounter();
    run("tl_handle_minimap_right_click (0.5, 0.15)");
    EXPECT_EQ(before, AIOGroupMove::getGroupCounter()) << "left of the panel";
    run("tl_handle_minimap_right_click (0.875, 0.15)");
    // Two units are selected but the counter rises by one, as the selection moves as one group.
    EXPECT_EQ(before + 1, AIOGroupMove::getGroupCounter());
    // The view is a local of this test, so the host must let go of it before it goes out of scope.
    host.minimapView = nullptr;
}
