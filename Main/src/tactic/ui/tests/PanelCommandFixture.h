/*
 * Tests the panel's commands in a network game and its scripted actions. While a
 * CapturingPanelSender lives, commands are stored instead of run; a test can check kinds() first
 * and then call runCycle(), which decodes each payload with the panel's own reader and runs it.
 * The fixture adds a script context and helpers for clicking with keys held.
 */
#pragma once

#include "ActionPanelFixture.h"
#include "NetDataChunk.h"
#include "ScriptContext.h"
#include "TLUIPanelRecords.h"
#include "TLUIPanelSender.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A network game's command layer: keeps what the panel gives, and runs it
// when the test closes the cycle.
class CapturingPanelSender : public TLUIPanelSender
{
public:
    CapturingPanelSender() { install(this); }
    ~CapturingPanelSender() override { install(nullptr); }
    bool sendPanelCommand(std::uint16_t kind, const NetDataChunk& payload) override
    {
        // The payload is copied, because the caller's chunk need not last until the cycle is run.
        sent.push_back({kind, std::make_shared<NetDataChunk>(payload)});
        return true;
    }
    // Every machine runs the cycle's commands in the order given.
    void runCycle()
    {
        // The list is taken out before anything runs, so a command sent by a running command waits
        // for the next cycle and does not disturb this loop.
        const std::vector<Sent> cycle = std::move(sent);
        sent.clear();
        for (const Sent& command : cycle)
        {
            std::string error;
            const std::function<void()> run = TLUIActionPanel::readCommand(command.kind, *command.chunk, error);
            // A command that cannot be read fails the test and leaves the function, so the rest of
            // the cycle is not run.
            ASSERT_TRUE(run) << error;
            run();
        }
    }
    std::vector<std::uint16_t> kinds() const
    {
        std::vector<std::uint16_t> out;
        for (const Sent& command : sent)
            out.push_back(command.kind);
        return out;
    }

    struct Sent
    {
        std::uint16_t kind;
        std::shared_ptr<NetDataChunk> chunk;
    };
    std::vector<Sent> sent;
};

inline TLUIActionRecord actionRecord(std::int32_t player, const std::string& action)
{
    TLUIActionRecord record;
    record.player = player;
    record.action = action;
    return record;
}

class TLUIActionPanelCommandTest : public TLUIActionPanelTest
{
protected:
    TLUIActionPanelCommandTest() { panelHost.script = std::make_unique<ScriptContext>("panel"); }

    // The script's global `hits`, 0 before any script ran.
    double scriptHits() const
    {
        return panelHost.script->getGlobal("hits").getNumber();
    }
    void clickWith(const std::string& element, std::vector<int> keys, int modifiers = 0)
    {
        // The keys count as held for this one click only; clearing them keeps them out of later
        // clicks.
        panelHost.keysDown = std::move(keys);
        panel->onClick(element, modifiers);
        panelHost.keysDown.clear();
    }
    // The grid element that shows `action` after a refresh.
    std::string gridElementOf(const std::string& action)
    {
        refresh();
        for (int slot = 0; slot < TLUIActionPanel::SLOT_COUNT; ++slot)
        {
            OgreExt::ButtonGuiElement* grid = panel->getGUIElement(slot);
            if (grid != nullptr && grid->isVisible() && panel->getButtonAction(grid->getName()) == action)
                return grid->getName();
        }
        // An empty name means that no visible button offers the action.
        return std::string();
    }
};
