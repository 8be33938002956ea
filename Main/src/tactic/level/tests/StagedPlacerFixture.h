#pragma once

// The staged sample battle with its battle placer, and the unit records of
// the starting forces the placer's tests hand it.

#include "StagedGame.h"

#include "AINode.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "BattlePlacer.h"
#include "TLAISupervisor.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <string>

// The sample cruiser's and fighter's modifications.
inline const char* const CRUISER_PATH = "Ships.SampleCruiser.Prototype";
inline const char* const FIGHTER_PATH = "Airplanes.SampleFighter.Prototype";

// An empty modification leaves the key out.
inline ObjectAttributeRef startingRecord(const std::string& name, const std::string& modification)
{
    const ObjectAttributeRef made = makeObjectAttribute(name);
    if (!modification.empty())
        createChildAttribute(made, ATTR_STRING, "Modification")->fromString(modification);
    return made;
}

class StagedPlacerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        ASSERT_TRUE(game.startSampleMission());
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
        TLAISupervisor::registerUnitsInPlacer = false;
    }
    void TearDown() override { TLAISupervisor::registerUnitsInPlacer = false; }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    AINode* newNode(int player) { return appendNewAINode(game.level->getPlayerData(player).aiRoots); }
    // A unit the AI supervisor makes from its record, as the placer would.
    TLUnit* load(const std::string& name, const std::string& modification, int player)
    {
        TLAISupervisor::loadUnitInfo(startingRecord(name, modification), player, newNode(player));
        return unit(name);
    }

    StagedGame game;
    BattlePlacer* placer = nullptr;
};

// The local player 0 attacks, so that his areas are the "Attack…" ones and
// his rival's the "Defend…" ones.
class StagedAttackingPlacerFixture : public StagedPlacerFixture
{
protected:
    void SetUp() override
    {
        StagedPlacerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_NE(nullptr, theTLAreaManager);
        ASSERT_EQ(0, game.level->getMyPlayerNum());
        GameDescriptor attacking;
        attacking.GameMode = 0;
        placer->setGameDescriptor(attacking);
    }
    // A rectangle of the map, width along x and depth along z.
    TLArea* zone(const std::string& name, float x, float z, float width = 100.0f, float depth = 100.0f)
    {
        TLArea* area = theTLAreaManager->getArea(name);
        if (area == nullptr)
            area = theTLAreaManager->createArea(name, "Rectangular", "Invisible");
        area->setPosition(Ogre::Vector3(x, 0.0f, z));
        area->setDimensions(width, depth);
        // The inside test reads the node's place in the world, which the
        // next drawn frame would bring up to date.
        area->getSceneNode()->_update(true, false);
        return area;
    }
};
