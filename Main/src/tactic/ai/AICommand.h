#pragma once

#include "ObjectAttribute.h"

#include <string>

class AICommandsQueue;
class AIOrder;
class TLUnit;

// One elementary step of a computer-controlled unit (fly straight, roll,
// drop a bomb) or an arrangement of such steps.  A command runs in the
// command queue of an order, which tells it when it is added, started and
// removed, and updates it once per logic step until it finishes.  Kinds
// derive virtually, so that a kind combining two behaviours shares one
// command.  The name of a kind is its key in the commands factory and part
// of saved games.  Main thread only.
class AICommand
{
public:
    // Events a command is given.
    enum Event : int
    {
        EVENT_ADDED = 0,
        EVENT_REMOVED = 1,
        EVENT_STARTED = 2,
    };
    // Answers to events: go on, or (to EVENT_STARTED in a queue) skip the
    // command without a single update.
    enum Answer : int
    {
        ANSWER_CONTINUE = 3,
        ANSWER_SKIP = 4,
    };
    // Results of update.
    enum Progress : int
    {
        RUNNING = 0,
        FINISHED = 1,
    };

    AICommand() = default;
    AICommand(const AICommand&) = delete;
    AICommand& operator=(const AICommand&) = delete;
    virtual ~AICommand() = default;

    virtual int onEvent(int event)
    {
        (void)event;
        return ANSWER_CONTINUE;
    }
    virtual int update() = 0;
    // Lives as long as the program.
    virtual const std::string& getName() const = 0;
    // Into and out of the node the queue or block made for the command.
    virtual bool save(const ObjectAttributeRef& node) const = 0;
    virtual bool load(const ObjectAttributeRef& node) = 0;
    // After the whole battle is loaded: kinds find the units they name.
    virtual bool postLoad() { return true; }

    // Not owned; commands inside blocks carry the owner of their block.
    AICommandsQueue* getOwner() const { return mOwner; }
    virtual void setOwner(AICommandsQueue* owner) { mOwner = owner; }
    // Through the owner; null for a command that is in no queue.
    AIOrder* getOrder() const;
    TLUnit* getUnit() const;

private:
    AICommandsQueue* mOwner = nullptr;
};
