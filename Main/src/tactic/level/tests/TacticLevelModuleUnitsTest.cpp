#include "TacticLevelModule.h"

#include "ObjectAttribute.h"
#include "TLAISupervisor.h"
#include "TLLevelTestSupport.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/Exception.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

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
    void TearDown() override { TLUnitHost::install(nullptr); }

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
    EXPECT_EQ(&first, &module.getPlayerData(3));
    EXPECT_EQ(1u, module.getPlayerData(3).aiRoots.size());
    EXPECT_TRUE(module.getPlayerData(4).aiRoots.empty());
}

TEST_F(TacticLevelModuleUnitsTest, aDestroyedUnitLeavesEveryTreeAndItsPlayerSlot)
{
    TacticLevelModule& module = env.make();
    TLUnitHost::install(&module);
    auto gone = unit(module, "Gone");
    auto kept = unit(module, "Kept");
    // One unit in two players' trees: both must let it go.
    appendNewAINode(module.getPlayerData(0).aiRoots)->addChild(nullptr)->addChild(gone.get());
    AINode* second = appendNewAINode(module.getPlayerData(5).aiRoots);
    second->addChild(gone.get());
    second->addChild(kept.get());
    module.setPlayerUnit(0, gone.get());
    module.setPlayerUnit(8, gone.get());
    module.setPlayerUnit(1, kept.get());

    gone.reset();

    for (int player : {0, 5})
    {
        SCOPED_TRACE(player);
        const AINodeList& roots = module.getPlayerData(player).aiRoots;
        ASSERT_EQ(1u, roots.size());   // roots stay, even emptied
        for (const AINodeRef& root : roots)
            for (const AINodeRef& child : root->getChildren())
                EXPECT_EQ("Kept", child->getName());
    }
    EXPECT_EQ(nullptr, module.getPlayerUnit(0));
    EXPECT_EQ(nullptr, module.getPlayerUnit(8));
    EXPECT_EQ(kept.get(), module.getPlayerUnit(1));
    EXPECT_EQ(1u, module.getPlayerData(5).aiRoots.front()->getChildren().size());
}

TEST_F(TacticLevelModuleUnitsTest, releasingTheRecordsEmptiesEveryTreeAndTheModificationTrees)
{
    TacticLevelModule& module = env.make();
    auto held = unit(module, "Held");
    const std::uint32_t made = AINode::mConstructorCalled;
    const std::uint32_t destroyed = AINode::mDestructorCalled;
    appendNewAINode(module.getPlayerData(0).aiRoots)->addChild(held.get());
    appendNewAINode(module.getPlayerData(2).aiRoots)->addChild(nullptr)->addChild(nullptr);
    TLAISupervisor::setSideModifications(0, makeObjectAttribute("Player_0"));
    TLAISupervisor::setSideModifications(1, makeObjectAttribute("Player_1"));

    module.releasePlayerData();

    EXPECT_EQ(AINode::mConstructorCalled - made, AINode::mDestructorCalled - destroyed);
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
            EXPECT_NO_THROW(module.createUnit(c.templateName, c.name, Ogre::Vector3(5, 6, 7), ""));
        }
        const TLUnitRef unit = manager->getUnit(c.name);
        ASSERT_EQ(c.made, static_cast<bool>(unit));
        if (!unit)
            continue;
        EXPECT_EQ(Ogre::Vector3(5, 6, 7), unit->getPosition());
        EXPECT_EQ(module.getUnitRoot(), unit->getSceneNode()->getParent());
    }
    EXPECT_TRUE(env.level.env.log.contains("Unknown component type."));
    module.deactivate();
}
