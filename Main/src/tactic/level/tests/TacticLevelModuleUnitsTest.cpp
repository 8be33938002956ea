/*
 * Checks what passes between a module and its units: the per-player records with their AI node
 * trees, creation from templates in C++ and from Lua, and the weapons, upgrades and messages units
 * reach through the host interface. Some units are made and owned by the test, others by the unit
 * manager that the module offers after activate(). Trees and player slots refer to units by raw
 * pointer, so a dying unit has to be taken out of all of them. Tests that activate the module let
 * go of their own units and references before they deactivate it.
 */
#include "TacticLevelModule.h"

#include "ObjectAttribute.h"
#include "TLAISupervisor.h"
#include "TLLevelTestSupport.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitController.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"

#include "OgreExt/Exception.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <limits>
#include <memory>

namespace
{
class TacticLevelModuleUnitsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    // Runs after the locals of the test body are gone and before the members are. Units held by a
    // test therefore die while their host is still installed, and the global pointer is cleared
    // before the module it may name is destroyed.
    void TearDown() override { TLUnitHost::install(nullptr); }

    // Makes a unit without going through the unit manager. The caller owns it and so decides the
    // moment of its death, which the tests of the trees depend on.
    std::unique_ptr<TLUnit> unit(TacticLevelModule& module, const std::string& name)
    {
        return std::make_unique<TLUnit>(name, makeObjectAttribute("records_" + name),
                                         module.getSceneManager()->getRootSceneNode());
    }

    LevelEnvironment env;
};
} // namespace

TEST_F(TacticLevelModuleUnitsTest, recordsAreMadeOnFirstRequestAndKeptPerPlayer)
{
    TacticLevelModule& module = env.make();
    TLPlayerAIData& first = module.getPlayerData(3);
    EXPECT_TRUE(first.aiRoots.empty());
    appendNewAINode(first.aiRoots);
    // Address and content both matter: a record made afresh on each request would lose the root
    // just added. Player 4 still finds no roots, so the records are separate.
    EXPECT_EQ(&first, &module.getPlayerData(3));
    EXPECT_EQ(1u, module.getPlayerData(3).aiRoots.size());
    EXPECT_TRUE(module.getPlayerData(4).aiRoots.empty());
}

TEST_F(TacticLevelModuleUnitsTest, aDestroyedUnitLeavesEveryTreeAndItsPlayerSlot)
{
    TacticLevelModule& module = env.make();
    // Installed by hand because the module is not activated in this test. Without a host the dying
    // unit could not reach the module's records.
    TLUnitHost::install(&module);
    auto gone = unit(module, "Gone");
    auto kept = unit(module, "Kept");
    // One unit in two players' trees: both must let it go.
    appendNewAINode(module.getPlayerData(0).aiRoots)->addChild(nullptr)->addChild(gone.get());
    // Player 0's tree has the unit two levels below the root, under a node without a unit. This
    // one has it directly below the root, next to a unit that stays.
    AINode* second = appendNewAINode(module.getPlayerData(5).aiRoots);
    second->addChild(gone.get());
    second->addChild(kept.get());
    module.setPlayerUnit(0, gone.get());
    // The same unit sits in slots 0 and 8, so clearing has to go on after the first match.
    module.setPlayerUnit(8, gone.get());
    module.setPlayerUnit(1, kept.get());

    gone.reset();

    // A root the removal left empty goes, so that the records do not grow
    // with every unit a battle makes; one still holding a unit stays.
    EXPECT_TRUE(module.getPlayerData(0).aiRoots.empty());
    const AINodeList& roots = module.getPlayerData(5).aiRoots;
    // Player 5 keeps its root because Kept still hangs on it, whereas player 0's root went
    // together with the unitless node below it.
    ASSERT_EQ(1u, roots.size());
    for (const AINodeRef& child : roots.front()->getChildren())
        EXPECT_EQ("Kept", child->getName());
    EXPECT_EQ(nullptr, module.getPlayerUnit(0));
    EXPECT_EQ(nullptr, module.getPlayerUnit(8));
    EXPECT_EQ(kept.get(), module.getPlayerUnit(1));
    // The loop above would also pass on an empty list; this makes sure that Kept is really there.
    EXPECT_EQ(1u, module.getPlayerData(5).aiRoots.front()->getChildren().size());
}

