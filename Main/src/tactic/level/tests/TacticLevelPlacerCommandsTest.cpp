// The placer's buttons and areas list in single play: the player's choice
// changes the battle at once, through the same reading of the command that
// every machine of a network game runs.

#include "StagedPlacerFixture.h"

#include "NetDataChunk.h"
#include "TLCommandLayer.h"
#include "TLGodViewCameraController.h"
#include "TLMessageLines.h"
#include "TLUnitSelection.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"
#include "UnitTestScene.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The tests compare this text with a UTF-16 message line converted to UTF-8, so it has to match
// the shown message to the letter.
const char* const UNITS_ALREADY = "Other units of this kind already stand in the deployment area";
constexpr int UNITS_ALREADY_LINE = 23;

// A command as a machine's receiver gets it, written field by field.
std::unique_ptr<NetDataChunk> payload(std::uint8_t player, const std::function<void(TLCommandWriter&)>& write)
{
    // The player number goes into the chunk's own field and not into the written bytes, so a test
    // can send the same payload under another player, even one out of range.
    auto chunk = std::make_unique<NetDataChunk>();
    chunk->player = player;
    TLCommandWriter out(*chunk);
    write(out);
    return chunk;
}

// SetUp leaves player 0 with Attack1 active and player 1 with Defend1, and nobody deploying.
// Stocking, loading units and opening the deployment stay with the tests, because the order of
// these steps decides which units the placer holds.
class TacticLevelPlacerCommandsTest : public StagedAttackingPlacerFixture
{
protected:
    void SetUp() override
    {
        StagedAttackingPlacerFixture::SetUp();
        // A fatal failure or a skip in the base SetUp ends that function alone, so control still
        // comes back here. Without this check the lines below would use a placer that may not have
        // been staged.
        if (HasFatalFailure() || IsSkipped())
            return;
        // One area a side: the deployment puts the units into the area
        // it chooses, which is then the active one.
        zone("Attack1", NEAR_ZONE.x, NEAR_ZONE.z, 1000.0f, 1000.0f);
        zone("Defend1", RIVAL_ZONE.x, RIVAL_ZONE.z, 1000.0f, 1000.0f);
        // Index 0 is the player at this machine and index 1 the rival; the tests read the same
        // slots back through getActiveZoneName.
        placer->mActiveZoneNames[0] = "Attack1";
        placer->mActiveZoneNames[1] = "Defend1";
        // The host keeps being used through a pointer to a member of this fixture, so TearDown has
        // to uninstall it before the fixture goes.
        SLLevelHost::install(&titles);
        ASSERT_NE(nullptr, placer->mUnitsList);
        ASSERT_NE(nullptr, placer->mAreasList);
    }
    // Units the placer makes are its own only while their player deploys:
    // what a test loads before stands in the battle by itself.
    // A later deployment (reinforcements) opens the placer without its
    // first-deployment leave to ignore the zone.
    void startDeploying(bool later = false)
    {
        // With later set, the level opens the deployment as reinforcements and mIsInitialDeploy
        // ends up false, which is what makes additions look at the zone.
        game.level->setDeployMode(0, true, later, false);
        ASSERT_TRUE(game.level->isDeployMode(0));
    }
    void TearDown() override
    {
        // The host is taken out first, while titles still exists; the base class then takes down
        // the stage.
        SLLevelHost::install(nullptr);
        StagedAttackingPlacerFixture::TearDown();
    }
    void stock(const std::string& prefix, const std::string& path, int player, int count)
    {
        stockRecords(*game.level, prefix, path, player, count);
    }
    void selectRows(const std::set<std::string>& paths)
    {
        selectTypeRows(*placer, paths);
        // Reading the selection back catches a path that has no row in the list, for instance one
        // without stock. The assertion leaves this helper and not the calling test.
        ASSERT_EQ(paths, selectedPaths());
    }
    std::set<std::string> selectedPaths() const { return selectedTypePaths(*placer); }
    static void press(const char* name) { pressButton(name); }
    std::vector<TLUnit*> made(int player, const std::string& path) const { return madeUnits(*placer, player, path); }
    static bool inside(const char* zoneName, const TLUnit* made)
    {
        // A null unit counts as outside, so a unit that was never made fails the expectation
        // instead of crashing the test.
        return made != nullptr && theTLAreaManager->getArea(zoneName)->isInside(made->getPosition());
    }
    // A ship of the rival that the placer does not hold, standing in the zone.
    TLUnit* foreignShipIn(const Ogre::Vector3& centre)
    {
        TLUnit* ship = load("ForeignShip", CRUISER_PATH, 1);
        if (ship != nullptr)
        {
            // The ship stands 300 off the centre on both axes, which is still within a zone of
            // 1000 by 1000 but clear of the centre itself.
            ship->getSceneNode()->setPosition(centre + Ogre::Vector3(300.0f, 0.0f, 300.0f));
            // Moving a node does not refresh its derived transform at once. This update does so
            // without a rendered frame, so that a zone check straight afterwards finds the ship at
            // its new place.
            ship->getSceneNode()->_update(true, false);
        }
        return ship;
    }
    // Later in the battle, a rival's ship in the active zone, two cruisers
    // and three fighters in stock, both rows chosen.
    void chooseBothRowsAfterAForeignShip()
    {
        // Stock and the foreign ship come before the deployment opens: the rows can then be
        // chosen, and the ship is not taken for one of the placer's own. Assertions here end only
        // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        stock("StockedCruiser", CRUISER_PATH, 0, 2);
        stock("StockedFighter", FIGHTER_PATH, 0, 3);
        ASSERT_NE(nullptr, foreignShipIn(NEAR_ZONE));
        startDeploying(true);
        // If this were still the first deployment, the foreign ship would be ignored and the tests
        // of a blocked zone would prove nothing.
        ASSERT_FALSE(placer->mIsInitialDeploy);
        selectRows({CRUISER_PATH, FIGHTER_PATH});
    }
    StringW lineText(int lineId) const
    {
        // When several lines carry the id, the last one in the list wins. With none the text stays
        // empty, which the tests read as nothing having been told.
        StringW text;
        for (const TLMessage& line : game.level->getMessageLines().getLines())
            if (line.lineId == lineId)
                text = line.text;
        return text;
    }

