/*
 * Follows the mouse cursor from the situation in the battle to the material on its overlay.
 * updateCursor picks a type from the forced mode, the selection and the unit under the cursor, and
 * setCursor turns the type into a material. Most tests put a target at x = 100, aim the cursor at
 * the middle of the screen and read back CurrentCursorType or the overlay's material. One test
 * uses the staged archives instead and checks that the script defines the five cursor materials in
 * different colours.
 */
#include "OgreExt/ResourceLookup.h"
#include "PickTestSupport.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"
#include "QMArchive.h"

#include <OgreArchiveManager.h>
#include <OgrePass.h>
#include <OgreTextureUnitState.h>

#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
using TLUnitManagerCursorTest = PickFixture;

// Keeps every line, information included.
class CursorLogSink : public LogSink
{
public:
    void write(const std::string& line, int level) override
    {
        (void)level;
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// The installation's archives as the game registers them.
class TLUnitManagerCursorStagedTest : public UnitManagerFixture
{
protected:
    TLUnitManagerCursorStagedTest()
    {
        // The engine's archive manager destroys its archives through the
        // factory, so the factory outlives every test's engine.
        static QMArchiveFactory factory;
        Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
    }
};
}

TEST_F(TLUnitManagerCursorTest, aForcedModeChoosesItsCursorWhateverIsSelected)
{
    struct Case
    {
        std::int32_t mode;
        std::int32_t type;
        const char* material;
    };
    // Mode and type are different numbers: modes 2 and 3 give types 3 and 4, and type 2, the Union
    // cursor, has no mode here. Mode 0 comes last, so it has to undo the forced cursor before it.
    for (const Case& c : {Case{1, 1, "QM/Cursors/Attack"}, Case{2, 3, "QM/Cursors/Guarding"},
                          Case{3, 4, "QM/Cursors/Rotate"}, Case{0, 0, "QM/Cursors/Default"}})
    {
        SCOPED_TRACE(c.mode);
        manager->ForcedCursorMode = c.mode;
        manager->updateCursor();
        EXPECT_EQ(c.type, manager->CurrentCursorType);
        EXPECT_EQ(c.material, cursorMaterial());
    }
}

TEST_F(TLUnitManagerCursorTest, theCursorAttacksOnlyWhatIsAnEnemyOfTheSelectionsOwner)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, std::int32_t>> selected;
        std::int32_t underCursor;
        std::int32_t type;
    };
    // With one owner in the selection the target's player is compared with it. With two different
    // owners there is no single side to compare with, so even player 0's own unit gets the attack
    // cursor. Owners -2 and 12 both fold to 8, so they count as one owner and player 8's target is
    // theirs.
    const Case cases[] = {
        {"an empty selection", {}, 1, 0},
        {"an enemy under the cursor", {{"Mine", 0}}, 1, 1},
        {"an own unit under the cursor", {{"Mine", 0}}, 0, 0},
        {"several owners look at everybody", {{"Mine", 0}, {"Ally", 1}}, 0, 1},
        // A player outside 0..8 owns as player 8.
        {"owner 12 counts as 8", {{"Odd", 12}}, 8, 0},
        {"owners -2 and 12 count as one", {{"Stray", -2}, {"Odd", 12}}, 8, 0},
        {"owner 12 against player 3", {{"Odd", 12}}, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->unselectAll(0);
        // Keeps the case's units at hand so the loop's end can take them out of the active list,
        // before the next case puts its own target in the same place.
        std::vector<TLUnitRef> placed;
        // Selected ships stand from 200 on, 20 apart, away from the target at 100.
        float x = 200.0f;
        for (const auto& [name, owner] : c.selected)
        {
            placed.push_back(ship(name, owner, {x, 0, 0}));
            x += 20.0f;
            manager->selectUnitByName(0, name);
        }
        // A name that failed to select would turn the case into one with an empty selection, so
        // the count is checked first.
        ASSERT_EQ(c.selected.size(), manager->getSelection(0).size());
        placed.push_back(ship("Target", c.underCursor, {100, 0, 0}));
        // From the other type, so that each case must set its own.
        manager->setCursor(c.type == 0 ? 1 : 0);
        moveCursor(0.5f, 0.5f);
        manager->updateCursor();
        EXPECT_EQ(c.type, manager->CurrentCursorType);
        for (const TLUnitRef& unit : placed)
            manager->removeActiveUnit(unit.get());
    }
}

