#pragma once

#include "ObjectAttribute.h"

#include <cstddef>
#include <memory>
#include <vector>

class AICommand;
class AIOrder;

// The commands of one order, run one after another: the front command is
// started once, updated once per logic step of the order's unit until it
// finishes, then removed and deleted, and the next one follows in the same
// step.  Owns its commands; owned by its order.  Main thread only.
class AICommandsQueue
{
public:
    explicit AICommandsQueue(AIOrder* owner);
    AICommandsQueue(const AICommandsQueue&) = delete;
    AICommandsQueue& operator=(const AICommandsQueue&) = delete;
    // Every command left is told it is removed, then deleted.
    virtual ~AICommandsQueue();

    // Takes ownership; the command learns its owner, then that it is added.
    void addCommand(AICommand* command);
    // The same at the front: a command that plans its own path puts the
    // steps of that path before itself.
    void addCommandFront(AICommand* command);
    // The same straight after anchor, so that what a command leaves behind
    // runs before the rest of the plan.  An anchor inside a block is not
    // held here: then after the command being run, else at the back.
    void addCommandAfter(const AICommand* anchor, AICommand* command);
    // Every command, started or not, is told it is removed and deleted.
    void clear();
    // Runs the front command; those that finish make room for the next in
    // the same call.
    void update();
    std::size_t getSize() const { return mCommands.size(); }
    // Null when empty.
    AICommand* getFront() const { return mFront; }
    AIOrder* getOwner() const { return mOwner; }
    // The front command was started and did not ask to be skipped.
    bool isActivated() const { return mActivated; }

    virtual bool saveAll(const ObjectAttributeRef& node) const;
    // Into a new queue.  False when a command fails to load or a command
    // index is missing (the commands loaded before stay); a kind that is
    // not registered throws the engine exception 7.
    virtual bool loadAll(const ObjectAttributeRef& node);
    virtual bool postLoad();

private:
    void removeFinished(AICommand* command);
    // After every change of the list: the step reaches the front command
    // without the list's own storage.
    void refreshFront();

    AIOrder* mOwner;
    std::vector<std::unique_ptr<AICommand>> mCommands;
    AICommand* mFront = nullptr;
    // The command update() is running, null outside it.
    const AICommand* mRunning = nullptr;
    bool mActivated = false;
};
