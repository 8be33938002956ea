#pragma once

// The staged battle for tests of its keys: one logic step a frame, so that
// steps can be counted in frames, and the few reaches into the battle that
// the keys' checks share.

#include "StagedScriptFixture.h"
#include "TLPlayerInterface.h"

#include "TLMessageLines.h"
#include "TLUnit.h"
#include "TextConvert.h"

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <vector>

class StagedKeyFixture : public StagedScriptFixture
{
public:
    // Table rows reach the battle as the tests do.
    using StagedScriptFixture::game;
    using StagedScriptFixture::units;
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        game.frameMs = 30;
        ASSERT_TRUE(frames(2));
    }

    int me() const { return game.level->getMyPlayerNum(); }
    void select(const std::string& name) { units().selectUnitFromNet(me(), name); }
    TLUnit& unit(const std::string& name) const
    {
        TLUnit* found = units().getUnit(name).get();
        if (found == nullptr)
            throw std::runtime_error("the battle holds no " + name);
        return *found;
    }
    std::string messageOnLine(int line) const
    {
        for (const TLMessage& message : game.level->getMessageLines().getLines())
            if (message.lineId == line)
                return utf16ToUtf8(message.text);
        return std::string();
    }
    // The keys pressed in order, held over a frame, let go in reverse, and
    // `after` frames more.
    void pressInOrder(const std::vector<SDL_Scancode>& keys, int after)
    {
        const player_hands::WindowHands hands(game.window());
        for (SDL_Scancode key : keys)
            hands.hold({key});
        ASSERT_TRUE(game.frame());
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            hands.letGo({*it});
        ASSERT_TRUE(frames(after));
    }
};