TEST_F(TLUnitManagerCursorTest, settingTheCursor)
{
    CursorLogSink log;
    setLogSink(&log);
    // An unknown type is still stored as the current one; the overlay falls back to the default
    // material and one line is logged.
    manager->setCursor(7);
    // The manager logs through a pointer to this local sink, so the fixture's sink goes back in
    // before the test goes on.
    setLogSink(&world.log);
    EXPECT_EQ(7, manager->CurrentCursorType);
    EXPECT_EQ("QM/Cursors/Default", cursorMaterial());
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_NE(std::string::npos, log.lines[0].find("TLUnitManager::setCursor"));
    EXPECT_NE(std::string::npos, log.lines[0].find("unknown cursor type"));

    manager->setCursor(2);
    EXPECT_EQ("QM/Cursors/Union", cursorMaterial());
    // The same type again leaves the overlay alone.
    cursor->getCursorGui()->setMaterialName("PickTest/Other");
    manager->setCursor(2);
    // Had type 2 been applied a second time, the overlay would show the Union material again.
    EXPECT_EQ("PickTest/Other", cursorMaterial());

    // Without a cursor object setCursor leaves early and does not even store the type, so it stays
    // at 2.
    cursor.reset();
    manager->setCursor(1);
    EXPECT_EQ(2, manager->CurrentCursorType);
}

TEST_F(TLUnitManagerCursorTest, theStepAndThePausedFrameRefreshTheCursorAtTheirEnd)
{
    // Without units to update neither looks at the cursor.
    manager->ForcedCursorMode = 1;
    manager->update(0.03f);
    manager->onlyGraphUpdate();
    // Forced mode 1 would give type 1, so a type still at 0 shows that neither call got as far as
    // the cursor.
    EXPECT_EQ(0, manager->CurrentCursorType);
    manager->ForcedCursorMode = 0;
    ship("Mine", 0, {200, 0, 0});
    TLUnitRef enemy = ship("Enemy", 1, {100, 0, 0});
    manager->selectUnitByName(0, "Mine");
    moveCursor(0.5f, 0.5f);
    manager->update(0.03f);
    EXPECT_EQ(1, manager->CurrentCursorType);
    pick.paused = true;
    // Moving the enemy 80 along z takes it out from under the cursor. In the paused game
    // onlyGraphUpdate alone has to notice this, and its return below.
    enemy->setPosition(Ogre::Vector3(100, 0, 80));
    manager->onlyGraphUpdate();
    EXPECT_EQ(0, manager->CurrentCursorType);
    enemy->setPosition(Ogre::Vector3(100, 0, 0));
    manager->onlyGraphUpdate();
    EXPECT_EQ(1, manager->CurrentCursorType);
}

TEST_F(TLUnitManagerCursorStagedTest, theStagedArchivesHoldEveryCursorInItsOwnColour)
{
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(QM_STAGE_DIR "/data", "QMA"));
    Ogre::DataStreamPtr script = OgreExt::findCommonResourceData("Dialogs.material");
    ASSERT_TRUE(script);
    // Every look tints the one arrow picture.  Without a render system no
    // texture or sampler can be set up, so the picture is checked in the
    // archive and those lines left out of the cursors' materials.
    ASSERT_TRUE(OgreExt::findCommonResourceData("CursorArrow.tga"));
    const std::string textureLine = "texture CursorArrow.tga 2d 0";
    const std::string samplerLine = "tex_address_mode clamp";
    std::string cursors;
    const std::string text = script->getAsString();
    // Each turn cuts out one cursor material and looks for the next from one character past this
    // start, so the same block is not found twice.
    for (std::size_t at = text.find("material QM/Cursors/"); at != std::string::npos;
         at = text.find("material QM/Cursors/", at + 1))
    {
        // The block ends at the first brace that opens a line, and the 2 takes in the newline and
        // that brace. Indented braces of passes and texture units do not end it.
        std::string block = text.substr(at, text.find("\n}", at) + 2 - at);
        const std::size_t picture = block.find(textureLine);
        // A cursor that does not use the shared arrow picture fails here, which also guards the
        // erase below against an offset of npos.
        ASSERT_NE(std::string::npos, picture) << block;
        block.erase(picture, textureLine.size());
        const std::size_t sampler = block.find(samplerLine);
        // The clamp line may be missing from a material, unlike the texture line above.
        if (sampler != std::string::npos)
            block.erase(sampler, samplerLine.size());
        cursors += block + "\n";
    }
    // This stream reads straight from the string's buffer and does not own it, so cursors has to
    // stay alive and unchanged until parseScript is done.
    Ogre::DataStreamPtr cursorScript(new Ogre::MemoryDataStream(&cursors[0], cursors.size()));
    Ogre::MaterialManager::getSingleton().parseScript(cursorScript, OgreExt::COMMON_RESOURCE_GROUP);
    std::set<std::string> colours;
    for (const char* name : {"QM/Cursors/Default", "QM/Cursors/Attack", "QM/Cursors/Union", "QM/Cursors/Guarding",
                             "QM/Cursors/Rotate"})
    {
        SCOPED_TRACE(name);
        const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(name);
        ASSERT_TRUE(material);
        const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        EXPECT_FALSE(pass->getDepthCheckEnabled());
        ASSERT_EQ(1u, pass->getNumTextureUnitStates());
        // The tint is a manual colour that multiplies the texture; colourArg2 holds it, so that is
        // the value to compare.
        const Ogre::LayerBlendModeEx& blend = pass->getTextureUnitState(0)->getColourBlendMode();
        EXPECT_EQ(Ogre::LBX_MODULATE, blend.operation);
        EXPECT_EQ(Ogre::LBS_MANUAL, blend.source2);
        colours.insert(Ogre::StringConverter::toString(blend.colourArg2));
    }
    // The set drops equal strings, so two cursors sharing a tint would leave fewer than five.
    EXPECT_EQ(5u, colours.size());
}

