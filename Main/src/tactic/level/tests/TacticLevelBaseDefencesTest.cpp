// A battle for a base: the map's generic defences replaced by the units of
// the campaign base's buildings or thinned by the planner base's size, the
// battle's briefing, and the simulator game giving players back the
// aircraft they lost.

#include "FakeBattlePlacer.h"
#include "StagedGame.h"
#include "TLSceneChecks.h"
#include "UnitTestScene.h"

#include "AINode.h"
#include "NetGameDescription.h"
#include "NetPlaneList.h"
#include "NetPlayerDescription.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "ScriptManager.h"
#include "TLAISupervisor.h"
#include "TLModuleServices.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModuleNetworkInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace base_defences_level
{
constexpr float GROUND = 136.862745f;

// The campaign base 7 over the map with the generic defences, played by the
// base's side: two gun buildings with rocket launchers and one artillery
// building.
const char* const CAMPAIGN_BATTLE = R"(<?xml version="1.0" ?><root><object name="BattleInfo">
    <object name="CommonInfo">
        <string name="Map" value="sample_base_defences" />
        <string name="MyPlayer" value="Player_1" />
        <string name="BasePlayer" value="Player_1" />
        <string name="Date" value="6/4/1942" />
        <string name="Time" value="12:00" />
        <integer name="PlayersCount" value="2" />
    </object>
    <object name="ForcesInfo">
        <object name="Player_0"><integer name="IDS_SAMPLE_DESTROYERS" value="2" /></object>
    </object>
    <object name="Base"><object name="7"><object name="Buildings">
        <object name="AAGun"><object name="Buildings">
            <object name="AA_1"><string name="Device" value="AA.PU_Rheintochter_Turret" /><float name="Health" value="120" /></object>
            <object name="AA_2"><string name="Device" value="AA.PU_Rheintochter_Turret" /><float name="Health" value="130" /></object>
        </object></object>
        <object name="Artillery"><object name="Buildings">
            <object name="Art_1"><string name="Device" value="Art.Big_Gun" /><float name="Health" value="350" /></object>
        </object></object>
    </object></object></object>
</object></root>)";

struct Standing
{
    std::string templateName;
    Ogre::Vector3 where;
    float maxHealth;
    // The unit's entry in GroundUnitsStrateg, such as "AAGun.AA_1", or an empty string for a unit
    // that has no entry there.
    std::string origin;
};

// Takes a snapshot by value, so the result stays usable after units change or go. The units come
// out of the manager by unit name. Sorting by origin gives an order that a test can compare index
// by index, with units of no origin first.
std::vector<Standing> groundUnits(const TLUnitManager& units)
{
    std::vector<Standing> found;
    for (const auto& [name, unit] : units.getUnits())
        if (unit->isGround())
        {
            const auto origin = units.GroundUnitsStrateg.find(name);
            found.push_back({unit->TemplateName, unit->getPosition(), unit->getMaxHealth(),
                             origin != units.GroundUnitsStrateg.end() ? origin->second : std::string()});
        }
    std::sort(found.begin(), found.end(),
              [](const Standing& a, const Standing& b) { return a.origin < b.origin; });
    return found;
}

// Makes the unit through the AI supervisor under a fresh AI node appended to the player's own
// roots, so the player must exist in the level. Callers check the result for null where they go on
// to use it.
TLUnit* makeUnit(TacticLevelModule& level, const std::string& name, const std::string& type, int player,
                 const Ogre::Vector3& at)
{
    return TLAISupervisor::createDefaultUnitModification(
        name, type, player, appendNewAINode(level.getPlayerData(player).aiRoots), at, false, "", "");
}