    ModelTitles titles;
};
}

TEST_F(TacticLevelPlacerCommandsTest, aClickedAreaTakesTheOverviewCameraAndBecomesTheActiveZone)
{
    TLGodViewCameraController* overview = game.level->getOverviewCamera();
    ASSERT_NE(nullptr, overview);
    Ogre::Camera* camera = game.level->getCamera();
    ASSERT_NE(nullptr, camera);
    zone("Attack2", FAR_ZONE.x, FAR_ZONE.z, 1000.0f, 1000.0f);
    placer->mAreasList->removeAll();
    for (const char* name : {"Attack1", "Attack2"})
    {
        // The list shows captions while the battle knows zones by name, so mAreaNames has to hold
        // the caption before its row can be picked and turned back into a zone.
        const StringW caption = utf8ToUtf16(std::string("Area ") + name);
        placer->mAreaNames[caption] = name;
        placer->mAreasList->addItem(caption);
    }
    // The list tells its listeners of the row the player picked.
    placer->mAreasList->setSelectIndex(1);
    // Rows count from zero in the order they were added, so index 1 is Attack2. Attack1 was active
    // before, which makes the change visible.
    EXPECT_EQ("Attack2", placer->getActiveZoneName(0));
    // The camera ends 400 above the middle of the zone. The derived position is compared because
    // the camera hangs on a scene node, and its own position would leave the node's out.
    EXPECT_EQ(FAR_ZONE + Ogre::Vector3(0.0f, 400.0f, 0.0f), camera->getDerivedPosition());
    // The choice belongs to player 0 alone, so the rival's active zone must not move with it.
    EXPECT_EQ("Defend1", placer->getActiveZoneName(1));
}

