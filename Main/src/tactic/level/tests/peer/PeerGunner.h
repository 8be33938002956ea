#pragma once

// The "gunner" part of the lock-step peer: in the cooperative sample battle
// the guest's player takes "Cruiser1" under his own hands with the
// direct-control click, mans its anti-aircraft guns, turns the turret at the
// nearest enemy dive bomber with the mouse and fires with Space held, both
// through the window system.  On both machines, after the same
// cycles, the gun he sits at is destroyed (he moves to the next), and later
// every gun left: the cruiser is given back.  After every cycle each machine
// writes who mans which ship, the cruiser's active gun and its guns' state,
// so that two machines' lines must be equal.

#include "TLPlayerInterface.h"

#include "TLCannonUnit.h"
#include "TLShipCameraController.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include "OgreExt/InputSystem.h"

#include <OgreRenderWindow.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

namespace peer_gunner
{
const char* const CRUISER = "Cruiser1";

class Gunner
{
public:
    static constexpr std::int32_t TAKE_AT = 20;
    // Once he sits at the gun, the player keeps it on the bomber.
    static constexpr std::int32_t AIM_FROM = 30;
    static constexpr std::int32_t FIRE_FROM = 40;
    static constexpr std::int32_t FIRE_UNTIL = 90;
    static constexpr std::int32_t FIRST_GUN_LOST_AT = 120;
    static constexpr std::int32_t LAST_GUNS_LOST_AT = 200;

    Gunner(TacticLevelModule& level, const Ogre::RenderWindow& window, bool guest)
        : mLevel(level), mHands(window), mGuest(guest)
    {
    }

    // What this machine does after the cycle just run; the guns are lost on
    // both machines at the same point of the lock-step.
    void play(std::int32_t cycle)
    {
        TLUnit* cruiser = unit(CRUISER);
        if (mGuest && cycle == TAKE_AT && cruiser != nullptr)
            mLevel.sendUnitDirectControlClick(mLevel.getMyPlayerNum(), cruiser);
        if (mGuest && cycle >= AIM_FROM && cycle <= FIRE_UNTIL)
            aim(cycle);
        if (mGuest && cycle == FIRE_FROM)
            mHands.hold({SDL_SCANCODE_SPACE});
        if (mGuest && cycle == FIRE_UNTIL)
            mHands.letGo({SDL_SCANCODE_SPACE});
        if (cruiser == nullptr)
            return;
        if (cycle == FIRST_GUN_LOST_AT)
            destroyActiveGun(*cruiser);
        if (cycle == LAST_GUNS_LOST_AT)
            destroyEveryGun(*cruiser);
    }

    // The seats of the ship camera, the cruiser's active gun and each of
    // its gun places with its gun's state.
    void write(std::ostream& output, std::int32_t cycle) const
    {
        output << cycle << " gunner:";
        const TLShipCameraController* ships = TLShipCameraController::registered();
        for (int slot = 0; slot < TLShipCameraController::SLOT_COUNT; ++slot)
        {
            const TLUnit* seated = ships != nullptr ? ships->getUnitOfPlayer(slot) : nullptr;
            output << " " << (seated != nullptr ? seated->getNameRef() : std::string("-"));
        }
        const TLUnit* held = mLevel.getPlayerUnit(PLAYER);
        output << " held " << (held != nullptr ? held->getNameRef() : std::string("-"));
        TLUnit* cruiser = unit(CRUISER);
        TLUnitCockpitManager* cockpits = cruiser != nullptr ? cruiser->getCockpitManager(false) : nullptr;
        if (cockpits == nullptr)
        {
            output << " no cockpits\n";
            return;
        }
        output << " active " << cockpits->getCurrentIndex() << " guns";
        for (std::int32_t index = 0; index < cockpits->getCockpitCount(); ++index)
        {
            const TLUnitCockpit* cockpit = cockpits->getCockpitAt(index);
            const TLUnit* gun = cockpit != nullptr ? cockpit->substitutedUnit : nullptr;
            output << " " << (cockpit != nullptr ? cockpit->id : -1) << ":";
            if (gun == nullptr)
            {
                output << "none";
                continue;
            }
            output << (gun->isDead() ? "dead" : "alive") << "/" << gun->ReloadCounter << "/"
                   << gun->TimeFiringCurrent;
            // Where the turret points is battle state the player's aim changes.
            if (const auto* cannon = dynamic_cast<const TLCannonUnit*>(gun))
            {
                float yaw = 0.0f;
                float elevation = 0.0f;
                cannon->getTurretAngles(yaw, elevation);
                output << "/" << yaw << "/" << elevation;
            }
        }
        output << "\n";
    }

private:
    // The guest's player in the cooperative game.
    static constexpr int PLAYER = 2;

    TLUnit* unit(const char* name) const { return mLevel.getUnitManager()->getUnit(name, false).get(); }
    static void destroyActiveGun(TLUnit& cruiser)
    {
        TLUnitCockpit* cockpit = cruiser.getActiveCockpit();
        if (cockpit != nullptr && cockpit->substitutedUnit != nullptr)
            cockpit->substitutedUnit->makeMeDead(false, "peer", -1, 0);
    }
    static void destroyEveryGun(TLUnit& cruiser)
    {
        TLUnitCockpitManager* cockpits = cruiser.getCockpitManager(false);
        if (cockpits == nullptr)
            return;
        for (std::int32_t index = 0; index < cockpits->getCockpitCount(); ++index)
            if (TLUnitCockpit* cockpit = cockpits->getCockpitAt(index); cockpit != nullptr && cockpit->substitutedUnit)
                cockpit->substitutedUnit->makeMeDead(false, "peer", -1, 0);
    }

