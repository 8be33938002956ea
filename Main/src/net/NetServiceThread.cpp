#include "NetServiceThread.h"

NetServiceThread::NetServiceThread(ENetSocket socket, std::function<bool()> turn)
    : mSocket(socket), mTurn(std::move(turn))
{
}

NetServiceThread::~NetServiceThread()
{
    terminate(0);
}

std::int32_t NetServiceThread::run()
{
    while (!isStopRequested())
    {
        if (mTurn())
            continue;
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(mSocket, &condition, NET_SERVICE_WAIT_MS);
    }
    return 0;
}
