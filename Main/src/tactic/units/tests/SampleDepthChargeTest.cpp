// The shipped depth charge rolled off the shipped destroyer's thrower falls
// to the sea under its own controller and splashes where it goes in.

#include "AINode.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "SampleUnitData.h"
#include "TLAISupervisor.h"
#include "TLCannonUnit.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class SampleDepthChargeTest : public WeaponsFixture
{
protected:
    SampleDepthChargeTest() { useSampleUnitData(weapons, archives); }
    ~SampleDepthChargeTest() override
    {
        owners.clear();
        manager.reset();
        setResourceProvider(nullptr);
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleDepthChargeTest, aChargeFromTheSampleDestroyerSplashesOnceWhereItEntersTheWater)
{
    const TLUnitRef destroyer = manager->instantiate(unitRoot, "SampleDestroyer", "Destroyer", true);
    ASSERT_TRUE(destroyer);
    destroyer->setPosition(Ogre::Vector3(200.0f, 0.0f, -350.0f));
    // The thrower on the destroyer's quarterdeck, as a refit mounts it.
    const TLUnitRef mounted = manager->instantiateSubUnit(destroyer, "sample_dc_thrower", "Thrower", true);
    auto* thrower = dynamic_cast<TLCannonUnit*>(mounted.get());
    ASSERT_NE(nullptr, thrower);
    thrower->getSceneNode()->setPosition(Ogre::Vector3(0.0f, 4.0f, -40.0f));
    thrower->loadClassParams();
    ASSERT_TRUE(thrower->mCanThrowDeepBomb);

    // The thrower lets the shipped charge go as its drop does: made by its
    // ammunition at the thrower and thrown along it.  (Mounted by hand, in no
    // slot of a refit, it is no barrel and reads no ballistic record, so its
    // own fire would find no round to load.)
    OgreExt::Math::buildRandTable(5);
    TLUnit* released = thrower->getAmmo()->dropUnit("sample_charge");
    ASSERT_NE(nullptr, released);
    released->setFlags(TLUnit::UF_DROPPED_ROUND);
    thrower->letsCannonThrowThisBomb(released, Ogre::Vector3::ZERO);
    const TLUnitRef charge = manager->getUnit(released->Name);
    ASSERT_TRUE(charge);
    ASSERT_EQ("sample_charge", charge->TemplateName);
    ASSERT_NE(0u, charge->Flags & TLUnit::UF_DEPTH_CHARGE);
    ASSERT_GT(charge->getPosition().y, 0.0f);

    weapons.explosions.clear();
    int entryStep = -1;
    for (int step = 0; step < 400 && entryStep < 0; ++step)
    {
        // The height over the sea is taken before each step, as the unit
        // manager's step takes it.
        charge->updateHeightOverLand();
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        charge->update();
        const bool entered = charge->getPosition().y < -0.3f;
        // Falling through the air draws nothing; going in draws the one
        // sinking speed, the splash nothing more.
        ASSERT_EQ(entered ? 1 : 0, drawsSince(before)) << "step " << step;
        if (entered)
            entryStep = step;
        else
            ASSERT_TRUE(weapons.explosions.empty()) << "step " << step;
    }
    ASSERT_GE(entryStep, 0) << "the charge never reached the sea";
    ASSERT_EQ(1u, weapons.explosions.size());
    const FakeUnitHost::Explosion& splash = weapons.explosions.front();
    EXPECT_EQ("TorpedoFall", splash.templateName);
    const Ogre::Vector3 in = charge->getPosition();
    EXPECT_EQ(Ogre::Vector3(in.x, 0.0f, in.z), splash.where);
    EXPECT_FLOAT_EQ(1.0f, splash.scale);
    // Below the surface it sinks on and bursts, but splashes no more.
    for (int step = 0; step < 60; ++step)
    {
        charge->updateHeightOverLand();
        if (!charge->update())
            break;
    }
    EXPECT_EQ(1, std::count_if(weapons.explosions.begin(), weapons.explosions.end(),
                               [](const FakeUnitHost::Explosion& made) { return made.templateName == "TorpedoFall"; }));
}

// A refit of the shipped destroyer that mounts a thrower in its quarterdeck
// slot: as a barrel the thrower reads its ballistic record, shows its own
// charge on the rail and rolls one off when it fires.
TEST_F(SampleDepthChargeTest, aThrowerARefitMountsOnTheSampleDestroyerFiresItsOwnCharge)
{
    TLAISupervisor::setCurrentMission("");
    const ObjectAttributeRef refits(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
    ASSERT_TRUE(refits);
    const ObjectAttributeRef slot = getAttributeByPath<ObjectAttribute>(
        refits, AttributePath("Ships.SampleDestroyer.Prototype.Slots.DC_Rack"), true);
    writeChildValue<StringAttribute>(slot, "Device", "sample_dc_thrower");
    writeChildValue<StringAttribute>(slot, "Table", "Rifles");
    TLAISupervisor::setSideModifications(0, refits);
    const TLUnitRef destroyer = manager->instantiate(unitRoot, "SampleDestroyer", "Refitted", true);
    ASSERT_TRUE(destroyer);
    destroyer->setPlayerId(0, false);
    AINodeList roots;
    AINode* node = appendNewAINode(roots)->addChild(destroyer.get());
    EXPECT_EQ(destroyer.get(), TLAISupervisor::applyModification("Ships.SampleDestroyer.Prototype", node, true, ""));
    TLAISupervisor::clearSideModifications();
    EXPECT_TRUE(destroyer->canAttackSubmarines());

    auto* thrower = dynamic_cast<TLCannonUnit*>(manager->getUnit("RefittedDC_Rack_sub_unit").get());
    ASSERT_NE(nullptr, thrower);
    EXPECT_EQ("sample_dc_thrower", thrower->TemplateName);
    EXPECT_TRUE(thrower->IsStvol);
    thrower->loadClassParams();
    EXPECT_TRUE(thrower->mCanThrowDeepBomb);
    EXPECT_EQ(std::vector<std::string>{"sample_charge"}, thrower->mAmmos);
    EXPECT_FLOAT_EQ(300.0f, thrower->getFireRange());

    thrower->createDropUnit();
    const TLUnit* shown = thrower->getDropUnit();
    ASSERT_NE(nullptr, shown) << "no charge on the rail";
    EXPECT_EQ("sample_charge", shown->TemplateName);

    const std::size_t before = weapons.createdNames.size();
    thrower->fireBarrels(true, true);
    ASSERT_GT(weapons.createdNames.size(), before) << "the thrower let nothing go";
    const TLUnitRef charge = manager->getUnit(weapons.createdNames.back());
    ASSERT_TRUE(charge);
    EXPECT_EQ("sample_charge", charge->TemplateName);
    EXPECT_NE(0u, charge->Flags & TLUnit::UF_DEPTH_CHARGE);
    TLAISupervisor::resetDefaultModifications();
}
