/*
 * Exercises selection by hot key, the unit lists stored per player, and the voice heard for a
 * selection. The fixture places one unit of each kind for player 1 and a ship for player 2, and
 * the tests compare the names left in a player's selection. Stored lists live in the manager and
 * are mirrored as nodes in its groups tree, so both places are checked. The sound tests reuse the
 * same units and add the configuration entries from which a sound name is put together.
 */
#include "LuaObject.h"
#include "SelectionTestSupport.h"
#include "TLUnitList.h"
#include "TLUnitTemplateInfo.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
class TLUnitManagerHotKeysTest : public SelectionFixture
{
protected:
    TLUnitManagerHotKeysTest()
    {
        TLUnitRef plane = place("Plane", 1, {0, 0, 0}, TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE);
        place("Ship", 1)->IsShip = true;
        // Ground carries the ship flag as well as the ground flag, so it shows whether the ship
        // filter looks at both. Gun has neither flag and is found only when no kind is asked for.
        TLUnitRef ground = place("Ground", 1);
        ground->IsShip = true;
        ground->IsGround = true;
        place("Gun", 1);
        place("EnemyShip", 2)->IsShip = true;
        (void)plane;
    }

    // The expected lists are written in name order, not in the order of selecting.
    std::vector<std::string> selected(std::int32_t player)
    {
        std::vector<std::string> names;
        for (const auto& [name, unit] : manager->getSelection(player).getMembers())
            names.push_back(name);
        return names;
    }
    // A counter the script has not set yet reads as 0, which the tests take to mean that the
    // script did not run.
    double hotKeyRuns() { return host.script->getGlobal("hotkeys").getNumber(); }
};
using Names = std::vector<std::string>;
}