TEST_F(TacticLevelPlacerCommandsTest, addOneDuringTheFirstDeploymentMakesAndDeploysACruiserAtOnce)
{
    stock("StockedCruiser", CRUISER_PATH, 0, 2);
    stock("StockedFighter", FIGHTER_PATH, 0, 3);
    // The first deployment never looks at the zone.
    ASSERT_NE(nullptr, foreignShipIn(NEAR_ZONE));
    ASSERT_TRUE(placer->mIsInitialDeploy);
    startDeploying();
    selectRows({CRUISER_PATH});
    press(BattlePlacer::ADD_BUTTON);
    const std::vector<TLUnit*> cruisers = made(0, CRUISER_PATH);
    ASSERT_EQ(1u, cruisers.size());
    EXPECT_TRUE(inside("Attack1", cruisers[0])) << cruisers[0]->getPosition();
    EXPECT_TRUE(placer->isUnitInPlacer(cruisers[0]));
    // Two in stock less the one made leaves one, so the cruiser row survives the press and is
    // still chosen below.
    EXPECT_EQ(1, placer->getUnitsQuantity(0, CRUISER_PATH));
    EXPECT_TRUE(made(0, FIGHTER_PATH).empty());
    EXPECT_EQ(std::set<std::string>{CRUISER_PATH}, selectedPaths());
    // The foreign ship stands in the zone, yet no refusal may be told, which shows that the zone
    // was not consulted.
    EXPECT_TRUE(lineText(UNITS_ALREADY_LINE).empty());
}

TEST_F(TacticLevelPlacerCommandsTest, addOneLaterIntoAZoneWithAForeignShipMakesNothingAndTellsWhy)
{
    // The plane row is free, the ship row blocked: the whole command is refused.
    ASSERT_NO_FATAL_FAILURE(chooseBothRowsAfterAForeignShip());
    // The digest is taken after the ship, the stock and the deployment are in place, so that a
    // difference can come from the button alone.
    const std::string before = game.level->battleDigest();
    press(BattlePlacer::ADD_BUTTON);
    EXPECT_TRUE(made(0, CRUISER_PATH).empty());
    EXPECT_TRUE(made(0, FIGHTER_PATH).empty());
    // A refused command must not use up stock: both counts are still those set by the helper, two
    // cruisers and three fighters.
    EXPECT_EQ(2, placer->getUnitsQuantity(0, CRUISER_PATH));
    EXPECT_EQ(3, placer->getUnitsQuantity(0, FIGHTER_PATH));
    EXPECT_EQ(UNITS_ALREADY, utf16ToUtf8(lineText(UNITS_ALREADY_LINE)));
    EXPECT_EQ(before, game.level->battleDigest());
}

TEST_F(TacticLevelPlacerCommandsTest, addAllIntoAZoneWithForeignShipsOnlyBringsThePlanes)
{
    ASSERT_NO_FATAL_FAILURE(chooseBothRowsAfterAForeignShip());
    // Unlike adding one of each, this command is judged row by row: the blocked cruisers are left
    // out and the fighters still come.
    press(BattlePlacer::ADD_MULTI_BUTTON);
    const std::vector<TLUnit*> fighters = made(0, FIGHTER_PATH);
    ASSERT_EQ(3u, fighters.size());
    for (const TLUnit* fighter : fighters)
    {
        EXPECT_TRUE(inside("Attack1", fighter)) << fighter->getName() << ' ' << fighter->getPosition();
        EXPECT_TRUE(placer->isUnitInPlacer(fighter)) << fighter->getName();
    }
    EXPECT_EQ(0, placer->getUnitsQuantity(0, FIGHTER_PATH));
    EXPECT_TRUE(made(0, CRUISER_PATH).empty());
    EXPECT_EQ(2, placer->getUnitsQuantity(0, CRUISER_PATH));
    // The player is told about the cruisers even though part of the command went through.
    EXPECT_EQ(UNITS_ALREADY, utf16ToUtf8(lineText(UNITS_ALREADY_LINE)));
    // The fighters' row is gone with their stock; the cruisers' stays chosen.
    EXPECT_EQ(std::set<std::string>{CRUISER_PATH}, selectedPaths());
}