TEST_F(TacticLevelModuleUnitsTest, releasingTheRecordsEmptiesEveryTreeAndTheModificationTrees)
{
    TacticLevelModule& module = env.make();
    auto held = unit(module, "Held");
    // The counters are running totals shared by all nodes, so their values are noted here and only
    // the growth is compared later.
    const std::uint32_t made = AINode::mConstructorCalled;
    const std::uint32_t destroyed = AINode::mDestructorCalled;
    appendNewAINode(module.getPlayerData(0).aiRoots)->addChild(held.get());
    appendNewAINode(module.getPlayerData(2).aiRoots)->addChild(nullptr)->addChild(nullptr);
    // Set through static calls, these trees belong to no single module. Releasing the records has
    // to drop them too, or they would carry over into a later battle.
    TLAISupervisor::setSideModifications(0, makeObjectAttribute("Player_0"));
    TLAISupervisor::setSideModifications(1, makeObjectAttribute("Player_1"));

    module.releasePlayerData();

    // Equal growth means that none of the nodes made above survived. The subtraction is unsigned
    // and stays right even if a counter wraps round.
    EXPECT_EQ(AINode::mConstructorCalled - made, AINode::mDestructorCalled - destroyed);
    // The unit lives on without its node, so its pointer back into the tree must have been
    // cleared.
    EXPECT_EQ(nullptr, held->getAINode());
    EXPECT_TRUE(module.getPlayerData(0).aiRoots.empty());
    EXPECT_FALSE(TLAISupervisor::getSideModifications(0));
    EXPECT_FALSE(TLAISupervisor::getSideModifications(1));
}

TEST_F(TacticLevelModuleUnitsTest, createUnitRegistersAPlacedUnitAndSurvivesABrokenTemplate)
{
    TacticLevelModule& module = env.make();
    module.activate();
    TLUnitManager* manager = module.getUnitManager();
    ASSERT_NE(nullptr, manager);
    // A bare template with nothing but its name is enough to make a unit.
    manager->getTemplateStore()->addChild(makeObjectAttribute("buoy"));
    const ObjectAttributeRef broken = makeObjectAttribute("broken_buoy");
    // A numeric part type the model does not know makes the engine throw.
    getChildObject(getChildObject(broken, "Components", true), "Bad", true)
        ->createChild(ATTR_INTEGER, "Type")
        ->fromString("2");
    manager->getTemplateStore()->addChild(broken);

    struct Case
    {
        const char* templateName;
        const char* name;
        bool made;
    };
    for (const Case& c : {Case{"buoy", "Buoy1", true}, Case{"broken_buoy", "Broken1", false}})
    {
        SCOPED_TRACE(c.templateName);
        {
            OgreExt::ScopedSilentMode silent;
            // The broken template makes the engine throw while the unit is being built. That
            // exception has to end inside createUnit, leaving no unit and a line in the log.
            EXPECT_NO_THROW(module.createUnit(c.templateName, c.name, Ogre::Vector3(5, 6, 7), ""));
        }
        // Scoped to the loop body, so the reference is gone before deactivate() runs.
        const TLUnitRef unit = manager->getUnit(c.name);
        ASSERT_EQ(c.made, static_cast<bool>(unit));
        if (!unit)
            continue;
        EXPECT_EQ(Ogre::Vector3(5, 6, 7), unit->getPosition());
        // A unit made the battle's way hangs below the module's unit root and not directly on the
        // scene's root, as the hand-made ones do.
        EXPECT_EQ(module.getUnitRoot(), unit->getSceneNode()->getParent());
    }
    EXPECT_TRUE(env.level.env.log.contains("Unknown component type."));
    module.deactivate();
}