// A campaign whose texts name their keys.
class NamingCampaign : public SLLevelHost
{
public:
    // The object is the installed host for exactly as long as it lives, so a test gets its texts
    // by declaring one local. The destructor installs null and does not bring back an earlier
    // host.
    NamingCampaign() { install(this); }
    ~NamingCampaign() override { install(nullptr); }
    // A copy that went away would uninstall the host while the first object was still in use,
    // hence no copies.
    NamingCampaign(const NamingCampaign&) = delete;
    NamingCampaign& operator=(const NamingCampaign&) = delete;
    // The key "IDS_B" reads as "<IDS_B>", which shows in a briefing that the name came through the
    // campaign and not from the level's own texts.
    StringW getString(const std::string& key) const override { return u"<" + utf8ToUtf16(key) + u">"; }
};

StringW text(const char* key) { return getTacticLevelText(key); }

StringW lines(const std::vector<StringW>& all)
{
    StringW joined;
    for (const StringW& line : all)
        joined += line + u"\n";
    return joined;
}

std::string narrow(const StringW& wide) { return utf16ToUtf8(wide); }

// How far the synchronised table moved since `before`, across its wrap.
int tableDrawsSince(std::uint16_t before) { return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before); }

} // namespace base_defences_level

using namespace base_defences_level;

TEST(TacticLevelBaseDefences, aCampaignBasesBuildingsStandWhereTheMapsGenericDefencesStood)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    // The battle has to be handed over before the activation, since nothing later in this test
    // passes it to the level.
    game.application->getInterModuleData() = QMCC::parseText(CAMPAIGN_BATTLE);
    game.activate();
    ASSERT_TRUE(game.frame());
    TacticLevelModule& level = *game.level;

    // Sorted by origin the three units come as AAGun.AA_1, AAGun.AA_2 and Artillery.Art_1, the
    // order of the expected table below.
    const std::vector<Standing> standing = groundUnits(*level.getUnitManager());
    ASSERT_EQ(3u, standing.size());
    // Each row follows from one building of the XML: the device AA.PU_Rheintochter_Turret gives
    // the template PU_Rheintochter, Art.Big_Gun gives bunker_big, the health becomes the maximum
    // health, and the origin is the building's group and name joined by a dot.
    const struct
    {
        const char* templateName;
        Ogre::Vector3 where;
        float maxHealth;
        const char* origin;
    } expected[] = {
        {"PU_Rheintochter", {-860, GROUND, -60}, 120.0f, "AAGun.AA_1"},
        {"PU_Rheintochter", {-860, GROUND, 0}, 130.0f, "AAGun.AA_2"},
        {"bunker_big", {-760, GROUND, -60}, 350.0f, "Artillery.Art_1"},
    };
    // The count asserted above keeps this index inside the expected table.
    for (std::size_t i = 0; i < standing.size(); ++i)
    {
        EXPECT_EQ(expected[i].templateName, standing[i].templateName) << i;
        EXPECT_TRUE(standing[i].where.positionEquals(expected[i].where, 0.5f)) << i << ": " << standing[i].where;
        EXPECT_FLOAT_EQ(expected[i].maxHealth, standing[i].maxHealth) << i;
        EXPECT_EQ(expected[i].origin, standing[i].origin) << i;
    }

    // Seen from above: the red launchers where the first two guns stood,
    // the ground where the third gun and the second bunker stood.
    Ogre::Camera& camera = *level.getCamera();
    const Ogre::ColourValue launcherRed(0.8f, 0.15f, 0.1f);
    const Ogre::ColourValue gunGrey(0.3f, 0.32f, 0.35f);
    const Ogre::ColourValue bunkerGrey(0.45f, 0.47f, 0.5f);
    // A probe with shown false demands that the colour is absent at that point, so a generic
    // defence left standing without a building of its own fails the test as well as a missing
    // launcher does.
    const struct
    {
        Ogre::Vector3 top;
        Ogre::ColourValue colour;
        bool shown;
    } probes[] = {
        {{-860, GROUND + 8, -60}, launcherRed, true}, {{-860, GROUND + 8, 0}, launcherRed, true},
        {{-860, GROUND + 4, 60}, gunGrey, false},     {{-760, GROUND + 6, -60}, bunkerGrey, true},
        {{-760, GROUND + 6, 60}, bunkerGrey, false},
    };
    for (const auto& probe : probes)
    {
        // The camera is moved first and a frame drawn afterwards, because the pixels read below
        // come from the last picture in the window.
        lookDownOn(camera, probe.top, 150.0f);
        ASSERT_TRUE(game.frame());
        const Frame frame(game.window());
        EXPECT_EQ(probe.shown, static_cast<bool>(shows(frame.at(camera, probe.top), probe.colour)))
            << probe.top << ": " << frame.at(camera, probe.top);
    }

    // The briefing of a campaign battle, told to the base's side: its
    // defences counted by their names; without a running campaign the
    // other side's forces are not named.
    std::map<StringW, int> counted{{text("IDS_NAME_PU_Rheintochter"), 2}, {text("IDS_NAME_BUNKER_BIG"), 1}};
    std::vector<StringW> briefing{u" ", text("IDS_STRATEG_LEVEL_BATTLE"), u" ", text("IDS_STRATEG_LEVEL_BATTLE_PARAMS"),
                                  u" ", text("IDS_STRATEG_LEVEL_BATTLE_OUR_UNITS"), u" "};
    // Two launchers give a line of the form "name: 2", and the single bunker gives "name: 1".
    for (const auto& [name, count] : counted)
        briefing.push_back(name + u": " + utf8ToUtf16(std::to_string(count)));
    for (const StringW& line : {StringW(u" "), StringW(u" "), text("IDS_STRATEG_LEVEL_BATTLE_ENEMY_UNITS"),
                                StringW(u" "), StringW(u" "), StringW(u" ")})
        briefing.push_back(line);
    // Both sides are converted to UTF-8 so that a failure prints readable text. The whole briefing
    // is compared, blank lines included.
    EXPECT_EQ(narrow(lines(briefing)), narrow(level.getMissionDescription()));
    game.deactivate();
}

