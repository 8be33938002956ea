#pragma once

#include "NetPlayerInfo.h"
#include "TextConvert.h"

#include <cstdint>

class NetDataChunk;

// What a NetClient tells its observers (the tactical level, the meeting rooms,
// the join menu).  Every call comes with the client's lock held, on a network
// thread but for onDataReceived (main thread, inside processMessages): a
// listener only records what happened for the main thread and never waits
// for it.  Once removeListener has returned, the listener is not called.
class NetClientListener
{
public:
    virtual ~NetClientListener() = default;
    virtual void hostListChanged() {}
    virtual void playersChanged() {}
    virtual void playerRemoved(const NetPlayerInfo& /*player*/) {}
    virtual void playerDescriptionChanged(const NetPlayerInfo& /*player*/) {}
    // success: 1 connected, 0 failed (the client's error says why).
    virtual void connectResult(int /*success*/) {}
    virtual void gameDescriptionChanged() {}
    virtual void sessionTerminated() {}
    // The chunk is valid only during the call.
    virtual void onDataReceived(std::uint16_t /*kind*/, const NetDataChunk& /*chunk*/) {}
    virtual void chat(const NetPlayerInfo& /*sender*/, const StringW& /*text*/) {}
};
