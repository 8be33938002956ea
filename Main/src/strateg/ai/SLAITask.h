#pragma once

#include <string>

class AbstractFormation;

// A long-running piece of work of one player's strategist, such as taking a
// zone or gathering forces for it.  The strategist owns its tasks and steps
// them; a task that a formation carries out ends when that formation is
// stopped.  Main thread only.
class SLAITask
{
public:
    SLAITask() = default;
    virtual ~SLAITask() = default;
    SLAITask(const SLAITask&) = delete;
    SLAITask& operator=(const SLAITask&) = delete;

    // The class's name in saves.
    virtual std::string getTypeName() const = 0;
    // One step; true when the task is finished.
    virtual bool update() = 0;
    // The formation carrying the task out; null for none or once it is gone.
    virtual AbstractFormation* getFormation() const { return nullptr; }
};