TEST_F(TacticLevelPlacerCommandsTest, storeTakesBackThePlacedCruisersAndLeavesAUnitThePlacerDoesNotHold)
{
    stock("StockedCruiser", CRUISER_PATH, 0, 2);
    // The stranger shares path and player with the stocked cruisers and is loaded before the
    // deployment, so nothing but the placer's own record tells it apart. The counts from made
    // below leave it out for the same reason.
    TLUnit* stranger = load("Stranger", CRUISER_PATH, 0);
    ASSERT_NE(nullptr, stranger);
    startDeploying();
    // The sample cruisers are longer than their formation's spacing: the
    // player moves the first aside before he brings the second.
    selectRows({CRUISER_PATH});
    press(BattlePlacer::ADD_BUTTON);
    ASSERT_EQ(1u, made(0, CRUISER_PATH).size());
    ASSERT_TRUE(placer->moveUnitTo(made(0, CRUISER_PATH)[0], NEAR_ZONE + Ogre::Vector3(350.0f, 0.0f, 0.0f),
                                   BattlePlacer::MODE_MOVED_BY_HAND));
    press(BattlePlacer::ADD_BUTTON);
    const std::vector<TLUnit*> cruisers = made(0, CRUISER_PATH);
    ASSERT_EQ(2u, cruisers.size());
    ASSERT_EQ(0, placer->getUnitsQuantity(0, CRUISER_PATH));
    ASSERT_FALSE(placer->isUnitInPlacer(stranger));
    TLUnitSelection& selection = game.level->getUnitManager()->getSelection(0);
    selection.clear();
    // The selection takes the unit manager's references, so each raw pointer is turned into one by
    // looking its unit up by name.
    for (const TLUnit* chosen : std::vector<const TLUnit*>{cruisers[0], cruisers[1], stranger})
        selection.add(game.level->getUnitManager()->getUnit(chosen->getName()));
    // The names are copied before the press because storing removes the units, after which the
    // pointers in cruisers must not be read.
    const std::vector<std::string> stored = {cruisers[0]->getName(), cruisers[1]->getName()};
    RecordingLogSink log;
    press(BattlePlacer::DELETE_BUTTON);
    // The button leaves out what the placer does not hold: nothing to refuse.
    EXPECT_EQ(0, log.countContaining("is not held"));
    for (const std::string& name : stored)
        EXPECT_EQ(nullptr, unit(name)) << name;
    // The stock had fallen to zero, and the two stored cruisers bring it back to two; the stranger
    // adds nothing to it.
    EXPECT_EQ(2, placer->getUnitsQuantity(0, CRUISER_PATH));
    EXPECT_NE(nullptr, unit("Stranger"));
    // The stock's row is back, and chosen again for the next addition.
    EXPECT_EQ(std::set<std::string>{CRUISER_PATH}, selectedPaths());
}

TEST_F(TacticLevelPlacerCommandsTest, quittingEndsTheDeploymentAndLeavesTheBattlePaused)
{
    startDeploying();
    press(BattlePlacer::QUIT_BUTTON);
    EXPECT_FALSE(game.level->isDeployMode(0));
    // Leaving the deployment does not start the clock: the battle has to be resumed separately.
    EXPECT_TRUE(game.level->paused());
}

