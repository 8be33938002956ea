/*
 * Lets scripts count, add and remove the random tasks and keep named parameters on them.
 * Registering, adding and removing go straight to the manager's own methods, while the parameter
 * functions find the task by name and work on its three maps, one for strings, one for integers
 * and one for floats. The maps are separate, so one parameter name can hold a value in each of
 * them, and a value stored as an integer is not seen by the float or string getter.
 */
#include "SLRandomTaskManager.h"

#include <algorithm>

// The "sl_rt_" functions.  A task name no task has answers false, 0, 0.0, ""
// or -1 and changes nothing; reading a parameter a task lacks gives it the
// parameter with the neutral value, which is saved from then on.

std::string SLRandomTaskManager::registryTaskImpl(std::string func, std::string initFunc, std::string extra)
{
    return registryTask(func, initFunc, extra);
}

std::int32_t SLRandomTaskManager::getTaskCountImpl()
{
    return static_cast<std::int32_t>(mTasks.size());
}

bool SLRandomTaskManager::addTaskDescImpl(std::string task, std::int32_t days, std::string key, std::string par1,
                                          std::string par2, std::string par3)
{
    return addTaskDesc(task, days, key, par1, par2, par3);
}

bool SLRandomTaskManager::removeTaskImpl(std::string task)
{
    return removeTask(task);
}

bool SLRandomTaskManager::haveTasksWithFunctionImpl(std::string func)
{
    return countTasksWithFunctionImpl(std::move(func)) > 0;
}

std::int32_t SLRandomTaskManager::countTasksWithFunctionImpl(std::string func)
{
    // A linear walk over the tasks that compares names exactly. The entries are dereferenced
    // unchecked, so mTasks must hold no null pointer.
    return static_cast<std::int32_t>(std::count_if(mTasks.begin(), mTasks.end(), [&func](const auto& entry) {
        return entry.second->TaskFunc == func;
    }));
}

void SLRandomTaskManager::addParamStringImpl(std::string task, std::string name, std::string value)
{
    if (SLRandomTask* found = findTask(task))
        found->TaskParamsString[name] = std::move(value);
}

void SLRandomTaskManager::addParamIntImpl(std::string task, std::string name, std::int32_t value)
{
    if (SLRandomTask* found = findTask(task))
        found->TaskParamsInt[name] = value;
}

void SLRandomTaskManager::addParamFloatImpl(std::string task, std::string name, double value)
{
    // Scripts pass doubles but the task keeps floats: 0.1 comes back from getParamFloatImpl as
    // about 0.1000000015.
    if (SLRandomTask* found = findTask(task))
        found->TaskParamsFloat[name] = static_cast<float>(value);
}

double SLRandomTaskManager::getParamFloatImpl(std::string task, std::string name)
{
    SLRandomTask* found = findTask(task);
    return found != nullptr ? found->TaskParamsFloat[name] : 0.0;
}

std::string SLRandomTaskManager::getParamStringImpl(std::string task, std::string name)
{
    SLRandomTask* found = findTask(task);
    return found != nullptr ? found->TaskParamsString[name] : std::string();
}

std::int32_t SLRandomTaskManager::getParamIntImpl(std::string task, std::string name)
{
    SLRandomTask* found = findTask(task);
    return found != nullptr ? found->TaskParamsInt[name] : 0;
}

std::int32_t SLRandomTaskManager::getTaskLastTimeImpl(std::string task)
{
    // A plain field is read, so unlike the parameter getters this adds nothing to the task.
    const SLRandomTask* found = findTask(task);
    return found != nullptr ? found->TaskLen : -1;
}
