#pragma once

#include "ObjectAttribute.h"
#include "SLAITaskList.h"

#include <cstdint>
#include <memory>
#include <string>

class AbstractFormation;
class SLPlayer;

// A long-running piece of work of one player's strategist, such as taking a
// zone or gathering forces for it.  The strategist owns its tasks and steps
// them; a task may own subtasks, which it steps itself; a task that a
// formation carries out ends when that formation is stopped.  Saved tasks
// come back through `createTask`, which knows every task class by its type
// name.  Main thread only.
class SLAITask
{
public:
    explicit SLAITask(SLPlayer* player = nullptr);
    virtual ~SLAITask();
    SLAITask(const SLAITask&) = delete;
    SLAITask& operator=(const SLAITask&) = delete;

    // The class's name in saves.
    virtual std::string getTypeName() const = 0;
    // One step; true when the task is finished.
    virtual bool update() = 0;
    // "PlayerID", "Done", "Type" and, with subtasks, "Subtasks" into the
    // object.
    virtual void save(const ObjectAttributeRef& object) const;
    // The player of "PlayerID" (none when no player has it), "Done", and the
    // subtasks of "Subtasks" in place of the present ones.
    virtual void load(const ObjectAttributeRef& object);
    // The formation carrying the task out (the doer of a task with a
    // formation reference); null for none or once it is gone.
    virtual AbstractFormation* getFormation() const;
    // The target zone's id of a task with a zone reference; -1 for none.
    std::int32_t getZoneId() const;

    SLPlayer* getPlayer() const { return mPlayer; }
    bool isDone() const { return mDone; }
    void setDone(bool done) { mDone = done; }
    // The task holding this one as a subtask; null for a strategist's own.
    SLAITask* getParent() const { return mParent; }
    const SLAITaskList& getSubtasks() const { return mSubtasks; }
    // The task owns the subtask from now on and is its parent; null does
    // nothing.
    void addSubtask(std::unique_ptr<SLAITask> subtask);
    // Every subtask steps once; a finished one leaves and is destroyed.
    void updateSubtasks() { mSubtasks.step(); }

    // A task of the class named by the object's "Type", read from the
    // object; null for a null object, no "Type", a name no task class has,
    // or subtasks nested deeper than a save of the game ever holds.
    static std::unique_ptr<SLAITask> createTask(const ObjectAttributeRef& object);

    static constexpr int MAX_NESTING = 16;

private:
    SLPlayer* mPlayer;
    bool mDone = false;
    SLAITask* mParent = nullptr;
    SLAITaskList mSubtasks;
    friend class SLAITaskList;
};
