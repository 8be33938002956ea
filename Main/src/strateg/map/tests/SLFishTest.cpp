/*
 * Checks a marker's looks, blink and fade, and how it is built and placed. A look recolours
 * private copies of the shared materials, named after the marker, and the tests follow these from
 * startBlink() or startFade() through repeated updateLook() calls until the look ends. When a fade
 * runs out or restoreLook() is called, the copies are removed, and a finished fade also hides the
 * formation. The look advances one step per call and not by time, which is why the tests can count
 * steps.
 */
#include "SLFish.h"

#include "SLBattleFish.h"
#include "SLMarkerTestSupport.h"

#include <OgreEntity.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
bool materialExists(const std::string& name)
{
    return Ogre::MaterialManager::getSingleton().resourceExists(name, Ogre::RGN_DEFAULT);
}

// Steps the look until the fade has ended (the look is back to none); the
// number of steps it took, or -1 after `limit`.
int stepsToFadeOut(SLFish& fish, int limit)
{
    for (int step = 1; step <= limit; ++step)
    {
        fish.updateLook();
        if (fish.getLookMode() == FL_NONE)
            return step;
    }
    return -1;
}
}

TEST(SLFish, aBlinkSwingsBetweenItsBoundsAndTurnsBlueAsItBrightens)
{
    // A negative step starts the blink by dimming; the bounds depend only on the size of the step.
    const float steps[] = {0.05f, 0.02f, -0.1f};
    for (float step : steps)
    {
        SCOPED_TRACE(step);
        MarkerBoard board;
        SLFish& fish = board.fishOf(board.addFormation(0, 200, 200));
        fish.startBlink(step);
        EXPECT_EQ(FL_BLINK, fish.getLookMode());
        const float size = std::fabs(step);
        std::vector<float> turns;
        // Enough for several swings even at the smallest step: 0.02 takes 33 steps from 0.3 to
        // 0.96, which makes about 12 turns in 400 steps.
        for (int k = 0; k < 400; ++k)
        {
            const float before = fish.getStep();
            const Ogre::ColourValue previous = fish.getColour();
            fish.updateLook();
            const Ogre::ColourValue colour = fish.getColour();
            // A turn is noticed one step late at most. With 0.05 the opacity may lie between 0.25
            // and 0.95.
            EXPECT_GE(colour.a, 0.3f - size - 1e-4f);
            EXPECT_LE(colour.a, 1.0f - size + 1e-4f);
            // A changed step means that the direction turned. The first round is left out of the
            // check below because its previous colour dates from before the blink.
            if (fish.getStep() != before)
                turns.push_back(colour.a);
            else if (k > 0)
            {
                // A plain step: brighter and bluer together.
                EXPECT_NEAR(previous.a + before, colour.a, 1e-4f);
                EXPECT_NEAR(previous.b + before, colour.b, 1e-4f);
                // Red falls by as much as blue and opacity rise: a step of 0.05 takes red from 0.5
                // to 0.45.
                EXPECT_NEAR(previous.r - before, colour.r, 1e-4f);
            }
        }
        // Keeps the loop below from passing on an empty list.
        ASSERT_GT(turns.size(), 3u);
        // Turns happen at 0.3 and at one minus twice the step, which is 0.9 for 0.05, 0.96 for
        // 0.02 and 0.8 for 0.1.
        for (float turn : turns)
            EXPECT_TRUE(std::fabs(turn - 0.3f) < 1e-4f || std::fabs(turn - (1.0f - 2.0f * size)) < 1e-4f) << turn;
    }
}

TEST(SLFish, aFadeFromHalfEndsAfterAboutFiveHundredStepsAndHidesTheFormation)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(0, 200, 200);
    SLFormationFish& fish = board.fishOf(formation);
    fish.startFade(0.5f);
    EXPECT_FLOAT_EQ(0.5f, fish.getFadeStartOpacity());
    const std::string name = fish.getName();
    // The body, the cone and the stand have a material copy each, so that all three fade together.
    for (const std::string& clone : {name + "Tmp", name + "TmpPoint", name + "TmpStand"})
        EXPECT_TRUE(materialExists(clone)) << clone;
    EXPECT_EQ(name + "Tmp", fish.getEntity()->getSubEntity(0)->getMaterialName());
    const int steps = stepsToFadeOut(fish, 1000);
    // A step takes off 0.001, so 0.5 lasts about 500 steps; the margin of five allows for
    // rounding.
    EXPECT_GE(steps, 495);
    EXPECT_LE(steps, 505);
    EXPECT_FLOAT_EQ(0.0f, fish.getOpacity());
    // The shared materials have to be back on all the parts before the copies can go.
    EXPECT_EQ("u_Surface", fish.getEntity()->getSubEntity(0)->getMaterialName());
    EXPECT_EQ("u_Stand", fish.getEntity()->getSubEntity(1)->getMaterialName());
    EXPECT_EQ("u_Cone", fish.getConeEntity()->getSubEntity(0)->getMaterialName());
    for (const std::string& clone : {name + "Tmp", name + "TmpPoint", name + "TmpStand"})
        EXPECT_FALSE(materialExists(clone)) << clone;
    // The end of the fade hides the formation itself and not only its marker.
    EXPECT_FALSE(formation.isVisible());
    EXPECT_FALSE(fish.isVisible());
}

