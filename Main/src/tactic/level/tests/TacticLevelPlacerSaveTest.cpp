// The battle placer in a saved battle: the sample fleet battle saved while
// player 0 deploys writes the placer's section and reads it back, with the
// waiting units found again in the battle-info tree and the placer window
// as it was; and a new game built from the battle's save deploys the same
// units to the same places and goes on as the unsaved battle does.

#include "SampleBaseBattleStart.h"
#include "StagedPlacerFixture.h"
#include "TLSaveResume.h"

#include "OverlayAccess.h"
#include "TLAreaAppearance.h"
#include "TLPlayerAIData.h"
#include "TLUIMinimap.h"
#include "TLUnitRecords.h"
#include "TreeValues.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlayElement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t PLACER_SAVE_SEED = 77;
constexpr std::int32_t PLACER_SAVE_STEPS_AFTER = 200;

// The sample fleet battle with two more cruisers for player 0.  With three
// ships allowed, the local player's first deployment stops at two ships:
// two cruisers, which sort before the carrier, come and stand in their
// slots, and the carrier and the third cruiser wait, which the player may
// still add.
ObjectAttributeRef placerSaveBattleTree()
{
    const ObjectAttributeRef tree(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleFleetBattle.xml"));
    if (!tree)
        return tree;
    const AttributeRef found = tree->findByDottedPath("Formations.Player_0.Formation_1.Units");
    const ObjectAttributeRef units = found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found)
                                                                               : ObjectAttributeRef();
    if (!units)
        return ObjectAttributeRef();
    for (const char* added : {"Unit_Cruiser2", "Unit_Cruiser3"})
    {
        const std::string name = added;
        units->addChild(shareAttribute(units->getChild("Unit_Cruiser"), &name, true));
    }
    return tree;
}

void allowShipsInPlacer(const TacticLevelModule& level, std::int32_t ships)
{
    const AttributeRef config = level.getConfigValue("TLevel");
    ASSERT_TRUE(config && config->typeCode() == ATTR_OBJECT);
    getChildAttribute<IntegerAttribute>(ObjectAttributeRef(config), "MaxShipsInPlacer", true)->setValue(ships);
}

// The placer's own section, cut loose from the members as the module's
// save leaves it.
ObjectAttributeRef placerSection(BattlePlacer& placer)
{
    const ObjectAttributeRef section = makeObjectAttribute("BattlePlacer");
    EXPECT_TRUE(placer.save(section));
    detachTree(AttributeRef(section));
    return section;
}

std::string placerText(const ObjectAttributeRef& section) { return QMCC::saveTreeToText(AttributeRef(section)); }

bool isPlayersRoot(TacticLevelModule& level, int player, const AINode* node)
{
    const AINodeList& roots = level.getPlayerData(player).aiRoots;
    return std::any_of(roots.begin(), roots.end(), [node](const AINodeRef& root) { return root.get() == node; });
}

std::vector<SharedRef<DelayedUnitInfo>> waitingRecords(const BattlePlacer& placer)
{
    std::vector<SharedRef<DelayedUnitInfo>> waiting;
    for (const auto& records : placer.mDelayedUnitsByPlayer)
        for (const auto& entry : records)
            if (!entry.second->mIsCreated)
                waiting.push_back(entry.second);
    return waiting;
}

class TacticLevelPlacerSaveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        OgreExt::Math::buildRandTable(PLACER_SAVE_SEED);
        QMCC::makeUniqueName(static_cast<int>(PLACER_SAVE_SEED));
        game.level->setDeployModeFlag(0, true);
        const ObjectAttributeRef tree(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleFleetBattle.xml"));
        ASSERT_TRUE(startHandedOverBattle(game, tree));
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
        ASSERT_TRUE(placer->isShown());
        ASSERT_EQ(0, placer->countPlayerUnits(0, true, true)) << "the deployment brought everything";
        fileReserve(tree);
    }
    // A cruiser of player 0's fleet in the battle-info tree that waits in
    // the placer, as the first deployment leaves what it has no room for.
    void fileReserve(const ObjectAttributeRef& tree)
    {
        const AttributeRef units = tree->findByDottedPath("Formations.Player_0.Formation_1.Units");
        ASSERT_TRUE(units && units->typeCode() == ATTR_OBJECT);
        const ObjectAttributeRef reserve = startingRecord("Unit_Reserve", CRUISER_PATH);
        ObjectAttributeRef(units)->addChild(reserve);
        SharedRef<DelayedUnitInfo> record(
            new DelayedUnitInfo(reserve, 0, appendNewAINode(game.level->getPlayerData(0).aiRoots)));
        record->mUnitClass = "Cruiser";
        placer->mDelayedUnitsByPlayer[0].emplace(CRUISER_PATH, record);
        placer->changeUnitsQuantity(0, CRUISER_PATH, 1);
    }
    void TearDown() override
    {
        if (game.ready())
            game.level->setDeployModeFlag(0, false);
        TLAISupervisor::registerUnitsInPlacer = false;
    }
    // The placer as a loaded battle sets it up from the section.
    void reload(const ObjectAttributeRef& section)
    {
        placer->initFromBattleInfo(false);
        placer->initFromBattleInfo(true);
        ASSERT_TRUE(placer->load(section));
    }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }

    StagedGame game;
    BattlePlacer* placer = nullptr;
};
}

TEST_F(TacticLevelPlacerSaveTest, theDeploymentsSectionComesBackWholeAndWritesTheSameSection)
{
    // A unit whose name holds dots, placed in a formation of its own.
    TLAISupervisor::registerUnitsInPlacer = false;
    TLAISupervisor::loadUnitInfo(startingRecord("Ship.A.1", CRUISER_PATH), 0,
                                 appendNewAINode(game.level->getPlayerData(0).aiRoots));
    ASSERT_NE(nullptr, unit("Ship.A.1"));
    placer->mUnits.emplace(7, SharedRef<UnitPlacement>(new UnitPlacement(unit("Ship.A.1"), "Attack1")));
    ASSERT_FALSE(placer->mAirgroupsLinks.empty());
    ASSERT_FALSE(placer->mUnits.empty());
    ASSERT_FALSE(placer->mCurrentFormationsCount.empty());
    ASSERT_TRUE(placer->mCurrentRootFormation);
    const std::size_t placements = placer->mUnits.size();
    const std::size_t formations = placer->mFormationsInfo.size();
    const std::map<std::int32_t, TLUnit*> links = placer->mAirgroupsLinks;
    const std::vector<std::string> zones = placer->mActiveZoneNames;

    const ObjectAttributeRef first = placerSection(*placer);
    const std::string written = placerText(first);
    reload(first);

    EXPECT_TRUE(placer->isShown());
    EXPECT_EQ(placements, placer->mUnits.size());
    EXPECT_EQ(formations, placer->mFormationsInfo.size());
    EXPECT_EQ(links, placer->mAirgroupsLinks);
    EXPECT_EQ(zones, placer->mActiveZoneNames);
    const auto dotted = placer->mUnits.find(7);
    ASSERT_NE(placer->mUnits.end(), dotted);
    EXPECT_EQ(unit("Ship.A.1"), dotted->second->mUnit);
    for (const auto& [formation, placement] : placer->mUnits)
        EXPECT_NE(nullptr, placement->mUnit) << formation;
    // Each waiting record has its starting record and a node of its player.
    const std::vector<SharedRef<DelayedUnitInfo>> waiting = waitingRecords(*placer);
    ASSERT_EQ(1u, waiting.size());
    for (const SharedRef<DelayedUnitInfo>& record : waiting)
    {
        EXPECT_EQ(findUnitRecordOfPlayer(record->mPlayerID, record->mUnitName).get(), record->mInfo.get())
            << record->mUnitName;
        ASSERT_TRUE(record->mInfo) << record->mUnitName;
        EXPECT_TRUE(isPlayersRoot(*game.level, record->mPlayerID, record->mAINode)) << record->mUnitName;
    }
    EXPECT_EQ(1, placer->getUnitsQuantity(0, CRUISER_PATH));

    EXPECT_EQ(written, placerText(placerSection(*placer)));
}

