#include "SLStrategist.h"

#include "AbstractFormation.h"

#include <algorithm>
#include <utility>

void SLStrategist::addTask(std::unique_ptr<SLAITask> task)
{
    if (task)
        mTasks.push_back(std::move(task));
}

bool SLStrategist::onFormationStopped(AbstractFormation& formation)
{
    const auto found = std::find_if(mTasks.begin(), mTasks.end(), [&formation](const std::unique_ptr<SLAITask>& task) {
        return task->getFormation() == &formation;
    });
    if (found == mTasks.end())
        return false;
    // Taken off the list before it is deleted: its destructor may look at
    // the strategist's tasks.
    std::unique_ptr<SLAITask> task = std::move(*found);
    mTasks.erase(found);
    task.reset();
    formation.setTask(FT_NONE);
    formation.setRole(0);
    return true;
}