TEST_F(TLUnitManagerHotKeysTest, selectAllTakesThePlayersUnitsOfTheAskedKinds)
{
    struct Case
    {
        const char* label;
        bool planes;
        bool ships;
        Names expected;
    };
    // Both filters off means no filter at all, so the last row expects the whole of player 1's
    // units rather than none.
    const Case cases[] = {
        {"planes and ships, no ground unit", true, true, {"Plane", "Ship"}},
        {"planes", true, false, {"Plane"}},
        {"ships", false, true, {"Ship"}},
        {"everything", false, false, {"Ground", "Gun", "Plane", "Ship"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Selecting a foreign ship first shows that selectAll replaces the old selection instead
        // of adding to it.
        manager->selectUnitByName(1, "EnemyShip");
        manager->selectAll(1, false, c.planes, c.ships);
        EXPECT_EQ(c.expected, selected(1));
    }
}

TEST_F(TLUnitManagerHotKeysTest, everyPlayerAndTheCooperativeSide)
{
    // Here 100 stands for all players: units of players 1 and 2 end up in the same selection.
    manager->selectAll(100, false, false, false);
    // Player 100 has no selection of its own: player 0's is used.
    EXPECT_EQ((Names{"EnemyShip", "Ground", "Gun", "Plane", "Ship"}), selected(0));
    place("Shared", 0);
    host.cooperative = true;
    // In a cooperative game player 3 gets player 0's units, while the selection stays in player
    // 3's own slot.
    manager->selectAll(3, false, false, false);
    EXPECT_EQ((Names{"Shared"}), selected(3));
}

TEST_F(TLUnitManagerHotKeysTest, onlyUnitsOnScreen)
{
    manager->getUnit("Ship")->setPosition(Ogre::Vector3(0, 0, 500));
    manager->selectAllOnScreen(1);
    EXPECT_EQ((Names{"Ground", "Gun", "Plane"}), selected(1));
}

TEST_F(TLUnitManagerHotKeysTest, theHotKeyScriptRunsOnceAfterASelectionThatTookUnits)
{
    // The script adds one per run, so a run for each kind of unit instead of one for the whole
    // call would show as 2.
    manager->ScriptOnSelectByHotKey = "hotkeys = (hotkeys or 0) + 1";
    manager->selectAll(1, false, true, true);
    EXPECT_EQ(1.0, hotKeyRuns());
    // Player 5 owns nothing, so nothing is selected and the script stays quiet.
    manager->selectAll(5, false, false, false);
    EXPECT_EQ(1.0, hotKeyRuns());
}

TEST_F(TLUnitManagerHotKeysTest, sameTypesFollowTheTemplatesOfTheSelection)
{
    manager->ScriptOnSelectByHotKey = "hotkeys = (hotkeys or 0) + 1";
    // The enemy ship shares the template on purpose: it must stay out of the result because of its
    // owner.
    for (const char* name : {"Ship", "Ground", "EnemyShip"})
        manager->getUnit(name)->TemplateName = "Fletcher";
    // With nothing selected there is no template to follow, so the call selects nothing, plays
    // nothing and runs no script.
    manager->selectSameTypes(1, false);
    EXPECT_EQ((Names{}), selected(1));
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_EQ(0.0, hotKeyRuns());
    manager->selectUnitByName(1, "Ship");
    manager->selectSameTypes(1, false);
    EXPECT_EQ((Names{"Ground", "Ship"}), selected(1));
    EXPECT_EQ(1.0, hotKeyRuns());
}

TEST_F(TLUnitManagerHotKeysTest, namedListsPerPlayer)
{
    manager->selectUnitByName(1, "Ship");
    manager->selectUnitByName(1, "Gun");
    manager->storeUnitList(1, "Fleet");
    // The tree is ordered by player number, then list name, with one child per unit.
    ObjectAttributeRef node = getChildObject(getChildObject(manager->getGroupsTree(), "1", false), "Fleet", false);
    ASSERT_TRUE(node);
    EXPECT_EQ(2u, node->childCount());
    EXPECT_TRUE(node->getChild("Gun"));

    // Storing the name again replaces the list and its node.
    manager->unselectAll(1);
    manager->selectUnitByName(1, "Plane");
    manager->storeUnitList(1, "Fleet");
    node = getChildObject(getChildObject(manager->getGroupsTree(), "1", false), "Fleet", false);
    ASSERT_TRUE(node);
    EXPECT_EQ(1u, node->childCount());
    EXPECT_TRUE(node->getChild("Plane"));
    ASSERT_EQ(1u, manager->getUnitListUnits(1, "Fleet").size());

    // Another player's list of that name keeps its own members.
    manager->selectUnitByName(2, "EnemyShip");
    manager->storeUnitList(2, "Fleet");
    manager->removeUnitList(1, "Fleet");
    EXPECT_FALSE(manager->getUnitList(1, "Fleet"));
    ASSERT_TRUE(manager->getUnitList(2, "Fleet"));
    EXPECT_EQ("EnemyShip", manager->getUnitListUnits(2, "Fleet")[0]->getNameRef());
    EXPECT_TRUE(getChildObject(getChildObject(manager->getGroupsTree(), "2", false), "Fleet", false));
}

TEST_F(TLUnitManagerHotKeysTest, aListOfANegativePlayerIsFiledUnderEight)
{
    // Storing folds player -1 to 8, and removing folds -3 to the same slot, so this removal
    // deletes the list stored above.
    manager->selectUnitByName(-1, "Ship");
    manager->storeUnitList(-1, "Reserve");
    ASSERT_TRUE(manager->getUnitList(8, "Reserve"));
    EXPECT_EQ(1u, manager->getUnitListUnits(8, "Reserve").size());
    manager->removeUnitList(-3, "Reserve");
    EXPECT_FALSE(manager->getUnitList(8, "Reserve"));
}

TEST_F(TLUnitManagerHotKeysTest, playersOutsideTheListRangeHaveNoListsAndAWarning)
{
    for (std::int32_t player : {-1, 9, 1000})
    {
        SCOPED_TRACE(player);
        // The three calls below reach getUnitList and warn once each. Looking up does not fold the
        // player: -1 has no list here, although storing under -1 files one under 8.
        const int warnings = world.log.countContaining("TLUnitManager::getUnitList");
        EXPECT_FALSE(manager->getUnitList(player, "Fleet"));
        EXPECT_TRUE(manager->getUnitListUnits(player, "Fleet").empty());
        manager->selectUnitList(player, "Fleet");
        EXPECT_EQ(warnings + 3, world.log.countContaining("TLUnitManager::getUnitList"));
    }
}

TEST_F(TLUnitManagerHotKeysTest, aStoredListSelectsAgainWhatIsStillInTheBattle)
{
    manager->selectUnitByName(0, "Ship");
    manager->selectUnitByName(0, "Gun");
    manager->storeUnitList(0, "Pair");
    manager->unselectAll(0);
    // The list keeps its members when one leaves the battle; selectUnitList is what passes over
    // the missing one.
    manager->remove("Gun");
    manager->selectUnitList(0, "Pair");
    EXPECT_EQ((Names{"Ship"}), selected(0));
    // The list still holds the unit that left.
    EXPECT_EQ(2u, manager->getUnitListUnits(0, "Pair").size());
}

namespace
{
class TLUnitManagerSoundTest : public TLUnitManagerHotKeysTest
{
protected:
    TLUnitManagerSoundTest()
    {
        // A sound name is built from the country's path, the suffix of the unit's class and a
        // variant number: usa_select, _plane and 2 give usa_select_plane_2.
        setText("Loader.Media.SoundFX.USA.Select.Path", "usa_select");
        setText("Loader.Media.SoundFX.Japan.Select.Path", "jap_select");
        setText("Loader.Media.SoundFX.USA.Select.SndCountPlane.SndName", "_plane");
        // The cast relies on ATTR_INTEGER making an integer attribute at this path; the two have
        // to change together.
        static_cast<IntegerAttribute*>(host.config
                                       ->getOrCreateByPath(AttributePath("Loader.Media.SoundFX.USA.Select."
                                                                         "SndCountPlane.SndCount"),
                                                           ATTR_INTEGER)
                                       .get())
            ->setValue(2);
    }
    void setText(const std::string& path, const std::string& value)
    {
        host.config->getOrCreateByPath(AttributePath(path), ATTR_STRING)->fromString(value);
    }
    // The names heard over enough plays to hear every variant.
    std::set<std::string> heard(int plays)
    {
        // Earlier sounds are dropped, so the set holds just what these plays produced.
        host.sounds.clear();
        for (int i = 0; i < plays; ++i)
            manager->playSelectionSound();
        std::set<std::string> names;
        for (const auto& [name, volume] : host.sounds)
        {
            // 0.7 is the volume used while the configuration holds no OnSelect entry.
            EXPECT_FLOAT_EQ(0.7f, volume);
            names.insert(name);
        }
        return names;
    }
    TLUnitTemplateInfo info;
};
using Heard = std::set<std::string>;
}

TEST_F(TLUnitManagerSoundTest, theVoiceOfTheLocalSidesLastSelectedUnit)
{
    host.myPlayer = 1;
    host.mySide = 1;
    manager->selectUnitByName(1, "Gun");
    // A unit neither plane nor ship has no class entry: one variant.
    EXPECT_EQ((Heard{"usa_select_1"}), heard(5));
    manager->getUnit("Gun")->Country = 2;
    EXPECT_EQ((Heard{"jap_select_1"}), heard(5));
    // EnemyShip is selected last but belongs to player 2, so the voice falls to Plane, the last
    // unit of the local side. Its two variants come in a varying order, hence the 60 plays.
    manager->selectUnitByName(1, "Plane");
    manager->selectUnitByName(1, "EnemyShip");
    EXPECT_EQ((Heard{"usa_select_plane_1", "usa_select_plane_2"}), heard(60));
}

TEST_F(TLUnitManagerSoundTest, aTemplatesOwnVoiceWinsWithItsCountOfVariants)
{
    host.myPlayer = 1;
    host.mySide = 1;
    manager->getUnit("Gun")->setTemplateParams(&info);
    info.SndSelect = "gun_voice";
    info.SndSelCount = 3;
    manager->selectUnitByName(1, "Gun");
    EXPECT_EQ((Heard{"gun_voice_1", "gun_voice_2", "gun_voice_3"}), heard(90));
    // The unit reads the same info object again at the next play. A count of 0 means a single
    // sound under the bare name, without a number.
    info.SndSelCount = 0;
    EXPECT_EQ((Heard{"gun_voice"}), heard(3));
}

TEST_F(TLUnitManagerSoundTest, silenceWithoutABattleASelectionOrAVoice)
{
    host.myPlayer = 1;
    host.mySide = 1;
    // Nothing is selected yet, which is the first reason for silence; the next two are a battle
    // that is not activated and a configuration without any voice path.
    EXPECT_EQ((Heard{}), heard(3));
    manager->selectUnitByName(1, "Gun");
    host.activated = false;
    EXPECT_EQ((Heard{}), heard(3));
    host.activated = true;
    host.config = makeObjectAttribute("Config");
    EXPECT_EQ((Heard{}), heard(3));
}

TEST_F(TLUnitManagerSoundTest, theConfiguredVolume)
{
    host.myPlayer = 1;
    host.mySide = 1;
    static_cast<FloatAttribute*>(
        host.config
            ->getOrCreateByPath(AttributePath("Loader.Media.TacticLevelAttenuations.Misc.OnSelect"), ATTR_FLOAT)
            .get())
        ->setValue(0.25);
    manager->selectUnitByName(1, "Gun");
    manager->playSelectionSound();
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_FLOAT_EQ(0.25f, host.sounds[0].second);
}
