#include "SLAITask.h"

#include "Log.h"
#include "SLForcesAccumulationTask.h"
#include "SLZoneCaptureTask.h"
#include "TreeValues.h"

#include <functional>
#include <map>

// The table of task classes by type name, and the making of saved tasks.

namespace
{
using TaskMaker = std::function<std::unique_ptr<SLAITask>()>;

template <class T>
std::pair<const std::string, TaskMaker> taskClass()
{
    return {T::TYPE_NAME, [] { return std::make_unique<T>(); }};
}

// Filled on first use, so no order of static initialisation matters.
const std::map<std::string, TaskMaker>& taskMakers()
{
    static const std::map<std::string, TaskMaker> makers = {
        taskClass<SLForcesAccumulationTask>(), taskClass<SLZoneCaptureTask>(),
        taskClass<SLZoneCaptureTask_ForRandomZone>(), taskClass<SLZoneCaptureTask_ForWeakZone>()};
    return makers;
}

// How deep the subtasks being read are nested right now.
int gTaskNesting = 0;

struct NestingGuard
{
    NestingGuard() { ++gTaskNesting; }
    ~NestingGuard() { --gTaskNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};
}

std::unique_ptr<SLAITask> SLAITask::createTask(const ObjectAttributeRef& object)
{
    if (!object || !object->getChild("Type"))
        return nullptr;
    const std::string type = readChildValue<StringAttribute>(object, "Type", "", false, "SLAITask::createTask");
    const auto found = taskMakers().find(type);
    if (found == taskMakers().end())
        return nullptr;
    // A corrupt save could nest subtasks until the stack runs out.
    if (gTaskNesting >= MAX_NESTING)
    {
        logWarning("SLAITask::createTask", "a task of type '" + type + "' lies deeper than "
                                               + std::to_string(MAX_NESTING) + " levels of subtasks; it is dropped");
        return nullptr;
    }
    const NestingGuard nesting;
    std::unique_ptr<SLAITask> task = found->second();
    task->load(object);
    return task;
}
