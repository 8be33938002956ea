#pragma once

// The "crew" part of the lock-step peer: the cooperative sample battle in
// which, besides the battle's orders, the host's player launches a fighter
// from "Carrier1" and the guest's player mans "Cruiser1"'s anti-aircraft
// gun, every click and key through the window system's event queue.  The
// host clicks the carrier in the view, "Takeoffhangar" on the action panel
// and then the fighter's hangar button; the guest clicks the cruiser, takes
// it with the direct-control key, fires with Space held and gives it back
// with the key.  After every cycle both machines write the two players'
// selections, the carrier deck's parked aircraft and take-off queue, whom
// the guest mans and the cycles his gun fired in, so that two machines'
// lines must be equal; the output ends with the aircraft that left the deck.

#include "TLPlayerInterface.h"
#include "TLSampleFightSupport.h"
#include "TLSceneChecks.h"

#include "TLAirstripUnit.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TacticLevelModule.h"

#include "OgreExt/ButtonGuiElement.h"

#include <OgreCamera.h>
#include <OgreOverlayElement.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace peer_crew
{
class Crew
{
public:
    // The host's hands start after this cycle: the battle's fighters have
    // had their order, the rectangle attack is well ahead.
    static constexpr std::int32_t CARRIER_CLICK_AT = 100;
    // The guest's, while the cruiser's guns are all there: the battle takes
    // them one by one.
    static constexpr std::int32_t CRUISER_CLICK_AT = 30;
    // Once he sits at the gun he waits a little, then holds Space this long.
    static constexpr std::int32_t FIRE_AFTER_MANNED = 10;
    static constexpr std::int32_t FIRE_CYCLES = 60;
    static constexpr std::int32_t GIVE_BACK_AFTER_FIRE = 20;

    Crew(TacticLevelModule& level, Ogre::RenderWindow& window, bool host)
        : mLevel(level), mHands(window), mWidth(float(window.getWidth())), mHeight(float(window.getHeight())),
          mHost(host)
    {
    }

    // What this machine's player does after the cycle just run, and the
    // count of the guest's firing that both machines keep.
    void play(std::int32_t cycle)
    {
        countFiring();
        if (mHost)
            launch(cycle);
        else
            man(cycle);
    }

    // Whether the frames after the cycle must be drawn: while the hands
    // work, so that the view and the panels under the mouse are where the
    // player sees them.
    bool draws(std::int32_t cycle) const
    {
        if (mHost)
            return cycle >= CARRIER_CLICK_AT - 1 && (mFighterClickedAt < 0 || cycle <= mFighterClickedAt + 2);
        return cycle >= CRUISER_CLICK_AT - 1 && (mGivenBackAt < 0 || cycle <= mGivenBackAt + 2);
    }

    void write(std::ostream& output, std::int32_t cycle)
    {
        output << cycle << " crew: selected " << selection(HOST_PLAYER) << " / " << selection(GUEST_PLAYER);
        TLAirstripUnit* deck = carrierDeck();
        output << " deck ";
        if (deck == nullptr)
            output << "none";
        else
        {
            const std::vector<std::string> parked = sample_fight::parkedNamesOn(*deck);
            output << parked.size() << " queue " << deck->TakeOffQueue.size();
            if (mStartParked.empty())
                mStartParked = parked;
            noteLaunches(*deck, parked, cycle);
        }
        output << " launched " << mLaunched.size();
        const TLUnit* held = mLevel.getPlayerUnit(GUEST_PLAYER);
        output << " held " << (held != nullptr ? held->getNameRef() : std::string("-"));
        TLUnit* cruiser = unit(CRUISER);
        if (const TLUnitCockpitManager* cockpits = cruiser != nullptr ? cruiser->getCockpitManager(false) : nullptr)
            output << " cockpit " << cockpits->getCurrentIndex();
        output << " firing " << mFiringCycles << "\n";
    }

    // The aircraft that left the deck, each with the cycle after which it
    // was first seen off it.
    void writeEnd(std::ostream& output) const
    {
        output << "launched:";
        for (const auto& [name, cycle] : mLaunched)
            output << " " << name << "@" << cycle;
        output << "\n";
    }

    // Empty when every step of this machine's plan was taken.
    std::string missing(std::int32_t lastCycle) const
    {
        if (mHost && lastCycle > CARRIER_CLICK_AT + PLAN_CYCLES && mFighterClickedAt < 0)
            return "the host's hands never reached the fighter's hangar button (" + mHostStep + ")";
        if (!mHost && lastCycle > CRUISER_CLICK_AT + PLAN_CYCLES && mGivenBackAt < 0)
            return "the guest's hands never gave the cruiser back (" + mGuestStep + ")";
        return std::string();
    }

private:
    static constexpr int HOST_PLAYER = 0;
    static constexpr int GUEST_PLAYER = 2;
    // Cycles within which each player's plan must be done.
    static constexpr std::int32_t PLAN_CYCLES = 180;
    static constexpr float CARRIER_EYE_HEIGHT = 700.0f;
    static constexpr float CRUISER_EYE_HEIGHT = 500.0f;
    static constexpr const char* CARRIER = "Carrier1";
    static constexpr const char* CRUISER = "Cruiser1";

    TLUnit* unit(const char* name) const { return mLevel.getUnitManager()->getUnit(name, false).get(); }
    TLAirstripUnit* carrierDeck() const { return sample_fight::deckOf(*mLevel.getUnitManager(), CARRIER); }
    // An aircraft parked at the start that is alive and neither parked nor
    // waiting on the deck any more has left it.
    void noteLaunches(const TLAirstripUnit& deck, const std::vector<std::string>& parked, std::int32_t cycle)
    {
        for (const std::string& name : mStartParked)
        {
            const TLUnit* plane = unit(name.c_str());
            if (plane == nullptr || plane->isDead() || mLaunched.count(name) != 0 ||
                std::find(parked.begin(), parked.end(), name) != parked.end() ||
                std::find(deck.TakeOffQueue.begin(), deck.TakeOffQueue.end(), name) != deck.TakeOffQueue.end())
                continue;
            mLaunched[name] = cycle;
        }
    }
    std::string selection(int player) const
    {
        std::string names;
        for (const auto& entry : mLevel.getUnitManager()->getSelection(player).getMembers())
            names += (names.empty() ? "" : ",") + entry.first;
        return names.empty() ? "-" : names;
    }

    // A cycle in which the gun the guest sits at spent time firing.
    void countFiring()
    {
        const TLUnit* cruiser = unit(CRUISER);
        const TLUnitCockpit* cockpit = cruiser != nullptr ? cruiser->getActiveCockpit() : nullptr;
        const TLUnit* gun = cockpit != nullptr ? cockpit->substitutedUnit : nullptr;
        if (gun == nullptr || mLevel.getPlayerUnit(GUEST_PLAYER) != cruiser)
        {
            mLastFiring = 0.0f;
            return;
        }
        if (gun->TimeFiringCurrent > mLastFiring)
            ++mFiringCycles;
        mLastFiring = gun->TimeFiringCurrent;
    }

    Ogre::Camera& camera() const { return *mLevel.getCamera(); }
    // The unit clicked where it shows under the camera looking down on it.
    bool clickUnit(const char* name, float height)
    {
        TLUnit* target = unit(name);
        if (target == nullptr || target->isDead())
            return false;
        lookDownOn(camera(), target->getPosition(), height);
        const Ogre::Vector2 at = player_hands::screenPlace(camera(), target->getPosition());
        mHands.click(int(std::lround(at.x * mWidth)), int(std::lround(at.y * mHeight)));
        return true;
    }
    // The action panel's button, clicked through the window once it shows.
    bool clickAction(const std::string& action)
    {
        OgreExt::ButtonGuiElement* button = player_hands::actionButton(mLevel, action);
        if (button == nullptr)
            return false;
        Ogre::OverlayElement& face = *button->getOverlayElement();
        mHands.click(int(std::lround((face._getDerivedLeft() + face._getWidth() / 2.0f) * mWidth)),
                     int(std::lround((face._getDerivedTop() + face._getHeight() / 2.0f) * mHeight)));
        return true;
    }

    void launch(std::int32_t cycle)
    {
        if (cycle == CARRIER_CLICK_AT)
        {
            TLAirstripUnit* deck = carrierDeck();
            const std::vector<std::string> parked =
                deck != nullptr ? sample_fight::parkedNamesOn(*deck) : std::vector<std::string>();
            if (!parked.empty())
                mFighterTemplate = unit(parked.front().c_str())->TemplateName;
            mHostStep = clickUnit(CARRIER, CARRIER_EYE_HEIGHT) ? "carrier clicked" : "no carrier to click";
            return;
        }
        if (cycle < CARRIER_CLICK_AT || mFighterClickedAt >= 0 || selection(HOST_PLAYER) != CARRIER)
            return;
        if (!mHangarOpened)
        {
            mHangarOpened = clickAction("Takeoffhangar");
            mHostStep = mHangarOpened ? "hangar opened" : "no \"Takeoffhangar\" shown";
        }
        else if (!mFighterTemplate.empty() && clickAction(mFighterTemplate))
        {
            mFighterClickedAt = cycle;
            std::cerr << "tactic_level_peer: " << mFighterTemplate << " clicked after cycle " << cycle << std::endl;
        }
        else
            mHostStep = "no button for \"" + mFighterTemplate + "\"";
    }

    void man(std::int32_t cycle)
    {
        const TLUnit* held = mLevel.getPlayerUnit(GUEST_PLAYER);
        if (cycle == CRUISER_CLICK_AT)
            mGuestStep = clickUnit(CRUISER, CRUISER_EYE_HEIGHT) ? "cruiser clicked" : "no cruiser to click";
        else if (mKeyDown)
        {
            mHands.letGo({SDL_SCANCODE_U});
            mKeyDown = false;
        }
        else if (cycle > CRUISER_CLICK_AT && mMannedAt < 0 && !mTaken && selection(GUEST_PLAYER) == CRUISER)
            pressDirectControl(mTaken, "U pressed on the cruiser");
        else if (mMannedAt < 0 && held != nullptr && held == unit(CRUISER))
        {
            mMannedAt = cycle;
            std::cerr << "tactic_level_peer: the guest mans the cruiser after cycle " << cycle << std::endl;
        }
        if (mMannedAt < 0 || mGivenBackAt >= 0)
            return;
        if (cycle == mMannedAt + FIRE_AFTER_MANNED)
            mHands.hold({SDL_SCANCODE_SPACE});
        else if (cycle == mMannedAt + FIRE_AFTER_MANNED + FIRE_CYCLES)
            mHands.letGo({SDL_SCANCODE_SPACE});
        else if (cycle == mMannedAt + FIRE_AFTER_MANNED + FIRE_CYCLES + GIVE_BACK_AFTER_FIRE)
        {
            bool pressed = false;
            pressDirectControl(pressed, "U pressed to give the cruiser back");
            mGivenBackAt = cycle;
        }
    }
    // The direct-control key down now, up after the next cycle.
    void pressDirectControl(bool& pressed, const char* step)
    {
        mHands.hold({SDL_SCANCODE_U});
        mKeyDown = true;
        pressed = true;
        mGuestStep = step;
    }

    TacticLevelModule& mLevel;
    player_hands::WindowHands mHands;
    const float mWidth;
    const float mHeight;
    const bool mHost;
    std::vector<std::string> mStartParked;
    std::map<std::string, std::int32_t> mLaunched;
    std::string mFighterTemplate;
    bool mHangarOpened = false;
    std::int32_t mFighterClickedAt = -1;
    std::string mHostStep = "not begun";
    bool mTaken = false;
    bool mKeyDown = false;
    std::int32_t mMannedAt = -1;
    std::int32_t mGivenBackAt = -1;
    std::string mGuestStep = "not begun";
    float mLastFiring = 0.0f;
    std::int32_t mFiringCycles = 0;
};
} // namespace peer_crew