TEST_F(TacticLevelModuleUnitsTest, aUnitsWeaponsReachTheBattleThroughTheModule)
{
    TacticLevelModule& module = env.make();
    module.activate();
    TLUnitManager* manager = module.getUnitManager();
    ASSERT_NE(nullptr, manager);
    const ObjectAttributeRef shell = makeObjectAttribute("weapons_shell");
    getChildObject(shell, "Flags", true)->createChild(ATTR_STRING, "Type")->fromString("bomb");
    manager->getTemplateStore()->addChild(shell);
    auto gun = unit(module, "WeaponsGun");
    // This number ties the gun to the technology added for player 1 further down.
    gun->PlayerID = 1;
    gun->setPosition(Ogre::Vector3(1, 2, 3));

    // The projectile is made the battle's way and falls at once.
    TLUnit* made = gun->getAmmo()->dropUnit("weapons_shell");
    ASSERT_NE(nullptr, made);
    // The manager has to know the projectile under its own name, which shows that it was made
    // through the module and not privately by the gun.
    EXPECT_EQ(made, manager->getUnit(made->Name).get());
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), made->getPosition());
    ASSERT_NE(nullptr, made->getController());
    EXPECT_EQ("Gravity", made->getController()->getName());

    // Upgrades are the owner's technologies.
    module.addTechnology(1, "ArmUP_2");
    gun->Armour = 10.0f;
    gun->applyUpgrades();
    // The owner's technology lifts the armour from 10 to 12.
    EXPECT_FLOAT_EQ(12.0f, gun->Armour);

    // The reload line goes to the battle's messages; a faster game takes
    // more steps of the same length.
    module.setGameSpeed(2.0f);
    // The step length must not change with the speed. Scaling both the steps and their number
    // would speed the game up twice over.
    EXPECT_FLOAT_EQ(TacticLevelModule::LOGIC_STEP_SECONDS, module.getStepTime());
    gun->Flags |= TLUnit::UF_PLAYER_FLOWN;
    gun->TimeReloading = 100.0f;
    // Starts one step above 25. With that step taken off, 25 of 100 are left to wait, and that is
    // the 75% looked for in the message.
    gun->TimeReloadingCurrent = 25.0f + TacticLevelModule::LOGIC_STEP_SECONDS;
    EXPECT_FALSE(gun->canFireNow(module.getMyPlayerNum(), false, true, false));
    bool shown = false;
    // The line is searched for by its id and the end of its text, so other messages and the
    // wording in front do not matter.
    for (const TLMessage& line : module.getMessageLines().getLines())
        shown = shown || (line.lineId == 27 && line.text.find(u": 75%") != StringW::npos);
    EXPECT_TRUE(shown);
    // The test owns this unit, so it goes while the module is still active and installed as host.
    gun.reset();
    module.deactivate();
}

TEST_F(TacticLevelModuleUnitsTest, scriptsCreateUnitsWithTheDefaultsUnderPlayerZerosRecord)
{
    TacticLevelModule& module = env.make();
    module.activate();
    TLUnitManager* manager = module.getUnitManager();
    ASSERT_NE(nullptr, manager);
    manager->getTemplateStore()->addChild(makeObjectAttribute("sample_turret"));
    const ScriptContextRef& lua = env.level.context;

    ASSERT_EQ(0, lua->doString("made = tl_create_unit_default {template = 'sample_turret', pid = 3,"
                               " name = 'Gunner', pos = {x = 1, y = 2, z = 3}}"));
    // The battle owns its units: no reference may outlive deactivation.
    TLUnit* gunner = manager->getUnit("Gunner").get();
    ASSERT_NE(nullptr, gunner);
    // The value returned to the script has to wrap the very unit the manager holds under that
    // name.
    EXPECT_EQ(gunner, TLUnitScriptClass::getPtr(lua->getGlobal("made")));
    EXPECT_EQ(3, gunner->PlayerID);
    EXPECT_EQ("sample_turret", gunner->TemplateName);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), gunner->getPosition());
    // The owner is player 3, but the unit's node goes into the record of player 0, and player 3's
    // record stays empty.
    const AINodeList& roots = module.getPlayerData(0).aiRoots;
    ASSERT_EQ(1u, roots.size());
    ASSERT_EQ(1u, roots.front()->getChildren().size());
    EXPECT_EQ(gunner, roots.front()->getChildren().front()->getUnit());
    EXPECT_TRUE(module.getPlayerData(3).aiRoots.empty());

    // Without a template the default gun is asked for, at the origin.
    struct Case
    {
        const char* what;
        bool templateKnown;
    };
    // The order counts: the first case needs the default template to be absent, and the second
    // adds it for good.
    for (const Case& c : {Case{"no such template", false}, Case{"template known", true}})
    {
        SCOPED_TRACE(c.what);
        if (c.templateKnown)
            manager->getTemplateStore()->addChild(makeObjectAttribute("pushka_01"));
        const std::size_t before = manager->getUnits().size();
        ASSERT_EQ(0, lua->doString("made = tl_create_unit_default {}"));
        // A missing template gives the script nil and a log line, not a Lua error, which is why
        // doString returns 0 in both cases.
        EXPECT_EQ(c.templateKnown, !lua->getGlobal("made").isNil());
        ASSERT_EQ(before + (c.templateKnown ? 1 : 0), manager->getUnits().size());
        if (!c.templateKnown)
        {
            EXPECT_TRUE(env.level.env.log.contains("pushka_01"));
            continue;
        }
        TLUnit* gun = TLUnitScriptClass::getPtr(lua->getGlobal("made"));
        ASSERT_NE(nullptr, gun);
        EXPECT_EQ("pushka_01", gun->TemplateName);
        EXPECT_EQ(0, gun->PlayerID);
        EXPECT_EQ(Ogre::Vector3::ZERO, gun->getPosition());
        // No name was given, so one has to be made up for the unit.
        EXPECT_FALSE(gun->Name.empty());
    }
    module.deactivate();
}

