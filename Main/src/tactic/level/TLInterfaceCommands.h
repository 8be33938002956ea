#pragma once

#include "TLUIPanelSender.h"

class TLCommandLayer;

// The commands of the battle screen's interface in the level's command
// table: the action panel's grid actions, stances and attack priorities
// (kinds 5 to 8), the hangar's take-offs (kind 9) and the movement menu's
// speeds and heights (kind 14).  It registers their rows with the layer
// and, while it lives, is the way the panel and the menu give them.  Main
// thread only.
class TLInterfaceCommands : public TLUIPanelSender
{
public:
    explicit TLInterfaceCommands(TLCommandLayer& layer);
    ~TLInterfaceCommands() override;
    TLInterfaceCommands(const TLInterfaceCommands&) = delete;
    TLInterfaceCommands& operator=(const TLInterfaceCommands&) = delete;

    // The layer runs the payload at once or sends it; always true.
    bool sendPanelCommand(std::uint16_t kind, const NetDataChunk& payload) override;

private:
    TLCommandLayer& mLayer;
};
