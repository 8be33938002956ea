#pragma once

#include "Thread.h"

#include <cstdint>
#include <deque>
#include <mutex>

class TLStaticCluster;
class TLStaticObjectManager;

// The background thread that brings static-object geometry into memory and
// lets it go again.  The main thread's visit asks for the clusters it finds
// unloaded; each pass of the loop loads what was asked, or, when nothing was
// asked and free physical memory is short, frees the clusters nobody has
// visited for a while.  It reads cluster files into memory only: the main
// thread makes the buffers (TLStaticCluster::applyPending).
//
// Locks: a cluster's lock first; the request lock is released before a
// cluster's lock is taken.  Stopping (terminate, the destructor) cuts the
// pause short and waits for the pass in hand to finish its cluster.
class TLStaticGeometryLoader : public Thread
{
public:
    // Below this many free bytes idle clusters are freed.
    static constexpr std::uint64_t LOW_MEMORY = 30000000;
    // Updates since the last visit after which a cluster counts as idle.
    static constexpr std::uint32_t IDLE_FRAMES = 350;
    static constexpr std::uint32_t PAUSE_MS = 1500;

    // Free memory is the manager's figure, asked once per pass.
    explicit TLStaticGeometryLoader(TLStaticObjectManager& manager);
    ~TLStaticGeometryLoader() override;

    // Main thread; a cluster may be asked for many times.
    void requestLoad(TLStaticCluster* cluster);
    bool isQueueEmpty();
    // Forgets every request (the clusters are about to go).
    void clearRequests();
    // One pass of the loop without its pause: the requests, or the freeing.
    void runPass();
    // Every loaded cluster unvisited for more than IDLE_FRAMES updates
    // gives its geometry up.
    void freeIdleClusters();

protected:
    std::int32_t run() override;

private:
    // The loop's passes end early on a stop request, between two clusters;
    // the passes a caller runs itself do not.
    void pass(bool stoppable);
    bool stopping(bool stoppable) const;
    bool isMemoryLow();
    TLStaticCluster* takeRequest();
    void loadRequested(bool stoppable);
    void freeIdle(bool stoppable);

    TLStaticObjectManager& mManager;
    std::mutex mRequestLock;
    std::deque<TLStaticCluster*> mRequests;
};
