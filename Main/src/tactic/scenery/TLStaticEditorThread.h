#pragma once

#include "Thread.h"

#include <cstdint>

class TLStaticObjectManager;

// The editor's worker: once a second it marks the clusters the camera has
// left for more than IDLE_FRAMES updates, whose renderables the main thread
// then empties (TLStaticObjectManager::update); a later visit fills them
// again.  It takes one cluster's lock at a time and no engine call.
class TLStaticEditorThread : public Thread
{
public:
    static constexpr std::uint32_t IDLE_FRAMES = 100;
    static constexpr std::uint32_t PERIOD_MS = 1000;

    explicit TLStaticEditorThread(TLStaticObjectManager& manager);
    ~TLStaticEditorThread() override;

    // One turn of the loop without its pause.
    void runPass();

protected:
    std::int32_t run() override;

private:
    // The loop's turn ends early on a stop request.
    void markIdleClusters(bool stoppable);

    TLStaticObjectManager& mManager;
};
