// The shipped sample units saved and loaded into fresh units of their
// templates, as the battle's save will do with every unit.

#include "AINode.h"
#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLGravityUnitController.h"
#include "TLPlayerUnits.h"
#include "TLUnitComponent.h"
#include "TLUnitControllerManager.h"
#include "TLUnitDigest.h"
#include "TLUnitMovableComponentManager.h"
#include "UnitManagerTestSupport.h"
#include "UnitSaveTestSupport.h"
#include "TreeValues.h"

#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class SampleUnitSaveTest : public UnitManagerFixture
{
protected:
    SampleUnitSaveTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        TLAISupervisor::setCurrentMission("");
        make();
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
    }
    ~SampleUnitSaveTest() override
    {
        manager.reset();
        roots.clear();
        TLAISupervisor::resetDefaultModifications();
    }

    // A ship comes with the guns of its modification, as a battle builds it.
    TLUnitRef build(const std::string& templateName, const std::string& name, bool ship)
    {
        const TLUnitRef unit = manager->instantiate(world.root(), templateName, name, true);
        EXPECT_TRUE(unit) << templateName;
        if (unit && ship)
        {
            AINode* node = appendNewAINode(roots)->addChild(unit.get());
            EXPECT_EQ(unit.get(),
                      TLAISupervisor::applyModification("Ships." + templateName + ".Prototype", node, true, ""));
        }
        return unit;
    }
    // The unit and its sub-units leave the registry, so that fresh ones
    // may take their names.
    void removeTree(TLUnit& unit)
    {
        std::vector<TLUnit*> tree;
        unit.collectSubUnits(tree);
        for (TLUnit* sub : tree)
            manager->remove(sub->getName());
        manager->remove(unit.getName());
    }
    // A saved node as a file holds it: the unit's node stays bound to the
    // unit, which is about to go.
    static ObjectAttributeRef written(TLUnit& unit) { return writtenUnitNode(unit); }
    // As a frame leaves the scene: mounted units read their place from it.
    std::string digestLines(TLUnit& unit) const
    {
        world.root()->_update(true, false);
        std::vector<TLUnit*> tree;
        unit.collectSubUnits(tree);
        tree.push_back(&unit);
        std::ostringstream out;
        for (TLUnit* each : tree)
            writeUnitDigest(out, each->getName(), *each);
        return out.str();
    }
    static void resolveTree(TLUnit& unit)
    {
        for (TLUnit* each : treeOf(unit))
            EXPECT_TRUE(each->resolveUnitLinks()) << each->getName();
    }
    // Every saved node of the unit's tree by unit name, as the battle's save
    // writes each of them: the mounted guns are units of their own.
    static std::map<std::string, ObjectAttributeRef> writtenTree(TLUnit& unit)
    {
        std::map<std::string, ObjectAttributeRef> nodes;
        for (TLUnit* each : treeOf(unit))
            nodes[each->getName()] = written(*each);
        return nodes;
    }
    static std::map<std::string, std::string> texts(const std::map<std::string, ObjectAttributeRef>& nodes)
    {
        std::map<std::string, std::string> out;
        for (const auto& [name, node] : nodes)
            out[name] = QMCC::saveTreeToText(node);
        return out;
    }
    static std::vector<TLUnit*> treeOf(TLUnit& unit)
    {
        std::vector<TLUnit*> tree;
        unit.collectSubUnits(tree);
        tree.push_back(&unit);
        return tree;
    }
    // The guns mounted on the unit itself, by template.
    static std::map<std::string, int> gunsOf(const TLUnit& unit)
    {
        std::map<std::string, int> guns;
        for (const TLUnit* sub : unit.SubUnits)
            if (sub != nullptr && sub->isCannon())
                ++guns[sub->TemplateName];
        return guns;
    }
    static TLUnitComponent* fighterWing(TLUnit& fighter)
    {
        for (auto part = fighter.componentsBegin(); part != fighter.componentsEnd(); ++part)
            if ((*part)->mParent != nullptr && (*part)->mDamageable)
                return *part;
        return nullptr;
    }

    OgreResourceProvider archives;
    TLUnitControllerManager controllers;
    AINodeList roots;
};
}