TEST(SLFish, aSecondFadeClonesTheMaterialsAgain)
{
    MarkerBoard board;
    SLFormationFish& fish = board.fishOf(board.addFormation(0, 200, 200));
    // A short fade of about ten steps, so that its copies are already removed when the second one
    // starts.
    fish.startFade(0.01f);
    ASSERT_GT(stepsToFadeOut(fish, 100), 0);
    fish.startFade(0.5f);
    const std::string name = fish.getName();
    for (const std::string& clone : {name + "Tmp", name + "TmpPoint", name + "TmpStand"})
        EXPECT_TRUE(materialExists(clone)) << clone;
    EXPECT_EQ(name + "TmpPoint", fish.getConeEntity()->getSubEntity(0)->getMaterialName());
    EXPECT_EQ(name + "TmpStand", fish.getEntity()->getSubEntity(1)->getMaterialName());
    fish.updateLook();
    // One step after the start at 0.5.
    EXPECT_NEAR(0.499f, fish.getOpacity(), 1e-5f);
}

TEST(SLFish, theLookNeverChangesTheSharedMaterial)
{
    MarkerBoard board;
    SLFormationFish& fish = board.fishOf(board.addFormation(0, 200, 200));
    // Copied by value, so a later change of the material would show in the comparison.
    const Ogre::ColourValue before =
        Ogre::MaterialManager::getSingleton().getByName("u_Surface")->getTechnique(0)->getPass(0)->getDiffuse();
    fish.startFade(0.5f);
    for (int k = 0; k < 10; ++k)
        fish.updateLook();
    // Compared while the fade is still running, because restoring the look first could hide a
    // change to the shared material.
    EXPECT_EQ(before,
              Ogre::MaterialManager::getSingleton().getByName("u_Surface")->getTechnique(0)->getPass(0)->getDiffuse());
    fish.restoreLook();
    EXPECT_EQ(FL_NONE, fish.getLookMode());
    EXPECT_FALSE(materialExists(fish.getName() + "Tmp"));
}

TEST(SLFish, aBattleMarkerWearsTheWarColours)
{
    MarkerBoard board;
    SLFish& fish = board.addMarker("battle", "Battle", 200, 200);
    auto* battle = dynamic_cast<SLBattleFish*>(&fish);
    ASSERT_NE(nullptr, battle);
    // A battle marker has no battle until it is given an id.
    EXPECT_EQ(-1, battle->getBattleId());
    EXPECT_EQ("x_War_Fish", battle->getBaseMaterialName());
    EXPECT_EQ("battle", battle->getKind());
    fish.startBlink(0.05f);
    // A blink works on a copy as well, under the same name as that of a fade.
    EXPECT_TRUE(materialExists(fish.getName() + "Tmp"));
}

TEST(SLFish, aMarkerIsBuiltOnTheMapRootAndCarriesItselfOnItsEntity)
{
    MarkerBoard board;
    SLFish& fish = board.addMarker("decoration", "Plain", 200, 200);
    EXPECT_EQ("Fish0", fish.getName());
    EXPECT_EQ(board.host.mapRoot, fish.getNode()->getParent());
    // The entity leads back to its marker, so a scene object that was picked can be traced to it.
    EXPECT_EQ(&fish, SLFish::fromEntity(fish.getEntity()));
    // The mesh is 60 across; the engine pads its box by a hundredth.
    EXPECT_NEAR(MarkerBoard::RADIUS * 1.02f, fish.getRadius(), 1e-3f);
    // The map's y becomes the world's z, and the marker stands at height 5.
    EXPECT_EQ(Ogre::Vector3(200, 5, 200), fish.getWorldPosition());
    struct Case
    {
        const char* what;
        Ogre::Vector2 point;
    };
    const Case refused[] = {{"off the map", {-5, 10}}, {"in no zone", {600, 100}}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        // A refused point returns false and leaves the marker where it was, with no partial move.
        EXPECT_FALSE(fish.setPosition(c.point));
        EXPECT_EQ(Ogre::Vector2(200, 200), fish.getMapPosition());
    }
}