TEST_F(TacticLevelPlacerSaveTest, aSectionSavedOpenOrClosedShowsThePlacerAsItWas)
{
    // The map's areas of player 0, and a second one (drawn by nobody) that
    // he had chosen, which the list does not start with.
    std::vector<TLArea*> ownAreas;
    placer->getPlayerAreas(ownAreas, 0);
    ASSERT_FALSE(ownAreas.empty());
    ASSERT_NE(nullptr, placeZone("Attack2", NEAR_ZONE.x, NEAR_ZONE.z - 1500.0f, 800.0f, 800.0f));
    placer->fillAreasList();
    placer->mActiveZoneNames[0] = "Attack2";
    const ObjectAttributeRef saved = placerSection(*placer);
    const std::string text = placerText(saved);
    ASSERT_NE(nullptr, placer->mAreasList);

    {
        SCOPED_TRACE("open during reinforcements");
        const ObjectAttributeRef open(QMCC::parseText(text));
        writeChildValue<IntegerAttribute>(open, "BattlePlacerMode", 4);
        writeChildValue<BooleanAttribute>(open, "IsInitialDeploy", false);
        placer->hidePlacerScreens();
        placer->mAreasList->removeAll();
        for (TLArea* area : ownAreas)
            area->getAppearance()->setColour(Ogre::ColourValue::Blue);
        reload(open);
        EXPECT_EQ(4, placer->mBattlePlacerMode);
        EXPECT_FALSE(placer->mIsInitialDeploy);
        EXPECT_TRUE(placer->isShown());
        EXPECT_TRUE(isOverlayShown(BattlePlacer::OVERLAY));
        EXPECT_TRUE(isOverlayShown(BattlePlacer::UNITS_OVERLAY));
        EXPECT_EQ(static_cast<int>(ownAreas.size()) + 1, placer->mAreasList->getItemCount());
        EXPECT_EQ("Attack2", placer->getActiveZoneName(0));
        std::vector<StringW> chosen;
        placer->mAreasList->getSelectedCaptions(chosen);
        ASSERT_EQ(1u, chosen.size());
        EXPECT_EQ("Attack2", placer->mAreaNames[chosen.front()]);
        // Player 0 attacks: his areas in the attackers' red.
        for (TLArea* area : ownAreas)
        {
            EXPECT_TRUE(area->isVisible()) << area->getName();
            EXPECT_EQ(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.2f), area->getAppearance()->getColour())
                << area->getName();
        }
    }
    {
        SCOPED_TRACE("closed");
        const ObjectAttributeRef closed(QMCC::parseText(text));
        writeChildValue<BooleanAttribute>(closed, "IsVisble", false);
        writeChildValue<BooleanAttribute>(closed, "IsMinimapVisible", false);
        ASSERT_NE(nullptr, unit("Unit_Kagero"));
        const Ogre::Quaternion before = unit("Unit_Kagero")->getOrientation();
        reload(closed);
        EXPECT_FALSE(placer->isShown());
        EXPECT_FALSE(isOverlayShown(BattlePlacer::OVERLAY));
        EXPECT_FALSE(isOverlayShown(BattlePlacer::UNITS_OVERLAY));
        for (const TLArea* area : ownAreas)
            EXPECT_FALSE(area->isVisible()) << area->getName();
        const Ogre::OverlayElement* minimap = findOverlayElement(TLUIMinimap::PANEL);
        ASSERT_NE(nullptr, minimap);
        EXPECT_FALSE(minimap->isVisible()) << "the minimap as it was before the placer opened";
        // The rival's ships turned to face player 0's.
        ASSERT_NE(nullptr, unit("Unit_Kagero"));
        EXPECT_FALSE(before.equals(unit("Unit_Kagero")->getOrientation(), Ogre::Radian(0.001f)));
        // The nodes whose units are all made are let go; the waiting one's stays.
        for (const auto& records : placer->mDelayedUnitsByPlayer)
            for (const auto& entry : records)
                EXPECT_EQ(!entry.second->mIsCreated, entry.second->mAINode->isHeld()) << entry.second->mUnitName;
    }
}