TEST_F(TacticLevelPlacerCommandsTest, buttonsWithNothingChosenAndAnEmptyEventChangeNothing)
{
    stock("StockedCruiser", CRUISER_PATH, 0, 2);
    startDeploying();
    // The list is built so that it does hold a cruiser row. The presses then do nothing because no
    // row is chosen, and not because there is none.
    placer->buildUnitTypesList();
    game.level->getUnitManager()->getSelection(0).clear();
    const std::string before = game.level->battleDigest();
    for (const char* name : {BattlePlacer::ADD_BUTTON, BattlePlacer::ADD_MULTI_BUTTON, BattlePlacer::DELETE_BUTTON})
    {
        SCOPED_TRACE(name);
        // A refreshed list selects its first row when nothing was chosen.
        placer->mUnitsList->resetSelections();
        press(name);
        EXPECT_TRUE(made(0, CRUISER_PATH).empty());
        EXPECT_EQ(2, placer->getUnitsQuantity(0, CRUISER_PATH));
        // The digest from before the loop serves for all three buttons, so a change left by one of
        // them would show in the later rounds too.
        EXPECT_EQ(before, game.level->battleDigest());
    }
    // The handler also has to bear a null event, which names no button at all.
    placer->actionPerformed(nullptr);
    EXPECT_EQ(before, game.level->battleDigest());
    EXPECT_EQ("Attack1", placer->getActiveZoneName(0));
}

TEST_F(TacticLevelPlacerCommandsTest, aPeersMalformedCommandIsDroppedWithALogLineAndChangesNothing)
{
    stock("StockedFighter", FIGHTER_PATH, 1, 2);
    startDeploying();
    const auto addOne = [](TLCommandWriter& out) {
        // The layout for adding one of each is the zone, a flag byte, a 32-bit count of paths and
        // then the paths. The same writer serves the refused player 9 and the accepted player 1.
        out.writeString("Defend1").write<std::uint8_t>(1).write<std::uint32_t>(1).writeString(FIGHTER_PATH);
    };
    // Zone, flag and count take 14 bytes: 26 are left for 60,000 paths.
    std::unique_ptr<NetDataChunk> announcing = payload(1, [](TLCommandWriter& out) {
        // The zone takes 9 bytes, its 7 letters and 2 more, the flag 1 and the count 4, which
        // makes 14. The announced 60,000 must be weighed against the bytes left before any path is
        // read.
        out.writeString("Attack1").write<std::uint8_t>(0).write<std::uint32_t>(60000);
        for (int i = 0; i < 26; ++i)
            out.write<std::uint8_t>(0);
    });
    ASSERT_EQ(40u, announcing->size);
    std::unique_ptr<NetDataChunk> shortOne = payload(1, [](TLCommandWriter& out) {
        // Adding several has no flag byte, and each path is followed by its own 32-bit count.
        out.writeString("Defend1").write<std::uint32_t>(1).writeString(FIGHTER_PATH).write<std::int32_t>(2);
    });
    // Cutting the size by one leaves 3 of the 4 bytes of the last count, so the reader runs short
    // at the very end, after zone and path were read well.
    --shortOne->size;
    std::unique_ptr<NetDataChunk> leftOver = payload(1, [](TLCommandWriter& out) {
        // A count of zero names is a complete command by itself, so the two bytes after it belong
        // to nothing.
        out.write<std::uint32_t>(0).write<std::uint8_t>(7).write<std::uint8_t>(7);
    });
    struct Case
    {
        const char* label;
        std::uint16_t kind;
        const NetDataChunk* chunk;
        const char* reason;
    };
    // The table below holds bare pointers, so this chunk, like the other three, needs an owner
    // that outlives the loop.
    std::unique_ptr<NetDataChunk> player9 = payload(9, addOne);
    const Case cases[] = {
        {"player byte 9", NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, player9.get(), "player 9 out of range"},
        {"60,000 paths in 40 bytes", NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, announcing.get(),
         "60000 entries cannot fit in the 26 bytes left"},
        {"a byte short", NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK, shortOne.get(), "its payload is short"},
        {"two bytes left over", NMDT_DEPLOY_MODE_STORE_UNIT_CLICK, leftOver.get(), "2 bytes left over"},
    };
    const std::string before = game.level->battleDigest();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new sink for each case keeps the counts below from including the lines of the case
        // before.
        RecordingLogSink log;
        game.level->getCommands().receive(c.kind, *c.chunk);
        EXPECT_EQ(1, log.countContaining(c.reason));
        EXPECT_EQ(1, log.countContaining("dropped"));
        EXPECT_TRUE(made(1, FIGHTER_PATH).empty());
        EXPECT_EQ(2, placer->getUnitsQuantity(1, FIGHTER_PATH));
        // Commands are checked in full before they act: even those with a readable zone and path
        // leave the battle as it was.
        EXPECT_EQ(before, game.level->battleDigest());
    }
    // The same bytes under the sender's player run.
    game.level->getCommands().receive(NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, *payload(1, addOne));
    // The accepted command shows that the player number, and not the payload, was the reason for
    // refusing the first case.
    EXPECT_EQ(1u, made(1, FIGHTER_PATH).size());
}

