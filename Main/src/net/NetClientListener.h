#pragma once

#include "NetPlayerInfo.h"
#include "TextConvert.h"

#include <cstdint>

class NetDataChunk;

// What a NetClient tells its observers (the tactical level, the meeting rooms,
// the join menu).  Every call but the connection time-out's connectResult and
// onDataReceived comes on a network thread with the client's lock held: a
// listener only records what happened for the main thread and never waits
// for it.  onDataReceived comes on the main thread inside processMessages.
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
