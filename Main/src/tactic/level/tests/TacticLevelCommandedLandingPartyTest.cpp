// The commanded battle's landing party: once the enemy's ships off the
// island are gone (sunk here by the test, as the escorts would sink them),
// the player sends his transport into the landing zone by a right click,
// opens the landing window by the battle screen's "Landing" button, clicks
// its "Send", and lets the battle run at speed 4 until the island's base is
// his.  Pictures go to $QM_COMMANDED_BATTLE_PICTURES.

#include "TLCommandedBattle.h"

#include "DeployBattlePlay.h"

#include "BattlePlacer.h"
#include "QMCC.h"
#include "SLMen.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLBattleOnBase.h"
#include "TLCameraControllerManager.h"
#include "TLMessageLines.h"
#include "TLShip.h"
#include "TLTerrainManager.h"
#include "TextConvert.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t LANDING_PARTY_SEED = 0x4C61D3E9u;
const char* const LANDING_PARTY_BATTLE_FILE = QM_DATA_DIR "/modules/tl/sampleCommandedBattle.xml";
const char* const LANDING_PARTY_BUTTON = "TL/Main/Landing";
const char* const LANDING_PARTY_PANEL = "TL/BattleBase/MainPanel";
// Where the transport waits before its order: this far south of the
// landing zone's middle, on open water.
constexpr float LANDING_PARTY_START_DISTANCE = 1200.0f;
// Logic steps allowed for the voyage into the zone and for the fight ashore.
constexpr int LANDING_PARTY_VOYAGE_STEPS = 8000;
constexpr int LANDING_PARTY_FIGHT_STEPS = 20000;

std::vector<std::string> landingPartyRows(const char* list)
{
    std::vector<std::string> out;
    if (auto* box = dynamic_cast<QM::CListBoxGuiElementNew*>(CommandedBattle::overlayElement(list)))
        for (int i = 0; i < box->getItemCount(); ++i)
            out.push_back(utf16ToUtf8(box->getItem(i)));
    return out;
}

bool landingPartyEnabled(const char* name)
{
    Ogre::OverlayElement* shown = CommandedBattle::overlayElement(name);
    return shown != nullptr && shown->isEnabled();
}

// The colour inside the element near its top left corner, clear of the
// pointer that clicked its middle.
Ogre::ColourValue landingPartyColourIn(const Frame& frame, Ogre::OverlayElement& element)
{
    return frame.atScreen(element._getDerivedLeft() + element._getWidth() * 0.15f,
                          element._getDerivedTop() + element._getHeight() * 0.2f);
}

bool landingPartyColoursApart(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::abs(a.r - b.r) > 0.05f || std::abs(a.g - b.g) > 0.05f || std::abs(a.b - b.b) > 0.05f;
}

// Whether one of the battle screen's message lines shows the text.
bool landingPartyMessageShown(const std::string& text)
{
    for (int line = 0; line < TLMessageLines::LINE_COUNT; ++line)
    {
        Ogre::OverlayElement* shown = CommandedBattle::overlayElement("TL/Main/Message" + std::to_string(line));
        if (shown != nullptr && shown->isVisible()
            && std::string(shown->getCaption().asUTF8()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The planner's battle for the island handed over with the local player
// deploying; he leaves the placer by Space, M and its button, and resumes
// the paused battle by the Pause key.
class TacticLevelCommandedLandingParty : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.game.ready()) << battle.game.installation.log();
        ASSERT_TRUE(battle.started()) << battle.game.installation.log();
        TacticLevelModule& level = *battle.game.level;
        ASSERT_TRUE(battle.leavePlacer());
        ASSERT_TRUE(battle.togglePause());
        ASSERT_FALSE(level.paused());
        level.getCameraControllerManager()->deactivateActive();
        fight = level.getBattleOnBase();
        ASSERT_NE(nullptr, fight) << "the planner's battle is fought for the island's base";
        ASSERT_NE(nullptr, theTLAreaManager);
        zone = theTLAreaManager->getArea("LandingZone");
        ASSERT_NE(nullptr, zone);
    }

    // The "=" key until the battle runs at `speed`; each press doubles it
    // once the key's repeat time has passed.
    bool speedUpTo(float speed)
    {
        for (int press = 0; press < 8 && battle.game.level->getGameSpeed() < speed; ++press)
            if (!battle.hold({SDL_SCANCODE_EQUALS}, 1) || !battle.letGo({SDL_SCANCODE_EQUALS}, 14))
                return false;
        return battle.game.level->getGameSpeed() == speed;
    }
    // Undrawn frames until `done` says so; false when it did not before
    // logic step `last` or the loop ended.
    template <typename Done>
    bool runUntil(std::int32_t last, Done done)
    {
        while (battle.game.level->getOnFrameStartedCount() < last)
        {
            if (!battle.game.stepUndrawn())
                return false;
            if (done())
                return true;
        }
        return false;
    }
    bool stepTo(std::int32_t last)
    {
        while (battle.game.level->getOnFrameStartedCount() < last)
            if (!battle.game.stepUndrawn())
                return false;
        return true;
    }

    CommandedBattle battle{LANDING_PARTY_SEED, ObjectAttributeRef(QMCC::restoreObject(LANDING_PARTY_BATTLE_FILE))};
    TLBattleOnBase* fight = nullptr;
    TLArea* zone = nullptr;
};
}