// Runs the sample mission for each test and offers ground defences in a known order. Tests address
// the placed units by their index in the list from placeDefences, and compare a whole side through
// sideOf, which does not depend on unit names.
class TacticLevelBaseDefencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        ASSERT_TRUE(game.startSampleMission());
    }
    void TearDown() override
    {
        // This also runs after a skipped or failed SetUp, when there may be no game or no unit
        // manager to tidy up.
        if (game.ready() && game.level->getUnitManager() != nullptr)
        {
            // A placer set by a test is a local of the test's body and is gone by now, so the
            // saved one goes back before the deactivation. Tests that set none put back null.
            game.level->getUnitManager()->setBattlePlacer(savedPlacer);
            game.deactivate();
        }
    }

    TacticLevelModule& level() { return *game.level; }
    TLUnitManager& units() { return *game.level->getUnitManager(); }

    // Ground defences of both sides on the plateau, and a dead launcher.
    std::vector<std::string> placeDefences(int guns, int bunkers)
    {
        std::vector<std::string> names;
        const auto put = [&](const std::string& type, int player) {
            // Counting from 100 keeps three digits, so the order by name is the order of placing:
            // d100, d101 and so on. Without it "d10" would sort before "d2", and the draws could
            // not be matched to the list.
            const std::string name = "d" + std::to_string(100 + names.size()) + "_" + type;
            // Units stand 12 apart along x, which gives each its own place and gives sideOf an
            // order to sort by.
            const float offset = static_cast<float>(names.size()) * 12.0f;
            EXPECT_NE(nullptr, makeUnit(level(), name, type, player, PLATEAU + Ogre::Vector3(offset, 0, 200)))
                << name;
            names.push_back(name);
        };
        for (int i = 0; i < guns; ++i)
            put(i % 2 == 0 ? "pushka_01" : "pushka_02", 1);
        for (int i = 0; i < bunkers; ++i)
            put("bunker_big", 1);
        for (const char* type : {"pu_v1", "pu_v2", "PU_Rheintochter", "SampleBunker"})
            put(type, 1);
        put("pu_v1", 1);
        // The dead launcher stays in the unit manager under its name, so a test can tell whether a
        // change skips the dead.
        units().getUnit(names.back())->makeMeDead(false, "test", -1, 0);
        put("pushka_01", 0);
        return names;
    }

    // Template and place of every unit of the defences' owner.
    std::vector<std::pair<std::string, Ogre::Vector3>> sideOf(int player)
    {
        // Dead units are included. Names are left out because a replaced unit loses its old one;
        // sorting by x puts the replacement at the index of the unit it stands for.
        std::vector<std::pair<std::string, Ogre::Vector3>> side;
        for (const auto& [name, unit] : units().getUnits())
            if (unit->getPlayerId() == player && unit->isGround())
                side.emplace_back(unit->TemplateName, unit->getPosition());
        std::sort(side.begin(), side.end(), [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
        return side;
    }

    StagedGame game;
    // Has to be filled from the unit manager before a test sets its own placer, since TearDown
    // puts back whatever is here.
    TLBattlePlacerView* savedPlacer = nullptr;
};

TEST_F(TacticLevelBaseDefencesTest, byBaseSizeOnlyTheBasesSidesChangeAndOnlyWithASize)
{
    const std::vector<std::string> names = placeDefences(2, 2);
    const auto before1 = sideOf(1);
    const auto before0 = sideOf(0);
    // The first two pairs have a size but name neither side of the defences; the last two name a
    // side but have size 0. Either way no unit may change.
    for (const auto& [player, size] : std::vector<std::pair<int, int>>{{2, 3}, {-2, 3}, {0, 0}, {1, 0}})
    {
        const std::uint16_t position = OgreExt::Math::GetRandomPos();
        level().changeBaseUnitsByBaseSize(player, size);
        // An unmoved table position shows that the call drew nothing, which a comparison of the
        // units alone would miss.
        EXPECT_EQ(position, OgreExt::Math::GetRandomPos()) << player << " " << size;
        EXPECT_EQ(before1, sideOf(1)) << player << " " << size;
        EXPECT_EQ(before0, sideOf(0)) << player << " " << size;
    }
    // Player -1 takes every living unit away, of every side, whatever the size.
    level().changeBaseUnitsByBaseSize(-1, 0);
    std::vector<std::string> left;
    // Units hanging on a parent are left out, so only those standing for themselves are counted.
    for (const auto& [name, unit] : units().getUnits())
        if (unit->Parent == nullptr)
            left.push_back(name);
    ASSERT_EQ(1u, left.size());
    // With two guns and two bunkers the list has ten names, and index 8 is the dead launcher.
    EXPECT_EQ(names[names.size() - 2], left.front()) << "only the dead launcher stays";
}

TEST_F(TacticLevelBaseDefencesTest, aSmallBaseKeepsDefencesByChanceAndLosesItsLaunchers)
{
    const int guns = 20;
    const int bunkers = 20;
    const std::vector<std::string> names = placeDefences(guns, bunkers);
    // A fixed seed makes the draws below the same in every run of the test.
    OgreExt::Math::buildRandTable(7);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    // What the table gives the drawing units, in their name order.
    std::vector<float> draws;
    // The draws are read ahead and the table is then set back to start, so the call under test
    // gets these same numbers. Guns and bunkers lead the list, and their names sort in list order,
    // so draw i belongs to names[i].
    for (int i = 0; i < guns + bunkers; ++i)
        draws.push_back(OgreExt::Math::UnitRandom());
    OgreExt::Math::SetRandomPos(start);

    level().changeBaseUnitsByBaseSize(1, 1);

    // The removed launchers, the dead unit, the other ground unit and the other side take no draw,
    // so the table moves by 40. The wrap of the 16-bit position is handled by the subtraction.
    EXPECT_EQ(guns + bunkers, tableDrawsSince(start)) << "one draw per living gun and bunker";
    int kept = 0;
    for (int i = 0; i < guns + bunkers; ++i)
    {
        const bool gun = i < guns;
        // A unit stays when its draw is not above the limit of its kind: a draw of 0.45 keeps a
        // gun, with its limit of 0.5, but takes away a bunker, with its limit of 0.4.
        const bool expectedKept = draws[static_cast<std::size_t>(i)] <= (gun ? 0.5f : 0.4f);
        EXPECT_EQ(expectedKept, static_cast<bool>(units().getUnit(names[static_cast<std::size_t>(i)])))
            << names[static_cast<std::size_t>(i)] << " drew " << draws[static_cast<std::size_t>(i)];
        kept += expectedKept ? 1 : 0;
    }
    // Both outcomes must occur with this seed, otherwise the loop above would pass without testing
    // one of them.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, guns + bunkers);
    // The units after the guns and bunkers start at index 40: the three launchers at 40 to 42,
    // SampleBunker at 43, the dead launcher at 44 and the other side's gun at 45.
    const std::size_t extras = static_cast<std::size_t>(guns + bunkers);
    EXPECT_FALSE(units().getUnit(names[extras])) << "pu_v1 goes";
    EXPECT_FALSE(units().getUnit(names[extras + 1])) << "pu_v2 goes";
    EXPECT_FALSE(units().getUnit(names[extras + 2])) << "PU_Rheintochter goes";
    EXPECT_TRUE(units().getUnit(names[extras + 3])) << "another ground unit stays";
    EXPECT_TRUE(units().getUnit(names[extras + 4])) << "the dead launcher stays";
    EXPECT_TRUE(units().getUnit(names[extras + 5])) << "the other side keeps its gun";
}

TEST_F(TacticLevelBaseDefencesTest, aLargeBaseUpgradesItsGunsAndLaunchersInPlace)
{
    const std::vector<std::string> names = placeDefences(4, 2);
    std::vector<std::pair<std::string, Ogre::Vector3>> expected;
    // The pair is copied, so changing the type here only shapes the expectation and leaves the
    // unit alone.
    for (auto [type, where] : sideOf(1))
    {
        if (type == "pushka_01" || type == "pushka_02")
            type = "PU_Rheintochter";
        else if (type == "pu_v1" && units().getUnit(names[names.size() - 2])->getPosition() != where)
            type = "pu_v2";
        expected.emplace_back(type, where);
    }

    level().changeBaseUnitsByBaseSize(1, 5);

    // Places are compared exactly and not within a tolerance, so a replacement that shifted at all
    // would fail.
    EXPECT_EQ(expected, sideOf(1));
    EXPECT_EQ("pushka_01", units().getUnit(names.back())->TemplateName) << "the other side is left alone";
}

TEST_F(TacticLevelBaseDefencesTest, twoRunsFromOneSeedChangeTheSameUnitsAndEndAtOneTablePosition)
{
    std::vector<std::vector<std::pair<std::string, Ogre::Vector3>>> results;
    std::vector<std::uint16_t> ends;
    for (int run = 0; run < 2; ++run)
    {
        // The loop runs over a copy of the map, because removing a unit changes the manager's own
        // map and would spoil the iteration.
        for (const auto& [name, unit] : std::map<std::string, TLUnitRef>(units().getUnits()))
            if (unit->isGround())
                units().remove(name);
        placeDefences(6, 6);
        // Seeded after the defences are placed, so the draws spent on making them do not shift
        // those of the change.
        OgreExt::Math::buildRandTable(11);
        level().changeBaseUnitsByBaseSize(1, 3);
        results.push_back(sideOf(1));
        // The end position matters besides the units: a run that drew more or less often would put
        // everything drawn later out of step.
        ends.push_back(OgreExt::Math::GetRandomPos());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(ends[0], ends[1]);
}

TEST_F(TacticLevelBaseDefencesTest, replacingByATemplateThatCannotBeMadeKeepsTheUnit)
{
    TLUnit* gun = makeUnit(level(), "OldGun", "pushka_01", 1, PLATEAU);
    ASSERT_NE(nullptr, gun);
    // Copied while the unit exists. After the successful replacement below gun is no longer valid,
    // and only this copy may be used.
    const Ogre::Vector3 place = gun->getPosition();
    LogSink* const gameLog = getLogSink();
    {
        // The recording sink lives only in this block, to count the expected message, and the
        // game's own sink is set again after it.
        RecordingLogSink log(3);
        EXPECT_FALSE(level().changeUnitByNewTemplate(*gun, "no_such_template"));
        EXPECT_EQ(1, log.countContaining("Failed to replace unit pushka_01 with no_such_template"));
    }
    setLogSink(gameLog);
    // Same name and same object: the failed attempt has not swapped the unit for a new one of the
    // old template.
    EXPECT_EQ(gun, units().getUnit("OldGun").get());

    EXPECT_TRUE(level().changeUnitByNewTemplate(*gun, "pu_v2"));
    EXPECT_FALSE(units().getUnit("OldGun"));
    const auto side = sideOf(1);
    ASSERT_EQ(1u, side.size());
    EXPECT_EQ("pu_v2", side.front().first);
    EXPECT_EQ(place, side.front().second);
}

TEST_F(TacticLevelBaseDefencesTest, theBriefingNamesTheBattleTheTaskAndBothSidesForces)
{
    NamingCampaign campaign;
    FakePlacer planner;
    planner.descriptor.StrTime = u"25 min";
    // Saved before the fake takes its place, for TearDown to put back.
    savedPlacer = units().getBattlePlacer();
    units().setBattlePlacer(&planner);
    makeUnit(level(), "Bunker", "bunker_big", 1, PLATEAU);
    makeUnit(level(), "Gun1", "pushka_01", 1, PLATEAU + Ogre::Vector3(20, 0, 0));
    makeUnit(level(), "Gun2", "pushka_02", 1, PLATEAU + Ogre::Vector3(40, 0, 0));
    // Builds a new battle tree, lets the level read it and returns the resulting briefing. Each
    // call gives a complete briefing of its own, so the cases below can run one after another on
    // the same level.
    const auto handOver = [this](bool planned, bool forces) {
        std::string tree = "<?xml version=\"1.0\" ?><root><object name=\"BattleInfo\"><object name=\"CommonInfo\">"
                           "<boolean name=\"IsFromPlanner\" value=\"" +
                           std::string(planned ? "true" : "false") + "\"/></object>";
        if (forces)
            tree += "<object name=\"ForcesInfo\"><object name=\"Player_0\"><integer name=\"IDS_A\" value=\"3\"/>"
                    "</object><object name=\"Player_1\"><integer name=\"IDS_B\" value=\"2\"/>"
                    "<integer name=\"IDS_C\" value=\"1\"/></object></object>";
        game.application->getInterModuleData() = QMCC::parseText(tree + "</object></root>");
        level().fillMissionData();
        return narrow(level().getMissionDescription());
    };
    const StringW head = lines({u" "});
    const StringW parameters = lines({u" ", text("IDS_STRATEG_LEVEL_BATTLE_PARAMS"), u" "});
    const StringW plannerHead =
        head + lines({text("IDS_BATTLE_PLANNER_BATTLE"), text("IDS_BATTLE_PLANNER_TASK"), u" "});

    // Without forces the briefing ends after the parameters' heading.
    EXPECT_EQ(narrow(head + lines({text("IDS_STRATEG_LEVEL_BATTLE")}) + parameters), handOver(false, false));
    const struct
    {
        std::int32_t task;
        std::vector<StringW> taskLines;
    } tasks[] = {
        {0, {text("IDS_BP_KILLEMALL_DESC")}},
        {1, {text("IDS_BP_STAND_DESC"), text("IDS_BP_TIME") + u": 25 min"}},
        {2, {text("IDS_BP_CAPTURE_DESC")}},
        {3, {text("IDS_BP_DEFEND_DESC")}},
        {7, {}},
    };
    for (const auto& task : tasks)
    {
        // The unit manager was given a pointer to planner, so changing the descriptor here is
        // enough for the next briefing.
        planner.descriptor.GameTask = task.task;
        EXPECT_EQ(narrow(plannerHead + lines(task.taskLines) + parameters), handOver(true, false)) << task.task;
    }

    // The local player 1 outside a cooperative game reads player 1's forces
    // as his own, with his defences counted by their names.
    level().setCooperative(false);
    level().setMyPlayer(1);
    // The forces of the tree come as name, two spaces and count; the defences on the map come as
    // name, colon and count. One pushka_01 and one pushka_02 share a displayed name and so make a
    // single line with 2.
    const StringW ours = lines({text("IDS_STRATEG_LEVEL_BATTLE_OUR_UNITS"), u" ", u"<IDS_B>  2", u"<IDS_C>  1",
                                text("IDS_NAME_PUSHKA2") + u": 2", text("IDS_NAME_BUNKER_BIG") + u": 1", u" ", u" "});
    const StringW theirs =
        lines({text("IDS_STRATEG_LEVEL_BATTLE_ENEMY_UNITS"), u" ", u"<IDS_A>  3", u" ", u" "});
    planner.descriptor.GameTask = 0;
    EXPECT_EQ(narrow(plannerHead + lines({text("IDS_BP_KILLEMALL_DESC")}) + parameters + ours + theirs),
              handOver(true, true));
    level().setMyPlayer(0);
}

TEST_F(TacticLevelBaseDefencesTest, anEmptyLineChangesNothingButTheLastMessage)
{
    level().addToMissionInfo(u"first", 2, true);
    EXPECT_EQ(u"first", level().getLastMessage());
    const StringW description = level().getMissionDescription();
    // Two tabs for the indent of 2, five letters and the line end make the 8 characters cut off
    // here.
    EXPECT_EQ(u"\t\tfirst\n", description.substr(description.size() - 8));

    level().addToMissionInfo(u"", 3, true);
    EXPECT_EQ(description, level().getMissionDescription());
    // The last argument decides about the last message even when the text is empty: true replaces
    // "first" by nothing, while false below leaves the message as it is.
    EXPECT_TRUE(level().getLastMessage().empty());
    level().addToMissionInfo(u"second", 0, false);
    EXPECT_TRUE(level().getLastMessage().empty());
    EXPECT_EQ(description + u"second\n", level().getMissionDescription());
}

TEST_F(TacticLevelBaseDefencesTest, theSimulatorGivesEachPlayerBackTheAircraftOfHisListHeLost)
{
    TLUnit* base = makeUnit(level(), "Base_field", "sample_airstrip", 0, PLATEAU);
    ASSERT_NE(nullptr, base);
    // The airfield flag that marks a base structure.
    base->Flags |= TLUnit::UF_AIRSTRIP;
    TacticLevelModuleNetworkInfo info;
    NetGameDescription description;
    description.setGameType(NGT_SIMULATOR);
    info.setGameDescription(description);
    // Starts each time from info, which has no players, so a new list replaces the former one
    // instead of being added to it.
    const auto setList = [&](const std::vector<NetPlaneEntry>& planes) {
        NetPlayerDescription player;
        player.getPlanes().getEntries() = planes;
        TacticLevelModuleNetworkInfo copy = info;
        copy._addPlayerDescription(0, player);
        level().setNetworkInfo(copy);
    };
    // Finds the aircraft by the "net_unit" prefix of their names. Dead ones count too, which is
    // why the total below grows to 4 when a lost aircraft is made again.
    const auto madeAircraft = [this] {
        std::vector<TLUnit*> made;
        for (const auto& [name, unit] : units().getUnits())
            if (name.rfind("net_unit", 0) == 0)
                made.push_back(unit.get());
        return made;
    };

    // The seaplane is made in the air near the base: its making's draws,
    // then the height and the two offsets.
    setList({{"SampleSeaplane", 1}});
    TLAISupervisor::planeRackVariants()["SampleSeaplane"] = 1;
    // A reference aircraft of the same template measures how many draws its making takes. It is
    // removed and the table set back before the update, so it cannot answer for the list's entry
    // or shift the draws.
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    TLUnit* reference = makeUnit(level(), "Reference", "SampleSeaplane", 1, Ogre::Vector3(0, 500, 6000));
    ASSERT_NE(nullptr, reference);
    const int makingDraws = tableDrawsSince(start);
    units().remove("Reference");
    OgreExt::Math::SetRandomPos(start);
    EXPECT_EQ(-1, level().updateNetworkSimulator());
    // Three draws more than the making itself: one for the height and two for the offsets along x
    // and z.
    EXPECT_EQ(makingDraws + 3, tableDrawsSince(start));
    std::vector<TLUnit*> made = madeAircraft();
    ASSERT_EQ(1u, made.size());
    const Ogre::Vector3 at = made.front()->getPosition();
    // The offsets reach 50 to either side of the base, with 0.5 to spare; the height lies between
    // 200 and 1000, with 30 to spare.
    EXPECT_LE(std::abs(at.x - PLATEAU.x), 50.5f) << at;
    EXPECT_LE(std::abs(at.z - PLATEAU.z), 50.5f) << at;
    EXPECT_GE(at.y, 200.0f - 30.0f) << at;
    EXPECT_LE(at.y, 1000.0f + 30.0f) << at;
    EXPECT_EQ(0, made.front()->getPlayerId());
    EXPECT_EQ(1, made.front()->getRackAirplane());

    // Answered by the living aircraft: nothing is made.
    EXPECT_EQ(-1, level().updateNetworkSimulator());
    EXPECT_EQ(1u, madeAircraft().size());
    // The same template twice with one aircraft alive: one more.
    setList({{"SampleSeaplane", 1}, {"SampleSeaplane", 1}});
    EXPECT_EQ(-1, level().updateNetworkSimulator());
    EXPECT_EQ(2u, madeAircraft().size());
    // Another armament does not answer for the entry.
    setList({{"SampleSeaplane", 1}, {"SampleSeaplane", 1}, {"SampleSeaplane", 2}});
    EXPECT_EQ(-1, level().updateNetworkSimulator());
    made = madeAircraft();
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ(1, std::count_if(made.begin(), made.end(), [](const TLUnit* u) { return u->getRackAirplane() == 2; }));
    // A lost aircraft comes back.
    made.front()->makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(-1, level().updateNetworkSimulator());
    EXPECT_EQ(4u, madeAircraft().size());

    // A carrier plane is parked at the base instead.
    const auto fighters = [this] {
        return std::count_if(units().getUnits().begin(), units().getUnits().end(), [](const auto& entry) {
            return entry.second->TemplateName == "SampleFighter" && entry.second->getPlayerId() == 0
                   && !entry.second->isDead();
        });
    };
    // Counted beforehand, so the check holds whatever fighters the sample mission brings along.
    const auto fightersBefore = fighters();
    setList({{"SampleFighter", 1}});
    EXPECT_EQ(-1, level().updateNetworkSimulator());
    // The parked fighter does not carry the "net_unit" prefix, so this count stays at 4 and the
    // new plane shows only among the fighters.
    EXPECT_EQ(4u, madeAircraft().size());
    EXPECT_EQ(fightersBefore + 1, fighters());
}

TEST_F(TacticLevelBaseDefencesTest, theMissionScriptAsksTheSimulatorWithoutArguments)
{
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    ASSERT_EQ(0, context.doString("simulator_result = tl_network_simulator_update ()")) << context.getLastError();
    // The script gets the same -1 that the direct calls return.
    EXPECT_EQ(-1.0, context.getGlobal("simulator_result").getNumber());
    EXPECT_NE(0, context.doString("tl_network_simulator_update (1)"));
}