TEST_F(TacticLevelPlacerCommandsTest, aPeersCountsAreBoundedByTheStockAndItsStoringByItsOwnUnits)
{
    stock("StockedFighter", FIGHTER_PATH, 1, 2);
    stock("OwnFighter", FIGHTER_PATH, 0, 1);
    startDeploying();
    // The count is the one thing that varies, and it is signed in the payload, so a peer can send
    // a negative one.
    const auto addAll = [](std::int32_t count) {
        return payload(1, [count](TLCommandWriter& out) {
            out.writeString("Defend1").write<std::uint32_t>(1).writeString(FIGHTER_PATH).write(count);
        });
    };
    game.level->getCommands().receive(NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK, *addAll(-5));
    // A count of -5 makes nothing and must not add to the stock either, which stays at two.
    EXPECT_TRUE(made(1, FIGHTER_PATH).empty());
    EXPECT_EQ(2, placer->getUnitsQuantity(1, FIGHTER_PATH));
    game.level->getCommands().receive(NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK,
                                      *addAll(std::numeric_limits<std::int32_t>::max()));
    const std::vector<TLUnit*> theirs = made(1, FIGHTER_PATH);
    // The largest 32-bit count is cut down to the two fighters in stock.
    ASSERT_EQ(2u, theirs.size());
    EXPECT_EQ(0, placer->getUnitsQuantity(1, FIGHTER_PATH));

    selectRows({FIGHTER_PATH});
    press(BattlePlacer::ADD_BUTTON);
    const std::vector<TLUnit*> mine = made(0, FIGHTER_PATH);
    ASSERT_EQ(1u, mine.size());
    ASSERT_TRUE(placer->isUnitInPlacer(mine[0]));
    // Both names are copied while the units exist, since the rival's fighter is gone after the
    // command.
    const std::string mineName = mine[0]->getName();
    const std::string theirName = theirs[0]->getName();
    RecordingLogSink log;
    game.level->getCommands().receive(NMDT_DEPLOY_MODE_STORE_UNIT_CLICK,
                                      *payload(1, [&](TLCommandWriter& out) {
                                          // One command names a unit of each player. The sender's
                                          // own is stored and the other is passed over with a log
                                          // line, so one bad name does not drop the whole command.
                                          out.write<std::uint32_t>(2).writeString(mineName).writeString(theirName);
                                      }));
    EXPECT_EQ(1, log.countContaining("unit " + mineName + " is not held for player 1"));
    EXPECT_NE(nullptr, unit(mineName));
    EXPECT_EQ(nullptr, unit(theirName));
    // The rival's stock goes from zero to one for its stored fighter, while player 0's stays at
    // zero because his fighter is still in the battle.
    EXPECT_EQ(1, placer->getUnitsQuantity(1, FIGHTER_PATH));
    EXPECT_EQ(0, placer->getUnitsQuantity(0, FIGHTER_PATH));
}
