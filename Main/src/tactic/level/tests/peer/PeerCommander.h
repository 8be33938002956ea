#pragma once

// The "commander" part of the lock-step peer: the commanded battle for the
// island as a cooperative game ("sample_commanded_coop.mis"), in which the
// host's player gives its orders with the mouse alone, through the window
// system's event queue.  He drags a frame over his cruiser and destroyer
// and sends them north by a right click on the sea, clicks his torpedo
// bomber in the view and right-clicks it onto an enemy destroyer, frames
// his rocket and guided-missile aircraft and right-clicks them onto the
// enemy cruiser, frames the two ships again and clicks "Stop" on the action
// panel.  Only the frames his hands need are drawn; with
// $QM_COMMANDED_BATTLE_PICTURES naming a folder, the host keeps what he saw
// of each order there.  After every cycle both
// machines write the commanding player's selection, the ships' routes and
// the aircraft's targets and orders, so that two machines' lines must be
// equal.

#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "AIOrdersQueue.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TacticLevelModule.h"

#include "OgreExt/ButtonGuiElement.h"

#include <OgreCamera.h>
#include <OgreOverlayElement.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>

namespace peer_commander
{
const char* const COMMANDED_MISSION = "sample_commanded_coop.mis";

class Commander
{
public:
    // The cycles after which the host's hands start each order.  Between
    // two of them the commands of the first have run on both machines.
    static constexpr std::int32_t FRAME_SHIPS_AT = 10;
    static constexpr std::int32_t SEND_SHIPS_AT = 25;
    static constexpr std::int32_t PICK_BOMBER_AT = 40;
    static constexpr std::int32_t BOMBER_TARGET_AT = 55;
    static constexpr std::int32_t FRAME_AIRCRAFT_AT = 70;
    static constexpr std::int32_t AIRCRAFT_TARGET_AT = 85;
    static constexpr std::int32_t FRAME_SHIPS_AGAIN_AT = 100;
    static constexpr std::int32_t STOP_FROM = 115;

    Commander(TacticLevelModule& level, Ogre::RenderWindow& window, bool host)
        : mLevel(level), mWindow(window), mHands(window), mWidth(float(window.getWidth())),
          mHeight(float(window.getHeight())), mHost(host)
    {
    }

    // What the host's player does after the cycle just run; false, with the
    // reason on standard error, when an order cannot be given.
    bool play(std::int32_t cycle)
    {
        if (!mHost)
            return true;
        keepPicture(cycle);
        continueDrag(cycle);
        switch (cycle)
        {
        case FRAME_SHIPS_AT:
        case FRAME_SHIPS_AGAIN_AT:
            return frameUnits({"Cruiser1", "Destroyer1"}, cycle);
        case SEND_SHIPS_AT:
            return selectionIs("Cruiser1,Destroyer1", "the frame over the ships") && sendShipsNorth();
        case PICK_BOMBER_AT:
            return pickBomber();
        case BOMBER_TARGET_AT:
            return selectionIs("TorpedoBomber1", "the click on the torpedo bomber") && rightClickOn("EnemyDestroyer1");
        case FRAME_AIRCRAFT_AT:
            return frameAircraft(cycle);
        case AIRCRAFT_TARGET_AT:
            return selectionIs("Guided1,Rockets1", "the frame over the missile aircraft") &&
                   rightClickOn("EnemyCruiser1");
        default:
            break;
        }
        if (cycle >= STOP_FROM && mStopClickedAt < 0)
            clickStopWhenShown(cycle);
        return true;
    }

    // Whether the frames after the cycle must be drawn: the host's while
    // his hands work, so that the view and the panels under the mouse are
    // where he sees them.
    bool draws(std::int32_t cycle) const
    {
        if (!mHost)
            return false;
        for (const std::int32_t start : {FRAME_SHIPS_AT, SEND_SHIPS_AT, PICK_BOMBER_AT, BOMBER_TARGET_AT,
                                         FRAME_AIRCRAFT_AT, AIRCRAFT_TARGET_AT, FRAME_SHIPS_AGAIN_AT})
            if (cycle >= start - 1 && cycle <= start + DRAG_STEPS + 1)
                return true;
        return cycle >= STOP_FROM - 1 && (mStopClickedAt < 0 || cycle <= mStopClickedAt + 2);
    }