TEST_F(TacticLevelModuleUnitsTest, scriptUnitDefaultsOfTheWrongTypeOrRangeFallBackOrSaturate)
{
    TacticLevelModule& module = env.make();
    module.activate();
    TLUnitManager* manager = module.getUnitManager();
    ASSERT_NE(nullptr, manager);
    // Both templates exist, so each call below can make a unit and the template name shows whether
    // the default was taken.
    for (const char* name : {"sample_turret", "pushka_01"})
        manager->getTemplateStore()->addChild(makeObjectAttribute(name));
    const ScriptContextRef& lua = env.level.context;
    using Limits = std::numeric_limits<std::int32_t>;
    struct Case
    {
        const char* params;
        const char* templateName;
        std::int32_t player;
        Ogre::Vector3 position;
    };
    // Each field falls back by itself. In a position the string '4' counts as 4, while a table or
    // a boolean gives 0. A player number beyond 32 bits stops at the limit, so 1e300 becomes the
    // maximum and -1/0 the minimum; 0/0 becomes 0, and 2.9 is cut to 2. In the last case y = 1 is
    // dropped with the rest: one bad coordinate discards the whole position.
    const Case cases[] = {
        {"{}", "pushka_01", 0, Ogre::Vector3::ZERO},
        {"{template = {'sample_turret'}, name = {}, pid = 'two', pos = 'north', check = {}}", "pushka_01", 0,
         Ogre::Vector3::ZERO},
        {"{template = 'sample_turret', pos = {x = '4', y = {}, z = true}}", "sample_turret", 0, {4, 0, 0}},
        {"{template = 'sample_turret', pid = 1e300}", "sample_turret", Limits::max(), Ogre::Vector3::ZERO},
        {"{template = 'sample_turret', pid = -1/0}", "sample_turret", Limits::min(), Ogre::Vector3::ZERO},
        {"{template = 'sample_turret', pid = 0/0}", "sample_turret", 0, Ogre::Vector3::ZERO},
        {"{template = 'sample_turret', pid = 2.9}", "sample_turret", 2, Ogre::Vector3::ZERO},
        // A position that is no finite number leaves the unit where it is made.
        {"{template = 'sample_turret', pos = {x = 0/0, y = 1, z = 1/0}}", "sample_turret", 0, Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params);
        ASSERT_EQ(0, lua->doString(std::string("made = tl_create_unit_default(") + c.params + ")"));
        TLUnit* made = TLUnitScriptClass::getPtr(lua->getGlobal("made"));
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.templateName, made->TemplateName);
        EXPECT_EQ(c.player, made->PlayerID);
        EXPECT_EQ(c.position, made->getPosition());
    }
    // What is no table at all is refused by name before any unit is made.
    for (const char* params : {"nil", "42", "'sample_turret'"})
    {
        SCOPED_TRACE(params);
        const std::size_t before = module.getUnitManager()->getUnits().size();
        // LUA_ERRRUN and not just any failure: the chunk must have compiled and then been refused
        // while running, which a syntax error in the test's text would not satisfy.
        EXPECT_EQ(LUA_ERRRUN, lua->doString(std::string("made = tl_create_unit_default(") + params + ")"));
        EXPECT_EQ(before, module.getUnitManager()->getUnits().size());
    }
    module.deactivate();
}