TEST_F(TacticLevelCommandedLandingParty, theTransportSentIntoTheZoneLandsItsSoldiersFromTheWindowAndTheyTakeTheBase)
{
    TacticLevelModule& level = *battle.game.level;
    ASSERT_EQ(1, level.getBaseOwner());
    // The enemy's ships are gone; the island's guns stand.
    for (const char* name : {"EnemyDestroyer1", "EnemyDestroyer2", "EnemyCruiser1"})
        battle.unit(name).makeMeDead(false, "test", -1, 0);

    // The transport off the zone's southern edge, on open water.
    const Ogre::Vector3 middle = zone->getSceneNode()->_getDerivedPosition() * Ogre::Vector3(1.0f, 0.0f, 1.0f);
    const Ogre::Vector3 start = middle + Ogre::Vector3(0.0f, 0.0f, LANDING_PARTY_START_DISTANCE);
    ASSERT_LT(level.getTerrainManager()->getHeight(start.x, start.z), -5.0f) << "the transport's start is no sea";
    auto* afloat = dynamic_cast<TLShip*>(&battle.unit("Transport1"));
    ASSERT_NE(nullptr, afloat);
    TLShip& transport = *afloat;
    transport.setBasePosition(start);
    transport.setPosition(start);
    ASSERT_FALSE(zone->isInside(transport.getPosition()));

    // The player picks the transport from close behind it, and from higher
    // up right-clicks the sea in the zone's middle beyond it.
    Ogre::Camera& camera = *level.getCamera();
    look(camera, start + Ogre::Vector3(0.0f, 120.0f, 400.0f), start + Ogre::Vector3(0.0f, 46.0f, 0.0f));
    ASSERT_TRUE(battle.frames(1));
    ASSERT_TRUE(battle.click(battle.pixelOf("Transport1")));
    ASSERT_EQ(std::vector<std::string>{"Transport1"}, battle.selected());
    look(camera, start + Ogre::Vector3(0.0f, 400.0f, 800.0f), middle);
    ASSERT_TRUE(battle.frames(1));
    ASSERT_TRUE(battle.click(battle.pixelOf(middle), SDL_BUTTON_RIGHT));
    battle.keep("commanded_landing_transport_sent");
    ASSERT_TRUE(speedUpTo(4.0f)) << "the game speed is " << level.getGameSpeed();
    const std::int32_t ordered = level.getOnFrameStartedCount();
    ASSERT_TRUE(runUntil(ordered + LANDING_PARTY_VOYAGE_STEPS, [&] { return zone->isInside(transport.getPosition()); }))
        << "the transport is at " << transport.getPosition();

    // The battle screen's button opens the window over the zone, which the
    // next full update fills.
    look(camera, middle + Ogre::Vector3(0.0f, 900.0f, 1600.0f), middle);
    ASSERT_TRUE(battle.frames(1));
    const Frame closed(battle.game.window());
    Ogre::OverlayElement* button = CommandedBattle::overlayElement(LANDING_PARTY_BUTTON);
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(button->isVisible()) << "the battle screen offers no landing";
    ASSERT_TRUE(battle.click(battle.middleOf(*button)));
    Ogre::Overlay* window = Ogre::OverlayManager::getSingleton().getByName(TLBattleOnBase::OVERLAY);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(zone->isVisible());
    ASSERT_TRUE(stepTo(level.getOnFrameStartedCount() + 2 * TLBattleOnBase::FULL_UPDATE_RELOAD));
    ASSERT_TRUE(battle.frames(1));
    const Frame open(battle.game.window());
    battle.keep("commanded_landing_window");
    const std::vector<std::string> enemy = landingPartyRows(TLBattleOnBase::ENEMY_LIST);
    const std::vector<std::string> mine = landingPartyRows(TLBattleOnBase::MY_LIST);
    ASSERT_GE(enemy.size(), 7u);
    ASSERT_EQ(4u, mine.size());
    EXPECT_NE(std::string::npos, mine[1].find(" 200")) << "ready to go ashore: " << mine[1];
    EXPECT_TRUE(landingPartyEnabled(TLBattleOnBase::SEND_BUTTON));
    EXPECT_FALSE(landingPartyEnabled(TLBattleOnBase::RETURN_BUTTON));
    // Both lists are written on the window's panel, over the battle that
    // showed there before.
    for (const char* list : {TLBattleOnBase::ENEMY_LIST, TLBattleOnBase::MY_LIST})
    {
        SCOPED_TRACE(list);
        Ogre::OverlayElement& rows = *CommandedBattle::overlayElement(list);
        EXPECT_GT(deploy_play::deployInkIn(open, rows, battle.game.window()), 20) << "no rows drawn";
        EXPECT_TRUE(landingPartyColoursApart(landingPartyColourIn(open, rows), landingPartyColourIn(closed, rows)))
            << landingPartyColourIn(open, rows) << " was there before";
    }
    EXPECT_LE(open.largestColourShare(), 0.6);

    ASSERT_TRUE(battle.click(battle.middleOf(*CommandedBattle::overlayElement(TLBattleOnBase::SEND_BUTTON))));
    ASSERT_TRUE(fight->isAshore() || fight->isSeized());
    const std::int32_t sent = level.getOnFrameStartedCount();
    ASSERT_TRUE(runUntil(sent + LANDING_PARTY_FIGHT_STEPS, [&] { return fight->isSeized(); }))
        << "ashore " << fight->isAshore() << ", party " << fight->getLandingParty().getKindCount(TLBattleOnBase::SOLDIERS)
        << ", defenders " << (fight->getDefenders() != nullptr ? fight->getDefenders()->getTotal() : -1);
    EXPECT_EQ(4.0f, level.getGameSpeed());
    ASSERT_TRUE(battle.frames(1));
    const Frame seized(battle.game.window());
    battle.keep("commanded_landing_base_seized");
    EXPECT_EQ(0, level.getBaseOwner());
    EXPECT_TRUE(landingPartyMessageShown(utf16ToUtf8(level.getTacticalText("IDS_MSG_BASE_SEIZE"))));
    EXPECT_FALSE(landingPartyEnabled(TLBattleOnBase::SEND_BUTTON));
    EXPECT_FALSE(landingPartyEnabled(TLBattleOnBase::RETURN_BUTTON));
    // The base is his own: the window has closed with its zone, and the
    // button that opened it is gone.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(zone->isVisible());
    EXPECT_FALSE(button->isVisible());
    Ogre::OverlayElement& panel = *CommandedBattle::overlayElement(LANDING_PARTY_PANEL);
    EXPECT_TRUE(landingPartyColoursApart(landingPartyColourIn(seized, panel), landingPartyColourIn(open, panel)))
        << "the window is still drawn: " << landingPartyColourIn(seized, panel);
    EXPECT_LE(seized.largestColourShare(), 0.6);
    battle.game.deactivate();
}