    // The commanding player's selection, each ship's route (its length and
    // goal) and each aircraft's target and first order.
    void write(std::ostream& output, std::int32_t cycle) const
    {
        output << cycle << " commander: selected=" << selection();
        for (const char* name : {"Cruiser1", "Destroyer1"})
        {
            const auto* ship = dynamic_cast<const TLShip*>(unit(name));
            output << " " << name << "=route:";
            if (ship == nullptr)
                output << "none";
            else if (ship->CurTargetPoints.empty())
                output << 0;
            else
                output << ship->CurTargetPoints.size() << "@" << ship->getFinalTargetPoint().x << ","
                       << ship->getFinalTargetPoint().z;
        }
        for (const char* name : {"TorpedoBomber1", "Rockets1", "Guided1"})
        {
            const TLUnit* plane = unit(name);
            output << " " << name << "=";
            if (plane == nullptr)
            {
                output << "none";
                continue;
            }
            const TLUnit* target = plane->Target.get();
            const AIOrdersQueue* queue = plane->getOrdersQueue();
            output << "target:" << (target != nullptr ? target->getNameRef() : std::string("-"))
                   << "/queue:" << (queue != nullptr ? queue->getDescription() : std::string());
        }
        output << "\n";
    }

    // Empty when every order of the host's plan was given.
    std::string missing(std::int32_t lastCycle) const
    {
        if (mHost && lastCycle >= STOP_FROM && mStopClickedAt < 0)
            return "the action panel never showed \"Stop\" for the framed ships";
        return std::string();
    }

private:
    // The cycles of a frame dragged with the left button: pressed, half way,
    // at its end, let go.
    static constexpr std::int32_t DRAG_STEPS = 3;
    // The player whose hands these are: the host commands side 0.
    static constexpr int COMMANDING = 0;

    TLUnit* unit(const std::string& name) const { return mLevel.getUnitManager()->getUnit(name, false).get(); }
    std::string selection() const
    {
        std::string names;
        for (const auto& entry : mLevel.getUnitManager()->getSelection(COMMANDING).getMembers())
            names += (names.empty() ? "" : ",") + entry.first;
        return names.empty() ? "-" : names;
    }
    bool selectionIs(const std::string& expected, const std::string& what) const
    {
        if (selection() == expected)
            return true;
        std::cerr << "tactic_level_peer: " << what << " selected " << selection() << ", not " << expected
                  << std::endl;
        return false;
    }
    bool present(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            if (unit(name) == nullptr || unit(name)->isDead())
            {
                std::cerr << "tactic_level_peer: " << name << " is gone before the host's order" << std::endl;
                return false;
            }
        return true;
    }

    // The frame drawn after the order's hands, as the host saw it.
    void keepPicture(std::int32_t cycle) const
    {
        const char* folder = std::getenv("QM_COMMANDED_BATTLE_PICTURES");
        if (folder == nullptr)
            return;
        const std::pair<std::int32_t, const char*> pictures[] = {
            {FRAME_SHIPS_AT + 2, "ships_framed"},        {SEND_SHIPS_AT + 1, "ships_sent"},
            {PICK_BOMBER_AT + 1, "bomber_picked"},       {BOMBER_TARGET_AT + 1, "bomber_target"},
            {FRAME_AIRCRAFT_AT + 2, "aircraft_framed"},  {AIRCRAFT_TARGET_AT + 1, "aircraft_target"}};
        std::string name;
        for (const auto& [at, picture] : pictures)
            name = at == cycle ? picture : name;
        if (mStopClickedAt >= 0 && cycle == mStopClickedAt + 1)
            name = "stop_clicked";
        if (!name.empty())
            mWindow.writeContentsToFile(std::string(folder) + "/peer_commander_" + name + ".png");
    }

    Ogre::Camera& camera() const { return *mLevel.getCamera(); }
    Ogre::Vector2 pixelOf(const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 place = player_hands::screenPlace(camera(), point);
        return Ogre::Vector2(place.x * mWidth, place.y * mHeight);
    }
    static int rounded(float value) { return int(std::lround(value)); }
    void clickAt(const Ogre::Vector2& at, Uint8 button) const { mHands.click(rounded(at.x), rounded(at.y), button); }

    // The camera behind the unit, south of it and above, looking a little
    // over it.
    void lookAt(const TLUnit& target, float back, float up) const
    {
        const Ogre::Vector3 at = target.getPosition();
        look(camera(), at + Ogre::Vector3(0.0f, up, back), at + Ogre::Vector3(0.0f, 0.3f * up + 10.0f, 0.0f));
    }