// The battle's own save, with the placer open for player 0, built again by a
// new game: the player adds a waiting cruiser in both, the same one stands
// at the same place, and the battles agree step by step for 200 steps.
TEST(TacticLevelPlacerSaveResume, aBattleSavedWhileDeployingDeploysAlikeAndGoesOnAsTheUnsavedOne)
{
    SKIP_WITHOUT_DISPLAY();
    struct Deployed
    {
        std::string name;
        Ogre::Vector3 cruiser = Ogre::Vector3::ZERO;
        std::string digest;
    };
    // The player's deployment after the save: a waiting cruiser added, then
    // the battle run.
    const auto deployAndRun = [](StagedGame& game, std::int32_t from, save_resume::StepDigests& digests) {
        Deployed deployed;
        BattlePlacer& placer = *game.level->getBattlePlacer();
        EXPECT_EQ(2u, waitingRecords(placer).size());
        const std::vector<TLUnit*> before = madeUnits(placer, 0, CRUISER_PATH);
        selectTypeRows(placer, {CRUISER_PATH});
        pressButton(BattlePlacer::ADD_BUTTON);
        const std::vector<TLUnit*> after = madeUnits(placer, 0, CRUISER_PATH);
        EXPECT_EQ(before.size() + 1, after.size());
        for (const TLUnit* cruiser : after)
            if (cruiser != nullptr && std::find(before.begin(), before.end(), cruiser) == before.end())
            {
                deployed.name = cruiser->getName();
                deployed.cruiser = cruiser->getPosition();
            }
        game.level->setDeployMode(0, false, false, false);
        deployed.digest = game.level->battleDigest();
        save_resume::watchSteps(game, digests);
        EXPECT_TRUE(save_resume::runUntil(game, from + PLACER_SAVE_STEPS_AFTER));
        return deployed;
    };

    ObjectAttributeRef section;
    std::int32_t savedStep = 0;
    save_resume::StepDigests unsavedDigests;
    Deployed unsaved;
    {
        StagedGame game;
        ASSERT_TRUE(game.ready()) << game.installation.log();
        OgreExt::Math::buildRandTable(PLACER_SAVE_SEED);
        QMCC::makeUniqueName(static_cast<int>(PLACER_SAVE_SEED));
        allowShipsInPlacer(*game.level, 3);
        game.level->setDeployModeFlag(0, true);
        ASSERT_TRUE(startHandedOverBattle(game, placerSaveBattleTree()));
        ASSERT_TRUE(game.level->getBattlePlacer()->isShown());
        section = game.level->saveAll();
        savedStep = game.level->getOnFrameStartedCount();
        unsaved = deployAndRun(game, savedStep, unsavedDigests);
        game.deactivate();
    }
    ASSERT_TRUE(section);
    ASSERT_TRUE(getChildObject(section, "BattlePlacer", false));

    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.application->getInterModuleData() = placerSaveBattleTree();
    save_resume::activateFromSave(game, section);
    BattlePlacer& placer = *game.level->getBattlePlacer();
    EXPECT_TRUE(placer.isShown());
    EXPECT_TRUE(game.level->isDeployMode(0));
    save_resume::StepDigests loadedDigests;
    const Deployed loaded = deployAndRun(game, savedStep, loadedDigests);
    EXPECT_FALSE(unsaved.name.empty());
    EXPECT_EQ(unsaved.name, loaded.name);
    EXPECT_EQ(unsaved.cruiser, loaded.cruiser);
    EXPECT_TRUE(unsaved.digest == loaded.digest) << save_resume::differingLines(unsaved.digest, loaded.digest);
    save_resume::expectSameSteps(unsavedDigests, loadedDigests, savedStep, savedStep + PLACER_SAVE_STEPS_AFTER);
    game.level->setDeployModeFlag(0, false);
    game.deactivate();
    TLAISupervisor::registerUnitsInPlacer = false;
}
