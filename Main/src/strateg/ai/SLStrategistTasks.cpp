/*
 * Keeps the strategist's tasks in one list that owns them, from addTask until the formation of a
 * task stops, and writes them to and reads them from the "Tasks" child of a section.
 */
#include "SLStrategist.h"

#include "AbstractFormation.h"
#include "TreeValues.h"

#include <utility>

namespace
{
const char* const STRATEGIST_LOAD = "SLStrategist::load";
}

void SLStrategist::addTask(std::unique_ptr<SLAITask> task)
{
    mTasks.add(std::move(task));
}

// Returns false, changing nothing, when the formation has no task of this strategist.
bool SLStrategist::onFormationStopped(AbstractFormation& formation)
{
    SLAITask* found = mTasks.find([&formation](const SLAITask& task) { return task.getFormation() == &formation; });
    if (found == nullptr)
        return false;
    // The zone id is read from the task, so this must come before the task is deleted.
    removeZoneUnderCapture(found->getZoneId());
    // Taken off the list before it is deleted: its destructor may look at
    // the strategist's tasks.
    mTasks.take(found).reset();
    // With no task and role 0 the formation can again pass the idle test of collectIdleTransports.
    formation.setTask(FT_NONE);
    formation.setRole(0);
    return true;
}

void SLStrategist::saveTasks(const ObjectAttributeRef& section) const
{
    mTasks.save(getChildObject(section, "Tasks", true));
}

void SLStrategist::loadTasks(const ObjectAttributeRef& section)
{
    if (const ObjectAttributeRef tasks = objectChild(section, "Tasks", false, STRATEGIST_LOAD))
        mTasks.load(tasks, nullptr, STRATEGIST_LOAD);
}
