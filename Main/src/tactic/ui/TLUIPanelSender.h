#pragma once

#include <cstdint>

class NetDataChunk;

// Where the action panel hands its commands: the level's command layer runs
// one at once in single play and on every machine when its cycle closes in
// a network game.  The level installs itself while it takes commands.  Main
// thread only.
class TLUIPanelSender
{
public:
    virtual ~TLUIPanelSender() = default;

    // `payload` holds the command's player byte and fields.  False when the
    // level takes no commands: the caller runs the command itself.
    virtual bool sendPanelCommand(std::uint16_t kind, const NetDataChunk& payload) = 0;

    // Not owned; null removes the sender.
    static void install(TLUIPanelSender* sender) { msSender = sender; }
    static TLUIPanelSender* get() { return msSender; }

private:
    static inline TLUIPanelSender* msSender = nullptr;
};
