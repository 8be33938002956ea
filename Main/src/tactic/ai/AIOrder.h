#pragma once

#include "AICommandsQueue.h"
#include "ObjectAttribute.h"

#include <string>

class AICommand;
class AIOrdersQueue;
class TLUnit;

// A behaviour of one computer-controlled unit (fly with the group, dive-bomb
// a ship).  It waits in its unit's order queue, which tells it when it is
// added, started, removed, taken over by the player or checked, and updates
// it once per logic step while it is the front order.  It drives its own
// command queue, which it owns.  The name of a kind is its key in the orders
// factory and part of saved games.  Main thread only.
class AIOrder
{
public:
    enum Event : int
    {
        EVENT_ADDED = 0,
        EVENT_REMOVED = 1,
        EVENT_STARTED = 2,
        EVENT_PLAYER_CONTROL = 3,
        EVENT_CHECK = 4,
    };
    // Answers: go on, or (to EVENT_CHECK) drop the order.
    enum Answer : int
    {
        ANSWER_GO_ON = 2,
        ANSWER_DROP = 3,
    };

    AIOrder();
    AIOrder(const AIOrder&) = delete;
    AIOrder& operator=(const AIOrder&) = delete;
    // Every command left is told it is removed, then deleted.
    virtual ~AIOrder();

    // The kind's order functions into the registry; false at the first one
    // refused.  The factory calls it when it registers the kind.
    virtual bool registerStates() { return true; }
    virtual int onEvent(int event)
    {
        (void)event;
        return ANSWER_GO_ON;
    }
    // Non-zero while the order runs.  By default the commands run once and
    // the order is finished with its last command.
    virtual int update();
    // Lives as long as the program.
    virtual const std::string& getName() const = 0;
    // "CommandsQueue" and "IsExclusive" into the node the queue made.
    virtual bool save(const ObjectAttributeRef& node) const;
    virtual bool load(const ObjectAttributeRef& node);
    virtual bool postLoad();

    // Into the command queue; returns the order for chains.
    AIOrder* addCommand(AICommand* command);
    AICommandsQueue& getCommands() { return mCommands; }
    const AICommandsQueue& getCommands() const { return mCommands; }
    // Not owned; null until the order is queued or loaded.
    AIOrdersQueue* getQueue() const { return mQueue; }
    void setQueue(AIOrdersQueue* queue) { mQueue = queue; }
    bool isExclusive() const { return mExclusive; }
    void setExclusive(bool exclusive) { mExclusive = exclusive; }
    // Through the queue; null for an order in no queue.
    TLUnit* getUnit() const;

private:
    AICommandsQueue mCommands;
    AIOrdersQueue* mQueue = nullptr;
    bool mExclusive = false;
};

// The base of kinds with saved members of their own: the order's part goes
// into the child "AIOrderEx" and the kind's members follow in the node.
class AIOrderEx : public AIOrder
{
public:
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
};
