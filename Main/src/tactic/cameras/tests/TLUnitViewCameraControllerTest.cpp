/*
 * Runs the orbit camera through whole frames of the camera manager to check when it may take the
 * view, which unit it watches, how keys move it and when it gives the view back. The fixture
 * registers the controller, activates the overview as the state to fall back to, and adds three
 * selectable units. A test then selects by name, activates the orbit camera, runs frames and
 * compares the camera's node with the unit.
 */
#include "OverviewTestSupport.h"
#include "TLUnitSelection.h"
#include "TLUnitViewCameraController.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The orbit camera beside the overview, over two ships of the local player.
class TLUnitViewCameraControllerTest : public OverviewFixture
{
protected:
    TLUnitViewCameraControllerTest()
    {
        world.manager->registerController(SharedRef<TLCameraController>(orbit));
        world.manager->activate("CCGodView");
        for (const char* name : {"alpha", "bravo"})
        {
            // alpha stands at the origin and bravo at x = 500; the 50 is the radius that later
            // bounds how near the camera may come.
            TLUnit& ship = unitAt(name, Ogre::Vector3(name[0] == 'a' ? 0.0f : 500.0f, 0, 0), 50.0f);
            ship.Flags |= TLUnit::UF_SELECTABLE;
            ship.setVisibleForPlayer(0, true);
        }
        // Outside the battle's steps: removed, it goes at once.
        TLUnitRef charlie(new TLUnit("charlie", makeObjectAttribute("plain"), host.unitRoot));
        charlie->Flags = TLUnit::UF_SELECTABLE;
        charlie->PlayerID = 0;
        charlie->setVisibleForPlayer(0, true);
        units->add(charlie);
    }
    void frame(std::initializer_list<SDL_Scancode> keys = {}) { world.frameHolding(keys); }
    std::string active() const { return TLCameraControllerManager::activeControllerName(); }
    TLUnitSelection& selection() { return units->getSelection(0); }
    // Needs a watched unit: getUnit() is null while the overview has the view.
    float distance() const { return world.node->getPosition().distance(orbit->getUnit()->getPosition()); }

    TLUnitViewCameraController* orbit = new TLUnitViewCameraController(&world.reader, world.camera);
};
}

TEST_F(TLUnitViewCameraControllerTest, withNothingSelectedItIsRefused)
{
    world.manager->activate("CCUnitView");
    EXPECT_EQ("CCGodView", active());
    EXPECT_EQ(nullptr, orbit->getUnit());
}

TEST_F(TLUnitViewCameraControllerTest, itWatchesTheFirstSelectedUnitWhichLeavesTheSelection)
{
    // bravo is selected first, yet alpha is expected: the first unit is not the one chosen
    // earliest.
    units->selectUnitByName(0, "bravo");
    units->selectUnitByName(0, "alpha");
    world.manager->activate("CCUnitView");
    ASSERT_EQ("CCUnitView", active());
    ASSERT_NE(nullptr, orbit->getUnit());
    EXPECT_EQ("alpha", orbit->getUnit()->getName());
    EXPECT_FALSE(selection().find("alpha"));
    EXPECT_TRUE(selection().find("bravo"));
    frame();
    // A camera looks along its own negative z, so that axis turned by the node is the view
    // direction; from an offset along (1, 1, 1) it must be the opposite diagonal.
    const Ogre::Vector3 look = world.node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    EXPECT_TRUE(look.positionEquals(-Ogre::Vector3(1, 1, 1).normalisedCopy(), 1e-4f)) << "it looks at the unit";

    world.manager->activate("CCGodView");
    EXPECT_EQ(nullptr, orbit->getUnit()) << "each activation picks again";
}

TEST_F(TLUnitViewCameraControllerTest, wAndSChangeTheDistanceWithinTheUnitsRadiusAnd3000)
{
    units->selectUnitByName(0, "alpha");
    world.manager->activate("CCUnitView");
    const float start = orbit->CameraOffset.length();
    ASSERT_NEAR(173.2f, start, 0.1f);
    frame({SDL_SCANCODE_W});
    EXPECT_NEAR(start - start * 0.02f, distance(), 1e-3f) << "one frame of 0.02 s brings it 3.46 closer";
    // At two percent a frame the way from 173.2 to 50 takes about 62 frames, so 200 run well into
    // the lower limit.
    for (int i = 0; i < 200; ++i)
        frame({SDL_SCANCODE_W});
    EXPECT_NEAR(50.0f, distance(), 1e-3f);
    // A fixed step of 3.46 would end near 1434 after 400 frames; reaching 3000 needs a step that
    // grows with the distance.
    for (int i = 0; i < 400; ++i)
        frame({SDL_SCANCODE_S});
    EXPECT_NEAR(TLUnitViewCameraController::MAX_DISTANCE, distance(), 1e-2f);
}

TEST_F(TLUnitViewCameraControllerTest, sideKeysCarryTheCameraRoundTheUnitAtItsDistance)
{
    units->selectUnitByName(0, "alpha");
    world.manager->activate("CCUnitView");
    frame();
    const Ogre::Vector3 before = world.node->getPosition();
    const float radius = distance();
    for (const SDL_Scancode key : {SDL_SCANCODE_A, SDL_SCANCODE_D})
    {
        frame({key});
        EXPECT_NEAR(radius, distance(), 1e-2f);
        EXPECT_GT(world.node->getPosition().distance(before), 1.0f);
        // The opposite key carries the camera back, so the second key also starts near `before`;
        // otherwise D would only undo A and the check above would fail.
        frame({key == SDL_SCANCODE_A ? SDL_SCANCODE_D : SDL_SCANCODE_A});
    }
}

TEST_F(TLUnitViewCameraControllerTest, theUnitsDeathOrDepartureGivesTheOverviewTheViewInTheSameFrame)
{
    for (const bool removed : {false, true})
    {
        // Dead after the first round, alpha cannot serve the second, so the removal is tried on
        // charlie.
        const std::string name = removed ? "charlie" : "alpha";
        units->selectUnitByName(0, name);
        world.manager->activate("CCUnitView");
        ASSERT_EQ("CCUnitView", active());
        if (removed)
            units->remove(name);
        else
            orbit->getUnit()->setDead(true);
        frame();
        EXPECT_EQ("CCGodView", active()) << removed;
        EXPECT_EQ(nullptr, orbit->getUnit());
    }
}

TEST_F(TLUnitViewCameraControllerTest, savedAndLoadedItKeepsItsUnitAndOffset)
{
    units->selectUnitByName(0, "bravo");
    world.manager->activate("CCUnitView");
    orbit->CameraOffset = Ogre::Vector3(10, 20, 30);
    const ObjectAttributeRef node = makeObjectAttribute("CCUnitView");
    ASSERT_TRUE(orbit->save(node));
    TLUnitViewCameraController loaded(nullptr, nullptr);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ("bravo", loaded.getUnit()->getName());
    EXPECT_EQ(Ogre::Vector3(10, 20, 30), loaded.CameraOffset);
    // Missing or of the wrong kind, both keys read as nothing.
    for (const bool missing : {true, false})
    {
        node->removeChild("CameraOffset");
        node->removeChild("Unit");
        if (!missing)
        {
            writeChildValue<StringAttribute>(node, "CameraOffset", std::string("far"));
            node->addChild(makeObjectAttribute("Unit"));
        }
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(nullptr, loaded.getUnit()) << missing;
        EXPECT_EQ(Ogre::Vector3::ZERO, loaded.CameraOffset) << missing;
    }
}
