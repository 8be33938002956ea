/*
 * Starts and ends battles from trees of handed-over data and checks which base battle comes of
 * them. A test that plays has the environment make a module, puts a tree and flags into env.shell,
 * and only then calls activate(), which works from them; deactivate() ends the battle. Where the
 * battle writes results back, the test keeps its own reference to the tree and looks into it
 * afterwards. Short trees are built from text, fuller ones come from the sample files, and houses
 * are placed by hand once a module is active.
 */
#include "TacticLevelModule.h"

#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLLevelHost.h"
#include "SLZoneManager.h"
#include "SLMen.h"
#include "TLBattleOnBase.h"
#include "TLLevelTestSupport.h"
#include "TLMapBuildings.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUIHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"
#include "WeatherInfluence.h"
#include "UnitTestScene.h"

#include <OgreMeshManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Battles handed over for a base: a campaign's base with the sample base's
// records, or a battle planner's base of a size.
class TacticLevelBaseBattleTest : public testing::Test
{
protected:
    // A skip raised here keeps the test body from running, so the bodies use env without asking
    // again. It also skips the test that only reads a file.
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }

    // The argument is pasted as raw XML into CommonInfo, so it must be whole elements; an empty
    // string leaves just the two players. BasePlayer "Player_1" is where the base owner 1 of the
    // campaign test comes from.
    static ObjectAttributeRef handOver(const std::string& commonInfo)
    {
        return ObjectAttributeRef(QMCC::parseText(
            "<?xml version=\"1.0\" ?><root><object name=\"BattleInfo\"><object name=\"CommonInfo\">"
            "<string name=\"MyPlayer\" value=\"Player_0\"/><string name=\"BasePlayer\" value=\"Player_1\"/>" +
            commonInfo + "</object></object></root>"));
    }
    // The sample base's section "Base" beside the battle's information.
    static ObjectAttributeRef campaignHandOver()
    {
        const ObjectAttributeRef tree = handOver("");
        // The records become a sibling of BattleInfo under the root, which is why paths into them
        // start at "Base".
        tree->addChild(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseRecords.xml"));
        return tree;
    }
    // A house of the map, filed by the level's static objects.
    static TLStaticObject& placeHouse(TacticLevelModule& module, const std::string& name)
    {
        TLUnitManager& units = *module.getUnitManager();
        // The template belongs to this module's unit manager and is made for the first house only;
        // further houses share it.
        if (!units.getTemplate("level_house"))
        {
            // The mesh manager is one for the whole process, so it is asked separately: a new
            // module can lack the template while the mesh is still there.
            if (!Ogre::MeshManager::getSingleton().resourceExists("LevelTestHouse"))
                UnitTestScene::makeMesh("LevelTestHouse");
            units.getTemplateStore()->addChild(QMCC::parseText(
                "<?xml version=\"1.0\" ?><root><object name=\"level_house\"><object name=\"Components\">"
                "<object name=\"Main\"><string name=\"Mesh\" value=\"LevelTestHouse\"/></object></object></object></root>"));
            // The template must be in the store before this call, which names it. HouseTemplate
            // then gives the kind that getBuildingKind() reports for each house made from it.
            TLUnitManager::initBasicParamsForUnitFromFile("level_house", std::string());
            TLUnitManager::getTemplateInfo("level_house")->HouseTemplate = "House";
        }
        const TLStaticObjectRef object = TLStaticObject::create(
            ObjectAttributeRef(QMCC::parseText("<?xml version=\"1.0\" ?><root><object name=\"" + name +
                                               "\"><string name=\"OriginalPrototype\" value=\"level_house\"/>"
                                               "</object></root>")),
            false);
        EXPECT_TRUE(object);
        module.getStaticObjectManager()->addObject(object);
        // The local reference ends here, so the caller relies on the static object manager to keep
        // the house and should use it only while the battle lasts.
        return *object;
    }

    LevelEnvironment env;
};
} // namespace

TEST_F(TacticLevelBaseBattleTest, aCampaignBaseInTheHandOverMakesTheBattleFromItsFirstSection)
{
    TacticLevelModule& module = env.make();
    env.shell->interModuleData = campaignHandOver();

    module.activate();

    TLBattleOnBase* battle = module.getBattleOnBase();
    ASSERT_NE(nullptr, battle);
    EXPECT_EQ(battle, TLUIHost::get().getBattleOnBase());
    EXPECT_TRUE(module.isBaseBattle());
    EXPECT_FALSE(battle->isPlannerMode());
    // No campaign runs: base 7 is unknown, and the battle's base player owns it.
    EXPECT_EQ(nullptr, battle->getBase());
    EXPECT_EQ(1, battle->getBaseOwner());
    ASSERT_TRUE(battle->getBuildings());
    EXPECT_TRUE(battle->getBuildings()->getChild("House"));
    EXPECT_EQ(40, module.getBaseAmmoAmount("SampleShell"));
    EXPECT_NE(nullptr, module.getMapBuildings());
    module.deactivate();
    EXPECT_EQ(nullptr, module.getBattleOnBase());
    EXPECT_EQ(nullptr, module.getMapBuildings());
    EXPECT_EQ(nullptr, theTLMapBuildings);
}