    // How far the active gun points beside and below the nearest enemy dive
    // bomber, as the player sees it: the horizontal angle and the
    // elevation's difference, in radians.
    struct Miss
    {
        bool seen = false;
        float yaw = 0.0f;
        float pitch = 0.0f;
    };
    Miss miss() const
    {
        Miss result;
        TLUnit* cruiser = unit(CRUISER);
        const TLUnitCockpit* cockpit = cruiser != nullptr ? cruiser->getActiveCockpit() : nullptr;
        auto* gun = cockpit != nullptr ? dynamic_cast<TLCannonUnit*>(cockpit->substitutedUnit) : nullptr;
        const Ogre::SceneNode* barrel = gun != nullptr ? gun->getWeaponNode() : nullptr;
        if (barrel == nullptr)
            return result;
        const Ogre::Vector3 from = barrel->_getDerivedPosition();
        const TLUnit* bomber = nullptr;
        for (const char* name : {"Divebomber1", "Divebomber2"})
            if (const TLUnit* found = unit(name); found != nullptr && !found->isDead() &&
                (bomber == nullptr || from.distance(found->getPosition()) < from.distance(bomber->getPosition())))
                bomber = found;
        if (bomber == nullptr)
            return result;
        const Ogre::Vector3 pointing = barrel->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
        const Ogre::Vector3 toBomber = (bomber->getPosition() - from).normalisedCopy();
        const float wrapped =
            std::atan2(toBomber.x, toBomber.z) - std::atan2(pointing.x, pointing.z) + Ogre::Math::PI;
        result.seen = true;
        result.yaw = wrapped - Ogre::Math::TWO_PI * std::floor(wrapped / Ogre::Math::TWO_PI) - Ogre::Math::PI;
        result.pitch = std::asin(std::clamp(toBomber.y, -1.0f, 1.0f)) -
                       std::asin(std::clamp(pointing.normalisedCopy().y, -1.0f, 1.0f));
        return result;
    }

    // The mouse as the player moves it: each cycle, the motion that takes
    // out what he would still miss by once the turret has turned as far as
    // his earlier motions asked.  He reckons with what is on its way (the
    // turret turns at its own rate, and the gun follows the turret a few
    // cycles later through the lock-step), so a slow machine does not make
    // him swing past the bomber; and a motion the firing's shake swallowed
    // is made again the next cycle.
    void aim(std::int32_t cycle)
    {
        const Miss now = miss();
        if (!now.seen)
            return;
        std::cerr << "tactic_level_peer: aim after cycle " << cycle << ": " << now.yaw << " " << now.pitch
                  << std::endl;
        const Miss ahead = onItsWay();
        if (!ahead.seen || motionUnread())
            return;
        const float yaw = now.yaw - ahead.yaw;
        const float pitch = now.pitch - ahead.pitch;
        if (std::abs(yaw) > ON_TARGET || std::abs(pitch) > ON_TARGET)
            mHands.moveBy(motion(yaw), motion(pitch));
    }
    // How far the turret's target stands from where the gun points in the
    // battle: the turn still to come.
    Miss onItsWay() const
    {
        Miss result;
        TLUnit* cruiser = unit(CRUISER);
        const TLUnitCockpit* cockpit = cruiser != nullptr ? cruiser->getActiveCockpit() : nullptr;
        const auto* gun = cockpit != nullptr ? dynamic_cast<const TLCannonUnit*>(cockpit->substitutedUnit) : nullptr;
        if (gun == nullptr)
            return result;
        float yaw = 0.0f;
        float elevation = 0.0f;
        gun->getTurretAngles(yaw, elevation);
        // The net command carries a half-turned gun's pitch the other way.
        const bool halfTurned = cockpit->rotateZ == 1 || cockpit->rotateZ == -1;
        const float wrapped = cockpit->yawSet.target - yaw + Ogre::Math::PI;
        result.seen = true;
        result.yaw = wrapped - Ogre::Math::TWO_PI * std::floor(wrapped / Ogre::Math::TWO_PI) - Ogre::Math::PI;
        result.pitch = cockpit->pitchSet.target - (halfTurned ? -elevation : elevation);
        return result;
    }
    // A motion still in the window system's queue, or taken from it but not
    // yet read by the frame, has not reached the turret's target.
    static bool motionUnread()
    {
        const OgreExt::InputSystem* input = OgreExt::InputSystem::getSingletonPtr();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) > 0 ||
               (input != nullptr && (input->getMouseRelativeX() != 0 || input->getMouseRelativeY() != 0));
    }
    static int motion(float missing)
    {
        return static_cast<int>(std::clamp(std::lround(-missing / TURN_PER_UNIT), -MOST_MOTION, MOST_MOTION));
    }

    static constexpr long MOST_MOTION = 300;
    static constexpr float TURN_PER_UNIT = 0.005f;
    // Closer than this the player leaves the mouse alone.
    static constexpr float ON_TARGET = 0.01f;

    TacticLevelModule& mLevel;
    player_hands::WindowHands mHands;
    const bool mGuest;
};
} // namespace peer_gunner
