#pragma once

// The "gunner" part of the lock-step peer: in the cooperative sample battle
// the guest's player takes "Cruiser1" under his own hands with the
// direct-control click, mans its anti-aircraft guns and fires them with
// Space held through the window system.  On both machines, after the same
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

#include <OgreRenderWindow.h>

#include <SDL.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace peer_gunner
{
const char* const CRUISER = "Cruiser1";

class Gunner
{
public:
    static constexpr std::int32_t TAKE_AT = 20;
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

    TacticLevelModule& mLevel;
    player_hands::WindowHands mHands;
    const bool mGuest;
};
} // namespace peer_gunner
