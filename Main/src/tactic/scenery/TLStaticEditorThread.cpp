#include "TLStaticEditorThread.h"

#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"

#include <mutex>

TLStaticEditorThread::TLStaticEditorThread(TLStaticObjectManager& manager) : mManager(manager) {}

TLStaticEditorThread::~TLStaticEditorThread()
{
    terminate(0);
}

std::int32_t TLStaticEditorThread::run()
{
    while (!isStopRequested())
    {
        runPass();
        sleep(PERIOD_MS);
    }
    return 0;
}

void TLStaticEditorThread::runPass()
{
    for (TLStaticCluster* cluster : mManager.getClusters())
    {
        if (isStopRequested())
            return;
        std::lock_guard<std::mutex> hold(cluster->getLock());
        if (mManager.getFrameCounter() > cluster->getLastUsedFrame() + IDLE_FRAMES)
            cluster->requestEmptying();
    }
}