TEST_F(SampleUnitSaveTest, aSavedUnitLoadedIntoAFreshOneSavesTheSameTreeAndDigest)
{
    struct Case
    {
        const char* templateName;
        bool ship;
        std::function<void(TLUnit&)> prepare;
        std::map<std::string, int> guns;
    };
    const Case cases[] = {
        {"SampleCruiser", true,
         [](TLUnit& u) {
             u.Speed = Ogre::Vector3(6, 0, 0);
             u.EnemiesNames = {"Destroyer2"};
             u.getSceneNode()->setPosition(100, 0, -300);
         },
         {{"sample_turret", 2}, {"sample_dp_turret", 2}, {"sample_aa", 4}}},
        {"SampleFighter", false,
         [](TLUnit& u) {
             u.getSceneNode()->setPosition(0, 800, 0);
             u.MovableComponents->setTargetState("wheels", 1.0f);
         },
         {}},
        {"SampleDestroyer", false,
         [](TLUnit& u) {
             u.Speed = Ogre::Vector3(0, 0, 9);
             u.getSceneNode()->setPosition(-400, 0, 250);
         },
         {}},
        {"Sample_sub", false,
         [](TLUnit& u) {
             u.getSceneNode()->setPosition(300, -20, 300);
             u.setHealth(u.getMaxHealth() * 0.4f);
         },
         {}},
        {"SampleBunker", false, [](TLUnit& u) { u.getSceneNode()->setPosition(50, 12, 900); }, {}},
        {"sample_bomb", false,
         [this](TLUnit& u) {
             u.getSceneNode()->setPosition(0, 500, 0);
             u.Speed = Ogre::Vector3(50, -10, 0);
             u.setController(controllers.getController("Gravity").get());
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        TLUnitRef original = build(c.templateName, "Saved", c.ship);
        ASSERT_TRUE(original);
        EXPECT_EQ(c.guns, gunsOf(*original));
        c.prepare(*original);
        for (int step = 0; step < 3; ++step)
            original->update();
        std::map<std::string, ObjectAttributeRef> first = writtenTree(*original);
        const std::map<std::string, std::string> firstTexts = texts(first);
        const std::string firstDigest = digestLines(*original);
        removeTree(*original);
        original = TLUnitRef();

        const TLUnitRef fresh = build(c.templateName, "Saved", c.ship);
        ASSERT_TRUE(fresh);
        const std::vector<TLUnit*> tree = treeOf(*fresh);
        ASSERT_EQ(first.size(), tree.size());
        for (TLUnit* each : tree)
        {
            const auto node = first.find(each->getName());
            ASSERT_NE(first.end(), node) << each->getName();
            ASSERT_TRUE(each->load(node->second)) << each->getName();
        }
        resolveTree(*fresh);
        // Every gun is still mounted after the load, none twice.
        EXPECT_EQ(c.guns, gunsOf(*fresh));
        EXPECT_EQ(firstTexts, texts(writtenTree(*fresh)));
        EXPECT_EQ(firstDigest, digestLines(*fresh));
        first.clear();
        removeTree(*fresh);
    }
}

TEST_F(SampleUnitSaveTest, aWingShotToPiecesComesBackAsItWasQuietly)
{
    TLUnitRef fighter = build("SampleFighter", "Hit", false);
    ASSERT_TRUE(fighter);
    TLUnitComponent* wing = fighterWing(*fighter);
    ASSERT_NE(nullptr, wing);
    const std::string wingName = wing->mName;
    wing->mHealth = 12.0;
    fighter->setHealth(fighter->getMaxHealth() * 0.5f);
    std::map<std::string, double> partsHealth;
    for (auto part = fighter->componentsBegin(); part != fighter->componentsEnd(); ++part)
        partsHealth[(*part)->mName] = (*part)->mHealth;
    ObjectAttributeRef node = written(*fighter);
    removeTree(*fighter);
    fighter = TLUnitRef();

    const TLUnitRef fresh = build("SampleFighter", "Hit", false);
    ASSERT_TRUE(fresh);
    const std::size_t units = manager->getUnits().size();
    const std::size_t effects = world.scene->getMovableObjects("ParticleSystem").size();
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    ASSERT_TRUE(fresh->load(node));
    const TLUnitComponent* loadedWing = fresh->getComponent(wingName);
    ASSERT_NE(nullptr, loadedWing);
    EXPECT_EQ(12.0, loadedWing->mHealth);
    EXPECT_EQ(fresh->getMaxHealth() * 0.5f, fresh->getHealth());
    // Every other part keeps its own health, not the unit's.
    for (auto part = fresh->componentsBegin(); part != fresh->componentsEnd(); ++part)
        EXPECT_EQ(partsHealth[(*part)->mName], (*part)->mHealth) << (*part)->mName;
    EXPECT_EQ(units, manager->getUnits().size());
    EXPECT_EQ(effects, world.scene->getMovableObjects("ParticleSystem").size());
    EXPECT_EQ(table, OgreExt::Math::GetRandomPos());

    // A part the saved fighter had lost leaves the others matched by name.
    // An aircraft keeps the tactical unit's record under "TLUnit".
    const ObjectAttributeRef record = getChildObject(node, "TLUnit", false);
    ASSERT_TRUE(record);
    const ObjectAttributeRef list = getChildObject(record, "ComponentsHealth", false);
    ASSERT_TRUE(list);
    ASSERT_NE(wingName, getStringValue(getChildObject(list, "0", false)->getChild("Name"), ""));
    const ObjectAttributeRef shorter = makeObjectAttribute("ComponentsHealth");
    for (std::size_t i = 1; i < list->childCount(); ++i)
    {
        const std::string index = std::to_string(i - 1);
        shorter->addChild(list->getChild(std::to_string(i))->share(&index));
    }
    record->removeChild("ComponentsHealth");
    record->addChild(shorter);
    const TLUnitRef other = build("SampleFighter", "Other", false);
    ASSERT_TRUE(other->load(node));
    EXPECT_EQ(12.0, other->getComponent(wingName)->mHealth);

    // Without the parts' health every part takes the unit's.
    record->removeChild("ComponentsHealth");
    ASSERT_TRUE(fresh->load(node));
    EXPECT_EQ(static_cast<double>(fresh->getMaxHealth() * 0.5f), loadedWing->mHealth);
    node = ObjectAttributeRef();
}

// A flying fighter may raise its gear at random in any step, so a run
// depends on the draws it meets.  The two fighters are built from the same
// draws and step through the same draws, whatever earlier draws left the
// table at: they may differ only by what the save kept.
TEST_F(SampleUnitSaveTest, theGearGoesOnTurningFromWhereItWasSaved)
{
    constexpr int STEPS = 120;
    const auto gearRun = [](TLUnit& fighter, std::uint16_t table) {
        OgreExt::Math::SetRandomPos(table);
        std::vector<float> states;
        for (int step = 0; step < STEPS; ++step)
        {
            fighter.update();
            states.push_back(fighter.MovableComponents->getCurrentState("wheels"));
        }
        return states;
    };
    const auto lowering = [this](const std::string& name) {
        const TLUnitRef fighter = build("SampleFighter", name, false);
        fighter->getSceneNode()->setPosition(0, 800, 0);
        fighter->MovableComponents->setCurrentState("wheels", 0.4f);
        fighter->MovableComponents->setTargetState("wheels", 1.0f);
        return fighter;
    };
    // Seeds other tests of the program leave the table at, among them one
    // that raises a gear halfway.
    for (const std::uint32_t seed : {1u, 5u, 42u, 2026u})
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        TLUnitRef saved = lowering("Geared");
        ObjectAttributeRef node = written(*saved);
        removeTree(*saved);
        saved = TLUnitRef();

        const TLUnitRef loaded = build("SampleFighter", "Geared", false);
        ASSERT_NE(0.4f, loaded->MovableComponents->getCurrentState("wheels"));
        ASSERT_TRUE(loaded->load(node));
        EXPECT_EQ(0.4f, loaded->MovableComponents->getCurrentState("wheels"));
        OgreExt::Math::buildRandTable(seed);
        const TLUnitRef unsaved = lowering("Unsaved");
        const std::uint16_t table = OgreExt::Math::GetRandomPos();
        const std::vector<float> expected = gearRun(*unsaved, table);
        // The gear turns on from 0.4 at once.
        EXPECT_GT(expected.front(), 0.4f);
        EXPECT_EQ(expected, gearRun(*loaded, table));
        node = ObjectAttributeRef();
        removeTree(*loaded);
        removeTree(*unsaved);
    }
}

// A section from another version of the game, or edited by hand: each entry
// the level cannot use is left out with its reason in the log, and every
// unit it can make still loads.
TEST_F(SampleUnitSaveTest, aHostileUnitsSectionLoadsEveryUnitTheLevelCanMake)
{
    host.unitParent = world.root();
    host.savedUnitMaker = [this](const std::string& name, const std::string& templateName, std::int32_t player) {
        return TLAISupervisor::createDefaultUnitModification(name, templateName, player, appendNewAINode(roots),
                                                             Ogre::Vector3::ZERO, false, "", "");
    };
    TLUnit* first = host.savedUnitMaker("Destroyer1", "SampleDestroyer", 1);
    TLUnit* second = host.savedUnitMaker("Destroyer2", "SampleDestroyer", 0);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    const ObjectAttributeRef bound = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(bound));
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(bound)));
    removeTree(*first);
    removeTree(*second);

    const ObjectAttributeRef units = objectChild(saved, "Units", false, "test");
    ASSERT_TRUE(units);
    writeChildValue<IntegerAttribute>(objectChild(units, "Destroyer1", false, "test"), "PlayerID", 12);
    const ObjectAttributeRef unknown(units->createChild(ATTR_OBJECT, "Ghost"));
    writeChildValue<StringAttribute>(unknown, "Template", "NoSuchTemplate");
    writeChildValue<IntegerAttribute>(unknown, "PlayerID", 0);
    const ObjectAttributeRef nameless(units->createChild(ATTR_OBJECT, "Nameless"));
    writeChildValue<IntegerAttribute>(nameless, "PlayerID", 0);
    const ObjectAttributeRef order = objectChild(saved, "UpdateOrder", false, "test");
    ASSERT_TRUE(order);
    writeChildValue<StringAttribute>(order, std::to_string(order->childCount()), "Phantom");

    RecordingLogSink log;
    ASSERT_TRUE(manager->load(saved));
    EXPECT_TRUE(manager->resolveAllLinks());
    EXPECT_FALSE(manager->getUnit("Ghost"));
    EXPECT_FALSE(manager->getUnit("Nameless"));
    EXPECT_EQ(1, log.countContaining("'Ghost' of template 'NoSuchTemplate' cannot be made"));
    EXPECT_EQ(1, log.countContaining("'Nameless' of template '' cannot be made"));
    EXPECT_EQ(1, log.countContaining("'Phantom'"));
    // Built for player 12, which the builder files under the last list; the
    // unit's own record then gives it back to its player, and it is listed
    // there alone.
    const TLUnitRef stray = manager->getUnit("Destroyer1");
    ASSERT_TRUE(stray);
    EXPECT_EQ(1, stray->getPlayerId());
    for (std::int32_t player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
    {
        const std::vector<TLUnit*>& listed = manager->getPlayerUnits(player)->getUnits();
        EXPECT_EQ(player == 1 ? 1 : 0, std::count(listed.begin(), listed.end(), stray.get())) << player;
    }
    const TLUnitRef kept = manager->getUnit("Destroyer2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(0, kept->getPlayerId());
    const std::vector<TLUnit*>& own = manager->getPlayerUnits(0)->getUnits();
    EXPECT_NE(own.end(), std::find(own.begin(), own.end(), kept.get()));
}