// Units fire from their holds only in a battle that a running campaign
// handed over: a planner's battle has holds nobody filled.
TEST_F(TacticLevelBaseBattleTest, onlyABattleHandedOverByARunningCampaignIsACampaignBattle)
{
    struct Case
    {
        const char* what;
        bool handedOver;
        bool campaign;
        bool expected;
    };
    // Each input is switched off once while the other stays on, which shows that neither the
    // running campaign nor the handed-over tree is enough alone.
    const Case cases[] = {
        {"the campaign's battle", true, true, true},
        {"a planner battle", true, false, false},
        {"nothing handed over", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last round's module is destroyed before the next is made, so two never exist
        // together and no round sees the battle of another.
        env.module.reset();
        TacticLevelModule& module = env.make();
        env.shell->campaign = c.campaign;
        if (c.handedOver)
            env.shell->interModuleData = QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml");
        module.activate();
        EXPECT_EQ(c.expected, module.isCampaignBattle());
        module.deactivate();
    }
}

TEST_F(TacticLevelBaseBattleTest, aPlannerBattleIsOfItsBaseSizeAndEditorModeMakesNoBattle)
{
    struct Case
    {
        const char* what;
        bool editor;
        bool expected;
    };
    // Both rounds hand over the same tree, so the editor flag alone decides whether a battle is
    // made.
    for (const Case& c : {Case{"planner", false, true}, Case{"editor", true, false}})
    {
        SCOPED_TRACE(c.what);
        env.module.reset();
        TacticLevelModule& module = env.make();
        env.shell->editor = c.editor;
        env.shell->interModuleData = QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml");

        module.activate();

        // An ASSERT, because the block below uses the battle's pointer without checking it.
        ASSERT_EQ(c.expected, module.getBattleOnBase() != nullptr);
        if (c.expected)
        {
            EXPECT_TRUE(module.getBattleOnBase()->isPlannerMode());
            EXPECT_EQ(2, module.getBattleOnBase()->getBaseLevel());
            EXPECT_EQ(1, module.getBattleOnBase()->getBaseOwner());
        }
        // The map's buildings are in every battle.
        EXPECT_NE(nullptr, module.getMapBuildings());
        module.deactivate();
    }
    env.shell->editor = false;
}

TEST_F(TacticLevelBaseBattleTest, theSampleBaseBattlesTransportCarriesSoldiersForTheLanding)
{
    const ObjectAttributeRef tree(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml"));
    ASSERT_TRUE(tree);
    const ObjectAttributeRef transport(
        tree->findByDottedPath("Formations.Player_0.LandingForce.Units.Transport_1"));
    SLMen men;
    // No module is needed: the men are loaded straight from the transport's node. The total of 280
    // equals 200 of kind 2 plus 80 of kind 0, so the transport carries no other kind.
    ASSERT_TRUE(men.load(transport));
    EXPECT_EQ(200, men.getKindCount(2));
    EXPECT_EQ(80, men.getKindCount(0));
    EXPECT_EQ(280, men.getTotal());
    for (const char* player : {"Player_0", "Player_1"})
        EXPECT_TRUE(tree->findByDottedPath(std::string("Formations.") + player)) << player;
}

TEST_F(TacticLevelBaseBattleTest, aHandOverWithoutBaseOrPlannerMakesNoBattle)
{
    TacticLevelModule& module = env.make();
    // Neither source of a battle is present: the tree has no Base section, and the planner flag is
    // there but false.
    env.shell->interModuleData = handOver("<boolean name=\"IsFromPlanner\" value=\"false\"/>");
    module.activate();
    EXPECT_EQ(nullptr, module.getBattleOnBase());
    EXPECT_FALSE(module.isBaseBattle());
    module.deactivate();
}

TEST_F(TacticLevelBaseBattleTest, theEndOfTheBattleWritesTheBuildingsHealthIntoTheRecords)
{
    TacticLevelModule& module = env.make();
    // The test and the shell share this one tree, so what deactivate() writes can be read from
    // here after the battle is gone.
    const ObjectAttributeRef tree = campaignHandOver();
    env.shell->interModuleData = tree;
    module.activate();
    ASSERT_NE(nullptr, module.getBattleOnBase());
    TLStaticObject& house = placeHouse(module, "House_a");
    ASSERT_NE(nullptr, module.getMapBuildings()->findBuilding("House_a"));
    EXPECT_EQ("House", module.getBuildingKind("House_a"));
    EXPECT_EQ("", module.getBuildingKind("Nowhere"));
    // The house was placed after activate(), so it is bound to the records by hand. Its 75 percent
    // on the next line comes from them, and a failure there means the binding did not reach it.
    module.getMapBuildings()->bindBaseBuildings(module.getBattleOnBase()->getBuildings());
    ASSERT_FLOAT_EQ(75.0f, house.getHealthPercent());
    house.setHealthPercent(50.0f);

    module.deactivate();

    // The map's House_a has its record under House_0, so the two are not paired by equal names.
    // Half health is written as 400, an absolute value that puts full health at 800.
    const AttributeRef health = tree->findByDottedPath("Base.7.Buildings.House.Buildings.House_0.Health");
    ASSERT_TRUE(health);
    EXPECT_EQ("400", health->toString());
}

TEST_F(TacticLevelBaseBattleTest, everyBattleForABaseHasItsFirstFullUpdateAtItsOwn52ndStep)
{
    TacticLevelModule& module = env.make();
    // The second member is the time since the last frame. At exactly one logic step, each
    // onFrameStarted() call advances the battle by one step.
    const Ogre::FrameEvent step{0.0f, TacticLevelModule::LOGIC_STEP_SECONDS};
    // Engineers join the defenders after the first refresh: only a full
    // update counts them.
    const auto engineersShown = [&module]() {
        const std::vector<StringW>& rows = module.getBattleOnBase()->getWindowState().enemyRows;
        return rows.size() > 3 ? utf16ToUtf8(rows[3]) : std::string();
    };
    // The first battle ends after 30 steps, in the middle of a countdown.
    for (int stepsPlayed : {30, 52})
    {
        SCOPED_TRACE(stepsPlayed);
        env.shell->interModuleData = QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml");
        module.activate();
        ASSERT_NE(nullptr, module.getBattleOnBase());
        module.onFrameStarted(step);
        const std::string before = engineersShown();
        // The row ends in its count, and comparing the space as well keeps a number such as 10
        // from passing as 0.
        ASSERT_EQ(" 0", before.substr(before.size() - 2));
        module.getBattleOnBase()->getDefenders()->addMen(3, 0, 7, 0.5f);
        // Step 1 is already played, so counting starts at 2. The first battle stops at step 30;
        // the second stops at 51, the last step at which the row must still be unchanged, and step
        // 52 is played separately below.
        for (int played = 2; played <= std::min(stepsPlayed, 51); ++played)
            module.onFrameStarted(step);
        EXPECT_EQ(before, engineersShown());
        if (stepsPlayed == 52)
        {
            module.onFrameStarted(step);
            const std::string after = engineersShown();
            EXPECT_EQ(" 7", after.substr(after.size() - 2));
        }
        module.deactivate();
    }
}

namespace
{
// The campaign's string table as "[key]".
class BracketedCampaignTexts : public SLLevelHost
{
public:
    // The object registers itself as the one host and its destructor leaves none, so only one
    // should exist at a time, and it must outlive every request for a text.
    BracketedCampaignTexts() { SLLevelHost::install(this); }
    ~BracketedCampaignTexts() override { SLLevelHost::install(nullptr); }
    StringW getString(const std::string& key) const override { return u"[" + utf8ToUtf16(key) + u"]"; }
};
}

// The battle for a campaign base stands before the weather is made, so that
// the report names the base's zone.
TEST_F(TacticLevelBaseBattleTest, theWeatherReportOfACampaignBaseBattleNamesTheBasesZone)
{
    // Declared first so that it is destroyed last, after the managers below.
    const BracketedCampaignTexts texts;
    SLZoneManager zones(ObjectAttributeRef(QMCC::parseText(
                            "<?xml version=\"1.0\" ?><root><object name=\"Zones_\"><object name=\"Zone1\"/>"
                            "<object name=\"Zone2\"/><object name=\"Zone3\"/></object></root>")),
                        ObjectAttributeRef());
    SLBaseManager bases(ObjectAttributeRef(QMCC::parseText(
        "<?xml version=\"1.0\" ?><root><object name=\"Bases\"><object name=\"Atoll\"/></object></root>")));
    // The id given here names the base's section in the tree below; the two must agree for the
    // battle to find this base and, through it, the zone.
    const std::int32_t id = bases.createBase("Atoll");
    ASSERT_NE(nullptr, bases.getBase(id));
    const std::int32_t zone = zones.getZoneIdByName("Zone3");
    ASSERT_GT(zone, 0);
    bases.getBase(id)->setZoneId(zone);

    TacticLevelModule& module = env.make();
    const ObjectAttributeRef tree = handOver("<float name=\"CycloneDist\" value=\"25\"/>"
                                             "<float name=\"CloudsDist\" value=\"15\"/>");
    tree->addChild(QMCC::parseText("<?xml version=\"1.0\" ?><root><object name=\"Base\"><object name=\"" +
                                   std::to_string(id) + "\"><object name=\"Buildings\"/></object></object></root>"));
    env.shell->interModuleData = tree;
    module.activate();
    ASSERT_NE(nullptr, module.getBattleOnBase());
    ASSERT_NE(nullptr, module.getBattleOnBase()->getZone());
    const std::string report = utf16ToUtf8(module.getWeatherInfluence().infoWeather);
    // Position 0 means the report must begin with this line; a line found later, or not at all,
    // fails. The key is "Zone" plus the numeric id, and the brackets show that it went through the
    // campaign's string table.
    EXPECT_EQ(0u, report.find(utf16ToUtf8(module.getTacticalText("IDS_MAP")) + ": [Zone" + std::to_string(zone) + "]\n"))
        << report;
    module.deactivate();
}
