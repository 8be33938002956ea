/*
 * Asks clusters left unvisited for more than IDLE_FRAMES updates to empty their index lists,
 * holding one cluster's lock at a time.
 */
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
        markIdleClusters(true);
        sleep(PERIOD_MS);
    }
    return 0;
}

void TLStaticEditorThread::runPass()
{
    markIdleClusters(false);
}

void TLStaticEditorThread::markIdleClusters(bool stoppable)
{
    for (TLStaticCluster* cluster : mManager.getClusters())
    {
        if (stoppable && isStopRequested())
            return;
        std::lock_guard<std::mutex> hold(cluster->getLock());
        // The comparison is strict: a cluster last used at frame 50 is first marked at frame 151,
        // not 150.
        if (mManager.getFrameCounter() > cluster->getLastUsedFrame() + IDLE_FRAMES)
            cluster->requestEmptying();
    }
}
