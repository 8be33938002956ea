/*
 * Loads requested clusters from their files and, when no request waits and free memory is short,
 * takes geometry back from clusters left unvisited. Requests pass through a locked queue to the
 * thread's loop, which handles clusters one by one. A load or a free changes a cluster's state
 * twice under that cluster's lock, so another holder of the lock does not meet the halfway state.
 */
#include "TLStaticGeometryLoader.h"

#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"

TLStaticGeometryLoader::TLStaticGeometryLoader(TLStaticObjectManager& manager) : mManager(manager) {}

TLStaticGeometryLoader::~TLStaticGeometryLoader()
{
    // run() uses the members below: the thread ends before they go.
    terminate(0);
}

void TLStaticGeometryLoader::requestLoad(TLStaticCluster* cluster)
{
    std::lock_guard<std::mutex> hold(mRequestLock);
    mRequests.push_back(cluster);
}

bool TLStaticGeometryLoader::isQueueEmpty()
{
    std::lock_guard<std::mutex> hold(mRequestLock);
    return mRequests.empty();
}

void TLStaticGeometryLoader::clearRequests()
{
    std::lock_guard<std::mutex> hold(mRequestLock);
    mRequests.clear();
}

std::int32_t TLStaticGeometryLoader::run()
{
    while (!isStopRequested())
    {
        pass(true);
        sleep(PAUSE_MS);
    }
    return 0;
}

void TLStaticGeometryLoader::runPass()
{
    pass(false);
}

void TLStaticGeometryLoader::freeIdleClusters()
{
    freeIdle(false);
}

bool TLStaticGeometryLoader::stopping(bool stoppable) const
{
    return stoppable && isStopRequested();
}

void TLStaticGeometryLoader::pass(bool stoppable)
{
    const bool low = isMemoryLow();
    // Requests win over freeing: a pass that finds the queue filled frees nothing, even with
    // memory low.
    if (!isQueueEmpty())
        loadRequested(stoppable);
    else if (low)
        freeIdle(stoppable);
}

bool TLStaticGeometryLoader::isMemoryLow()
{
    std::uint64_t available = 0;
    // Figures that cannot be read free nothing: geometry stays as long as it can.
    return mManager.readFreeMemory(available) && available < LOW_MEMORY;
}

TLStaticCluster* TLStaticGeometryLoader::takeRequest()
{
    std::lock_guard<std::mutex> hold(mRequestLock);
    if (mRequests.empty())
        return nullptr;
    TLStaticCluster* cluster = mRequests.front();
    mRequests.pop_front();
    return cluster;
}

void TLStaticGeometryLoader::loadRequested(bool stoppable)
{
    while (!stopping(stoppable))
    {
        TLStaticCluster* cluster = takeRequest();
        if (cluster == nullptr)
            return;
        // takeRequest has already released the queue lock here, so requestLoad does not wait for a
        // file to be read.
        std::lock_guard<std::mutex> hold(cluster->getLock());
        // A cluster asked for again, or being freed, is left as it is.
        if (cluster->getState() != TLStaticCluster::STATE_UNLOADED)
            continue;
        cluster->setState(TLStaticCluster::STATE_LOADING);
        cluster->loadGeometry();
        cluster->setState(TLStaticCluster::STATE_LOADED);
    }
}

void TLStaticGeometryLoader::freeIdle(bool stoppable)
{
    for (TLStaticCluster* cluster : mManager.getClusters())
    {
        if (stopping(stoppable))
            return;
        std::lock_guard<std::mutex> hold(cluster->getLock());
        // A cluster last visited at frame 1000 stays through frame 1350 and can be freed from 1351
        // on.
        if (cluster->getState() != TLStaticCluster::STATE_LOADED ||
            mManager.getFrameCounter() <= cluster->getLastUsedFrame() + IDLE_FRAMES)
            continue;
        cluster->setState(TLStaticCluster::STATE_FREEING);
        cluster->freeGeometry();
        cluster->setState(TLStaticCluster::STATE_UNLOADED);
    }
}
