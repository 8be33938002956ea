// The landing window in the staged game: the planner's battle for the
// island handed over, the enemy's ships gone, a transport in the landing
// zone, the window's "Send" clicked through SDL's event queue and the fight
// run until the base is taken.

#include "OgreExt/Math.h"
#include "ConfigValues.h"
#include "QMCC.h"
#include "TreeValues.h"
#include "SLLevelHost.h"
#include "SLMen.h"
#include "SampleBaseBattleStart.h"
#include "StagedGame.h"
#include "StagedScript.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLBattleOnBase.h"
#include "TLSceneChecks.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "ColourDifference.h"
#include "PlayerInput.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The battle screen's button that opens and closes the landing window.
const char* const LANDING_BUTTON = "TL/Main/Landing";

Ogre::OverlayElement* element(const char* name)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    return overlays.hasOverlayElement(name) ? overlays.getOverlayElement(name) : nullptr;
}

std::vector<std::string> rows(const char* list)
{
    std::vector<std::string> out;
    auto* box = dynamic_cast<QM::CListBoxGuiElementNew*>(element(list));
    if (box != nullptr)
        for (int i = 0; i < box->getItemCount(); ++i)
            out.push_back(utf16ToUtf8(box->getItem(i)));
    return out;
}

class TacticLevelLandingTest : public testing::Test
{
protected:
    static constexpr std::uint32_t ACTIVATION_SEED = 77;
    void TearDown() override { SLLevelHost::install(nullptr); }
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        startBattle();
    }
    void startBattle()
    {
        game.application->getInterModuleData() =
            QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml");
        // The handed-over formations take their places from the synchronised
        // stream while the battle is built, and single play carries that
        // stream over from the battle before: the stream and the name counter
        // restart here as a network activation restarts them.
        OgreExt::Math::buildRandTable(ACTIVATION_SEED);
        QMCC::makeUniqueName(static_cast<int>(ACTIVATION_SEED));
        game.activate();
        ASSERT_TRUE(game.frame());
        battle = game.level->getBattleOnBase();
        ASSERT_NE(nullptr, battle);
        script = std::make_unique<StagedScript>();
        SLLevelHost::install(&strategic);
    }

    // The enemy's ships and aircraft sunk or shot down, as the escorts would.
    void clearEnemy()
    {
        TLUnitManager& units = *game.level->getUnitManager();
        std::vector<TLUnit*> enemy;
        for (const auto& [name, unit] : units.getUnits())
            if (unit->getPlayerId() == battle->getBaseOwner() && !unit->isDead() && !unit->IsGround)
                enemy.push_back(unit.get());
        for (TLUnit* unit : enemy)
            unit->makeMeDead(false, "test", -1, 0);
    }
    // A transport of the attacker with 200 soldiers in the landing zone.
    TLUnit& transportInZone()
    {
        script->run("tl_create_unit ('SampleTransport', 'LandingTransport', 2900, 0, 0)");
        EXPECT_TRUE(script->passed()) << script->failures();
        TLUnit* transport = game.level->getUnitManager()->getUnit("LandingTransport").get();
        EXPECT_NE(nullptr, transport);
        transport->PlayerID = battle->getAttacker();
        transport->Men = std::make_unique<SLMen>();
        transport->Men->addMen(TLBattleOnBase::SEAMEN, 2, 80, 0.6f);
        transport->Men->addMen(TLBattleOnBase::SOLDIERS, 2, 200, 0.6f);
        return *transport;
    }
    // `count` steps of the battle, the last of them drawn: the window's rows
    // follow the battle's steps, the pictures read the last frame alone,
    // and a drawn frame of the landing costs the renderer a third of a second.
    bool frames(int count) { return game.run(count, count); }
    // A left click on the middle of the element through SDL's event queue.
    void click(const char* name)
    {
        Ogre::OverlayElement* target = element(name);
        ASSERT_NE(nullptr, target);
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        const PlayerInput hands{int(width), int(height)};
        hands.moveTo(int((target->_getDerivedLeft() + target->_getWidth() / 2.0f) * width),
                     int((target->_getDerivedTop() + target->_getHeight() / 2.0f) * height));
        ASSERT_TRUE(game.frame());
        for (const bool down : {true, false})
        {
            hands.button(down);
            ASSERT_TRUE(game.frame());
        }
    }
    // The window shown, "Send" clicked, the synchronised stream restarted
    // from `seed`: the steps until the base is taken (-1: not in 20,000).
    int stepsToSeizure(std::uint32_t seed)
    {
        clearEnemy();
        transportInZone();
        Ogre::OverlayManager::getSingleton().getByName(TLBattleOnBase::OVERLAY)->show();
        if (!frames(60))
            return -1;
        click(TLBattleOnBase::SEND_BUTTON);
        if (!battle->isAshore())
            return -1;
        OgreExt::Math::buildRandTable(seed);
        for (int step = 1; step <= 20000; ++step)
        {
            if (!game.stepUndrawn())
                return -1;
            if (battle->isSeized())
                return step;
        }
        return -1;
    }
    // The colour at the element's middle, right of the pointer's tip.
    static Ogre::ColourValue centreColour(const Frame& frame, const char* name)
    {
        Ogre::OverlayElement* target = element(name);
        return frame.atScreen(target->_getDerivedLeft() + target->_getWidth() * 0.15f,
                              target->_getDerivedTop() + target->_getHeight() * 0.2f);
    }
    void keep(const std::string& name)
    {
        if (const char* folder = std::getenv("QM_LANDING_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }

    BattleStrategicParams strategic;
    StagedGame game;
    std::unique_ptr<StagedScript> script;
    TLBattleOnBase* battle = nullptr;
};
} // namespace

TEST_F(TacticLevelLandingTest, soldiersSentFromTheWindowTakeTheIslandsBase)
{
    clearEnemy();
    transportInZone();
    Ogre::Overlay* window = Ogre::OverlayManager::getSingleton().getByName(TLBattleOnBase::OVERLAY);
    ASSERT_NE(nullptr, window);
    const TLArea* zone = theTLAreaManager->getArea("LandingZone");
    ASSERT_NE(nullptr, zone);
    // The planner's battle for a base is fought for this landing: the
    // battle screen's button opens the window and shows the zone.
    ASSERT_EQ(1, game.level->getBattleMode());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(zone->isVisible());
    click(LANDING_BUTTON);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(zone->isVisible());
    // A full update counts the forces anew within 52 steps.
    ASSERT_TRUE(frames(60));
    ASSERT_GE(rows(TLBattleOnBase::ENEMY_LIST).size(), 7u);
    const std::vector<std::string> mine = rows(TLBattleOnBase::MY_LIST);
    ASSERT_EQ(4u, mine.size());
    EXPECT_NE(std::string::npos, mine[1].find(" 200")) << mine[1];
    EXPECT_TRUE(element(TLBattleOnBase::SEND_BUTTON)->isEnabled());
    EXPECT_FALSE(element(TLBattleOnBase::RETURN_BUTTON)->isEnabled());
    keep("landing_window");
    const Frame before(game.window());
    EXPECT_LT(before.largestColourShare(), 0.6);
    // The enabled "Send" is drawn apart from the disabled "Return".
    const Ogre::ColourValue sendEnabled = centreColour(before, TLBattleOnBase::SEND_BUTTON);
    const Ogre::ColourValue returnDisabled = centreColour(before, TLBattleOnBase::RETURN_BUTTON);
    EXPECT_GT(colour_difference::summed(sendEnabled, returnDisabled), 0.05f);

    click(TLBattleOnBase::SEND_BUTTON);
    ASSERT_TRUE(frames(60));
    EXPECT_TRUE(battle->isAshore() || battle->isSeized());
    const std::vector<std::string> after = rows(TLBattleOnBase::MY_LIST);
    ASSERT_EQ(4u, after.size());
    EXPECT_EQ(std::string::npos, after[2].find(" 0")) << after[2];
    EXPECT_FALSE(element(TLBattleOnBase::SEND_BUTTON)->isEnabled());
    EXPECT_TRUE(element(TLBattleOnBase::RETURN_BUTTON)->isEnabled());
    keep("landing_ashore");
    // The local side's rows are drawn anew with the soldiers ashore.
    const Frame ashore(game.window());
    Ogre::OverlayElement* myRows = element(TLBattleOnBase::MY_LIST);
    EXPECT_GT(ashore.differingPixels(before, myRows->_getDerivedLeft(), myRows->_getDerivedTop(),
                                     myRows->_getDerivedLeft() + myRows->_getWidth(),
                                     myRows->_getDerivedTop() + myRows->_getHeight()),
              0);

    for (int step = 0; step < 20000 && !battle->isSeized(); ++step)
        ASSERT_TRUE(game.stepUndrawn());
    ASSERT_TRUE(battle->isSeized()) << "ashore " << battle->isAshore() << " party "
                                    << battle->getLandingParty().getKindCount(TLBattleOnBase::SOLDIERS) << " defenders "
                                    << battle->getDefenders()->getTotal();
    ASSERT_TRUE(frames(60));
    EXPECT_FALSE(element(TLBattleOnBase::SEND_BUTTON)->isEnabled());
    EXPECT_FALSE(element(TLBattleOnBase::RETURN_BUTTON)->isEnabled());
    EXPECT_EQ(0, game.level->getBaseOwner());
    EXPECT_EQ("Player_0", getStringValue(findConfigValue(game.level->getBattleInfo(), "BasePlayer"), ""));
    // The campaign learns who is left to station on the base.
    const ObjectAttributeRef common =
        getChildObject(ObjectAttributeRef(game.application->getInterModuleData()), "CommonInfo", false);
    SLMen stationed;
    ASSERT_TRUE(stationed.load(getChildObject(common, "DesantOnBase", false)));
    EXPECT_EQ(battle->getLandingParty().getKindCount(TLBattleOnBase::SOLDIERS),
              stationed.getKindCount(TLBattleOnBase::SOLDIERS));
    EXPECT_GT(stationed.getKindCount(TLBattleOnBase::SOLDIERS), 0);
    // The base is the local side's own now: neither the button nor the key
    // would close the window, so the seizure has closed it with its zone.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(zone->isVisible());
    EXPECT_FALSE(zone->isMinimapVisible());
    EXPECT_FALSE(element(LANDING_BUTTON)->isVisible());
    keep("landing_seized");
    const Frame seized(game.window());
    // The scene shows where the window's panel and its "Send" were drawn.
    const char* const panel = "TL/BattleBase/MainPanel";
    EXPECT_GT(colour_difference::summed(centreColour(seized, panel), centreColour(before, panel)), 0.05f)
        << "the window is no longer drawn";
    const Ogre::ColourValue whereSendWas = centreColour(seized, TLBattleOnBase::SEND_BUTTON);
    EXPECT_GT(colour_difference::summed(whereSendWas, returnDisabled), 0.05f) << "the window is no longer drawn";
    EXPECT_GT(colour_difference::summed(whereSendWas, sendEnabled), 0.05f) << "the window is no longer drawn";
}

TEST_F(TacticLevelLandingTest, twoBattlesFromOneSeedSeizeTheBaseInTheSameStep)
{
    const int first = stepsToSeizure(4242);
    ASSERT_GT(first, 0);
    game.deactivate();
    startBattle();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(first, stepsToSeizure(4242));
}
