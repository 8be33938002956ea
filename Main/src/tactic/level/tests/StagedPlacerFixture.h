#pragma once

// The staged sample battle with its battle placer, and the unit records of
// the starting forces the placer's tests hand it.

#include "StagedGame.h"

#include "AINode.h"
#include "Attribute.h"
#include "ObjectAttribute.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "BattlePlacer.h"
#include "SLLevelHost.h"
#include "TLAISupervisor.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Open water east and west of the sample island, the rival far east.
inline const Ogre::Vector3 NEAR_ZONE(2000.0f, 0.0f, -2500.0f);
inline const Ogre::Vector3 FAR_ZONE(-2000.0f, 0.0f, -2500.0f);
inline const Ogre::Vector3 RIVAL_ZONE(3500.0f, 0.0f, -2500.0f);

// The sample cruiser's and fighter's modifications.
inline const char* const CRUISER_PATH = "Ships.SampleCruiser.Prototype";
inline const char* const FIGHTER_PATH = "Airplanes.SampleFighter.Prototype";

// The campaign's texts of the models, which the units list's titles show.
class ModelTitles : public SLLevelHost
{
public:
    StringW getTextString(const std::string& key) const override { return utf8ToUtf16("The " + key); }
};

// An empty modification leaves the key out.
inline ObjectAttributeRef startingRecord(const std::string& name, const std::string& modification)
{
    const ObjectAttributeRef made = makeObjectAttribute(name);
    if (!modification.empty())
        createChildAttribute(made, ATTR_STRING, "Modification")->fromString(modification);
    return made;
}

// A rectangle of the map, width along x and depth along z.
inline TLArea* placeZone(const std::string& name, float x, float z, float width = 100.0f, float depth = 100.0f)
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

// Records of the player's stock of the path, waiting to be made, named
// `prefix` and a number.
inline void stockRecords(TacticLevelModule& level, const std::string& prefix, const std::string& path, int player,
                         int count)
{
    BattlePlacer& placer = *level.getBattlePlacer();
    for (int i = 0; i < count; ++i)
    {
        SharedRef<DelayedUnitInfo> record(
            new DelayedUnitInfo(startingRecord(prefix + std::to_string(i), path), static_cast<std::uint8_t>(player),
                                appendNewAINode(level.getPlayerData(player).aiRoots)));
        record->mUnitClass = path == CRUISER_PATH ? "Cruiser" : "Fighter";
        placer.mDelayedUnitsByPlayer[player].emplace(path, record);
        placer.changeUnitsQuantity(player, path, 1);
    }
}

// The units made from the player's records of the path.
inline std::vector<TLUnit*> madeUnits(const BattlePlacer& placer, int player, const std::string& path)
{
    std::vector<TLUnit*> units;
    const auto range = placer.mDelayedUnitsByPlayer[player].equal_range(path);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->mIsCreated && theTLUnitManager != nullptr)
            units.push_back(theTLUnitManager->getUnit(it->second->getUnitName()).get());
    return units;
}

// The paths of the units list's selected rows.
inline std::set<std::string> selectedTypePaths(BattlePlacer& placer)
{
    std::vector<StringW> captions;
    placer.mUnitsList->getSelectedCaptions(captions);
    std::set<std::string> paths;
    for (const StringW& caption : captions)
        paths.insert(placer.mUnitsListKeys[caption]);
    return paths;
}

// The units list rebuilt with the rows of these paths selected, as the
// player's clicks leave it.
inline void selectTypeRows(BattlePlacer& placer, const std::set<std::string>& paths)
{
    placer.buildUnitTypesList();
    std::vector<int> rows;
    for (int row = 0; row < placer.mUnitsList->getItemCount(); ++row)
        if (paths.count(placer.mUnitsListKeys[placer.mUnitsList->getItem(row)]) != 0)
            rows.push_back(row);
    placer.mUnitsList->resetSelections();
    placer.mUnitsList->setSelectedItems(rows);
}

// What the button sends its listeners when the player clicks it.
inline void pressButton(const char* name)
{
    OgreExt::GuiElement* button = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    ASSERT_NE(nullptr, button) << name;
    OgreExt::ActionEvent click(button, OgreExt::ActionEvent::ACTION_PERFORMED, name, 0, 0);
    button->processActionEvent(&click);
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
    void TearDown() override
    {
        TLAISupervisor::clearSideModifications();
        TLAISupervisor::registerUnitsInPlacer = false;
    }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    AINode* newNode(int player) { return appendNewAINode(game.level->getPlayerData(player).aiRoots); }
    // A unit the AI supervisor makes from its record, as the placer would.
    TLUnit* load(const std::string& name, const std::string& modification, int player)
    {
        TLAISupervisor::loadUnitInfo(startingRecord(name, modification), player, newNode(player));
        return unit(name);
    }

    // The sample carrier with a second deck astern, for this battle only:
    // copies of its parameters, its template with a second deck port and
    // player 0's modification with a deck in that port.
    TLUnit* loadTwoDeckCarrier(const std::string& name)
    {
        static const std::string TWO_DECKS = "TwoDeckCarrier";
        static const std::string SECOND_PORT = "DeckPort2";
        const ObjectAttributeRef ships = getChildObject(game.level->getGameParams(), "Ships", false);
        ships->addChild(shareAttribute(ships->getChild("SampleCarrier"), &TWO_DECKS, true));
        TLUnitManager& units = *game.level->getUnitManager();
        if (!units.loadTemplate(TWO_DECKS, std::string()))
            return nullptr;
        const ObjectAttributeRef ports = getChildObject(units.getTemplate(TWO_DECKS), "Ports", false);
        const AttributeRef astern = shareAttribute(ports->getChild("DeckPort"), &SECOND_PORT, true);
        getChildObject(getChildObject(ObjectAttributeRef(astern), "Transform", false), "Translate", false)
            ->getChild("Z")
            ->fromString("-60");
        ports->addChild(astern);

        const ObjectAttributeRef modifications(
            shareAttribute(TLAISupervisor::getDefaultModifications(), nullptr, true));
        const ObjectAttributeRef carriers = getChildObject(modifications, "Ships", false);
        carriers->addChild(shareAttribute(carriers->getChild("SampleCarrier"), &TWO_DECKS, true));
        const ObjectAttributeRef slots =
            getChildObject(getChildObject(getChildObject(carriers, TWO_DECKS, false), "Prototype", false), "Slots",
                           false);
        slots->addChild(shareAttribute(slots->getChild("DeckPort"), &SECOND_PORT, true));
        TLAISupervisor::setSideModifications(0, modifications);
        return load(name, "Ships." + TWO_DECKS + ".Prototype", 0);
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
        return placeZone(name, x, z, width, depth);
    }
};
