#pragma once

// The "speed-key" part of the lock-step peer: while the host's plan has set
// the game speed, the guest's player presses the apostrophe, the key that
// brings the speed back to 1, through the window system.  The speed of a
// network battle is the host's alone: the guest sees his line, but neither
// machine's speed may change.  After every cycle each machine writes its
// speed, so that two machines' lines must be equal; when the guest's
// screen showed the line goes to standard error.

#include "TLPlayerInterface.h"

#include "TLMessageLines.h"
#include "TLModuleServices.h"
#include "TacticLevelModule.h"
#include "TextConvert.h"

#include "OgreExt/WideText.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

namespace peer_speed_key
{
class SpeedKey
{
public:
    // After the host's speed has reached both machines.
    static constexpr std::int32_t PRESS_AT = 40;
    // The line must show within a few frames of the press.
    static constexpr std::int32_t SHOWN_BY = PRESS_AT + 10;
    static constexpr int SPEED_LINE = 12;
    static constexpr int SCREEN_LINES = 5;

    SpeedKey(TacticLevelModule& level, const Ogre::RenderWindow& window, bool guest)
        : mLevel(level), mHands(window), mGuest(guest)
    {
    }

    void write(std::ostream& output, std::int32_t cycle) const
    {
        output << cycle << " speed: " << mLevel.getGameSpeed() << "\n";
    }

    void play(std::int32_t cycle)
    {
        if (!mGuest)
            return;
        if (cycle == PRESS_AT)
            mHands.tap(SDL_SCANCODE_APOSTROPHE);
        if (cycle > PRESS_AT && cycle <= SHOWN_BY && mShownAt < 0 && lineShown())
        {
            mShownAt = cycle;
            std::cerr << "tactic_level_peer: line " << SPEED_LINE << " shows \"" << utf16ToUtf8(expected())
                      << "\" after cycle " << cycle << std::endl;
        }
    }

    // Empty when the guest saw his line.
    std::string missing(std::int32_t lastCycle) const
    {
        if (mGuest && lastCycle > SHOWN_BY && mShownAt < 0)
            return "the guest's apostrophe showed no line " + std::to_string(SPEED_LINE) + " \"" +
                   utf16ToUtf8(expected()) + "\" on his screen";
        return std::string();
    }

private:
    static StringW expected() { return getTacticLevelText("IDS_GAME_SPEED") + u": 1"; }

    // The record of the line and one of the lines on the screen.
    bool lineShown() const
    {
        bool recorded = false;
        for (const TLMessage& message : mLevel.getMessageLines().getLines())
            recorded = recorded || (message.lineId == SPEED_LINE && message.text == expected());
        if (!recorded)
            return false;
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        for (int line = 0; line < SCREEN_LINES; ++line)
        {
            const std::string name = "TL/Main/Message" + std::to_string(line);
            if (overlays.hasOverlayElement(name) &&
                OgreExt::WideText::fromDisplay(overlays.getOverlayElement(name)->getCaption()).find(expected()) !=
                    StringW::npos)
                return true;
        }
        return false;
    }

    TacticLevelModule& mLevel;
    player_hands::WindowHands mHands;
    const bool mGuest;
    std::int32_t mShownAt = -1;
};
} // namespace peer_speed_key