    // A frame round the units as the player sees them, with room for hulls
    // and masts; it is pressed now and dragged over the next cycles.
    bool frameUnits(std::initializer_list<const char*> names, std::int32_t cycle)
    {
        if (!present(names))
            return false;
        if (cycle == FRAME_SHIPS_AT || cycle == FRAME_SHIPS_AGAIN_AT)
        {
            // South of the ships and high above them, looking down across them.
            const Ogre::Vector3 middle = (unit("Cruiser1")->getPosition() + unit("Destroyer1")->getPosition()) * 0.5f;
            look(camera(), middle + Ogre::Vector3(0.0f, SHIPS_EYE_HEIGHT, SHIPS_EYE_BACK), middle);
        }
        Ogre::Vector2 low(mWidth, mHeight);
        Ogre::Vector2 high(0.0f, 0.0f);
        for (const char* name : names)
        {
            low.makeFloor(pixelOf(unit(name)->getPosition()));
            high.makeCeil(pixelOf(unit(name)->getPosition()));
        }
        mDragFrom = low - Ogre::Vector2(40.0f, 30.0f);
        mDragTo = high + Ogre::Vector2(40.0f, 15.0f);
        mDragStartedAt = cycle;
        mHands.press(rounded(mDragFrom.x), rounded(mDragFrom.y));
        return true;
    }
    void continueDrag(std::int32_t cycle)
    {
        if (mDragStartedAt < 0)
            return;
        const std::int32_t step = cycle - mDragStartedAt;
        const Ogre::Vector2 middle = (mDragFrom + mDragTo) * 0.5f;
        if (step == 1)
            mHands.dragTo(rounded(middle.x), rounded(middle.y));
        else if (step == 2)
            mHands.dragTo(rounded(mDragTo.x), rounded(mDragTo.y));
        else if (step == DRAG_STEPS)
        {
            mHands.release();
            mDragStartedAt = -1;
        }
    }

    // Open sea three hundred metres north of the ships, above them on the
    // screen, where no unit and no panel stands.
    bool sendShipsNorth()
    {
        const Ogre::Vector3 middle = (unit("Cruiser1")->getPosition() + unit("Destroyer1")->getPosition()) * 0.5f;
        clickAt(pixelOf(Ogre::Vector3(middle.x, 0.0f, middle.z - 300.0f)), SDL_BUTTON_RIGHT);
        return true;
    }

    bool pickBomber()
    {
        if (!present({"TorpedoBomber1"}))
            return false;
        TLUnit& bomber = *unit("TorpedoBomber1");
        lookAt(bomber, 250.0f, 50.0f);
        clickAt(pixelOf(bomber.getPosition()), SDL_BUTTON_LEFT);
        return true;
    }

    // The two aircraft from behind, far enough back for both.
    bool frameAircraft(std::int32_t cycle)
    {
        if (!present({"Rockets1", "Guided1"}))
            return false;
        const Ogre::Vector3 rockets = unit("Rockets1")->getPosition();
        const Ogre::Vector3 guided = unit("Guided1")->getPosition();
        const Ogre::Vector3 between = (rockets + guided) * 0.5f;
        const float apart = rockets.distance(guided);
        look(camera(), between + Ogre::Vector3(0.0f, 0.3f * apart + 30.0f, apart + 150.0f), between);
        return frameUnits({"Rockets1", "Guided1"}, cycle);
    }

    // The enemy ship from behind the own lines' side, near enough to be
    // clicked on; its hull a little above the waterline, where the pick
    // meets it.
    bool rightClickOn(const char* name)
    {
        if (!present({name}))
            return false;
        TLUnit& target = *unit(name);
        lookAt(target, 600.0f, 150.0f);
        clickAt(pixelOf(target.getPosition() + Ogre::Vector3(0.0f, 6.0f, 0.0f)), SDL_BUTTON_RIGHT);
        return true;
    }

    // Once the ships' frame has run and the panel offers "Stop" for them,
    // the player clicks it.
    void clickStopWhenShown(std::int32_t cycle)
    {
        OgreExt::ButtonGuiElement* stop = player_hands::actionButton(mLevel, "Stop");
        if (stop == nullptr || selection() != "Cruiser1,Destroyer1")
            return;
        Ogre::OverlayElement& button = *stop->getOverlayElement();
        clickAt(Ogre::Vector2((button._getDerivedLeft() + button._getWidth() / 2.0f) * mWidth,
                              (button._getDerivedTop() + button._getHeight() / 2.0f) * mHeight),
                SDL_BUTTON_LEFT);
        mStopClickedAt = cycle;
        std::cerr << "tactic_level_peer: \"Stop\" clicked after cycle " << cycle << std::endl;
    }

    static constexpr float SHIPS_EYE_HEIGHT = 400.0f;
    static constexpr float SHIPS_EYE_BACK = 900.0f;

    TacticLevelModule& mLevel;
    Ogre::RenderWindow& mWindow;
    player_hands::WindowHands mHands;
    const float mWidth;
    const float mHeight;
    const bool mHost;
    Ogre::Vector2 mDragFrom = Ogre::Vector2::ZERO;
    Ogre::Vector2 mDragTo = Ogre::Vector2::ZERO;
    std::int32_t mDragStartedAt = -1;
    std::int32_t mStopClickedAt = -1;
};
} // namespace peer_commander
