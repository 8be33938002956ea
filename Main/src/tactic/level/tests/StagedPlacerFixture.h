#pragma once

// The staged sample battle with its battle placer, and the unit records of
// the starting forces the placer's tests hand it.

#include "StagedGame.h"

#include "AINode.h"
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