TEST_F(TLUnitManagerCursorTest, selectedAircraftOverAnOwnAirfieldThatTakesThemShowTheUnionCursor)
{
    // Own units under the cursor, one at a time: a carrier with its deck, an
    // airfield on land and a cruiser without any.
    auto* carrier = new TLShip("Carrier", makeObjectAttribute("CursorCarrier"), unitRoot);
    const TLUnitRef carrierRef(carrier);
    auto* deck = new TLUnit("CarrierDeck", makeObjectAttribute("CursorDeck"), unitRoot);
    const TLUnitRef deckRef(deck);
    // The airstrip flag sits on the deck, not on the carrier, so the unit found under the cursor
    // must be searched down to its sub-units.
    deck->Flags |= TLUnit::UF_AIRSTRIP;
    carrier->addSubUnit(deck);
    auto* island = new TLAirstripUnit("Island", makeObjectAttribute("CursorIsland"), unitRoot, false);
    const TLUnitRef islandRef(island);
    auto* cruiser = new TLShip("Cruiser", makeObjectAttribute("CursorCruiser"), unitRoot);
    const TLUnitRef cruiserRef(cruiser);
    // All three targets share one position; the cases below put one at a time into the active
    // list, so the cursor has a single candidate.
    for (const TLUnitRef& target : {carrierRef, islandRef, cruiserRef})
    {
        // Picking finds aircraft and units of the ship class.
        target->Flags |= TLUnit::UF_SHIP | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        target->PlayerID = 0;
        target->BoundingRadius = 5.0f;
        target->setPosition(Ogre::Vector3(100, 0, 0));
        manager->add(target);
    }
    auto* fighter = new TLAirUnit("Fighter", makeObjectAttribute("CursorFighter"), unitRoot);
    const TLUnitRef fighterRef(fighter);
    fighter->Flags |= TLUnit::UF_IS_PLANE | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
    fighter->PlayerID = 0;
    fighter->setPosition(Ogre::Vector3(300, 0, 0));
    manager->add(fighterRef);
    const TLUnitRef destroyer = ship("Destroyer", 0, {300, 0, 20});

    struct Case
    {
        const char* label;
        const char* selected;
        std::int32_t basing;
        TLUnit* underCursor;
        const char* material;
    };
    // The carrier takes carrier-based aircraft but not land-based ones, while the airfield on land
    // takes both. The last row shows that a selected ship gets no Union cursor, whatever the
    // fighter's basing.
    const Case cases[] = {
        {"carrier-based over the own carrier", "Fighter", TLAirUnit::BK_CARRIER, carrier, "QM/Cursors/Union"},
        {"land-based over the own carrier", "Fighter", TLAirUnit::BK_LAND, carrier, "QM/Cursors/Default"},
        {"land-based over the airfield on land", "Fighter", TLAirUnit::BK_LAND, island, "QM/Cursors/Union"},
        {"carrier-based over the airfield on land", "Fighter", TLAirUnit::BK_CARRIER, island, "QM/Cursors/Union"},
        {"carrier-based over a cruiser", "Fighter", TLAirUnit::BK_CARRIER, cruiser, "QM/Cursors/Default"},
        {"a ship over the airfield", "Destroyer", TLAirUnit::BK_LAND, island, "QM/Cursors/Default"},
    };
    moveCursor(0.5f, 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->unselectAll(0);
        manager->selectUnitByName(0, c.selected);
        fighter->Basing = c.basing;
        manager->addActiveUnit(c.underCursor);
        // Starts from the attack cursor, which no case expects, so both the Union and the default
        // result have to come from updateCursor.
        manager->setCursor(1);
        manager->updateCursor();
        EXPECT_EQ(c.material, cursorMaterial());
        manager->removeActiveUnit(c.underCursor);
    }
}
