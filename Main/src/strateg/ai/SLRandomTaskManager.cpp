/*
 * Keeps tasks that scripts register, and calls each task's script function as the game days pass.
 * A task gets a generated name, which scripts use to give it a description and parameters, while
 * its daily function decides what becomes of it. Script code can add or delete tasks during such a
 * call, so the code holds names across calls and looks tasks up again. registryTask and removeTask
 * set a shared flag that makes the daily walk start over, up to a limit. The constructor makes the
 * functions known to the scripts, so a script context should exist by then.
 */
#include "SLRandomTaskManager.h"

#include "Log.h"
#include "QMCC.h"
#include "SLDateTime.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "ScriptArgs.h"
#include "ScriptManager.h"
#include "TreeValues.h"

#include <exception>

SLRandomTaskManager* theSLRandomTaskManager = nullptr;

namespace
{
const char* const TASK_PREFIX = "Task_un";
const char* const DAILY_UPDATE = "SLRandomTaskManager::dailyUpdate";
const char* const TASK_BUTTON = "sl_main_task_btn";
const std::int32_t TASK_BUTTON_LIGHT_MS = 500;

ScriptContextRef currentContext()
{
    // Fetched anew at each use and empty without a script manager, so callers test it before use.
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
}

// A plain line, not the warning format: the campaign's script authors grep
// the log for exactly these.
void logPlainLine(const std::string& line)
{
    if (LogSink* sink = getLogSink())
        sink->write(line, 2);
}

// The description of a technology named by the argument, else the
// argument's localised text; an empty argument gives an empty text.
StringW describeArgument(const std::string& par)
{
    if (par.empty())
        return StringW();
    const StringW description = SLRandomTaskManager::getTechnologyDescription(par);
    // Falls back to the localised text also when a technology exists but has no description.
    return description.empty() ? SLLevelHost::get()->getString(par) : description;
}
}

StringW SLRandomTaskManager::getTechnologyDescription(const std::string& name)
{
    SLLevelHost* host = SLLevelHost::get();
    // The name is looked up in the "Technology" group of the game parameters, and its "Descript"
    // is the key of the text shown. A gap anywhere on this path gives an empty text, which
    // describeArgument takes as "not a technology".
    const ObjectAttributeRef technologies = getChildObject(host->getGameParams(), "Technology", false);
    const AttributeRef entry = technologies ? technologies->getChild(name) : AttributeRef();
    if (!entry || entry->typeCode() != ATTR_OBJECT)
        return StringW();
    const std::string descript = readChildValue<StringAttribute>(
        ObjectAttributeRef(entry), "Descript", std::string(), false, "SLRandomTaskManager::getTechnologyDescription");
    return descript.empty() ? StringW() : host->getTextString(descript);
}

SLRandomTaskManager::SLRandomTaskManager()
{
    // Set before the functions are registered, so the global is in place by the time a script can
    // call one.
    theSLRandomTaskManager = this;
    registerFunctions();
}

SLRandomTaskManager::~SLRandomTaskManager()
{
    // If a newer manager has taken over the global, destroying this one must leave it alone.
    if (theSLRandomTaskManager == this)
        theSLRandomTaskManager = nullptr;
}

void SLRandomTaskManager::registerFunctions()
{
    const ScriptContextRef context = currentContext();
    // Without a context no function is registered, and this is not tried again later.
    if (!context)
        return;
    using M = SLRandomTaskManager;
    // A generic lambda, because the members differ in type. Each function is bound to this object
    // and does not go through the global pointer. The shape must fit the arguments: "s n s ?s ?s
    // ?s" follows addTaskDesc's name, days, key and three further texts.
    const auto shaped = [&context, this](const char* name, auto member, const char* shape) {
        context->registerFunction(name, this, member, ScriptArgs{name, shape, 1});
    };
    shaped("sl_rt_registry_task", &M::registryTaskImpl, "s s ?s");
    shaped("sl_rt_get_task_count", &M::getTaskCountImpl, "-");
    shaped("sl_rt_add_task_desc", &M::addTaskDescImpl, "s n s ?s ?s ?s");
    shaped("sl_rt_remove_task", &M::removeTaskImpl, "s");
    shaped("sl_rt_have_tasks_with_this_function", &M::haveTasksWithFunctionImpl, "s");
    shaped("sl_rt_count_tasks_with_this_function", &M::countTasksWithFunctionImpl, "s");
    shaped("sl_rt_add_task_param_string", &M::addParamStringImpl, "s s s");
    shaped("sl_rt_add_task_param_int", &M::addParamIntImpl, "s s n");
    shaped("sl_rt_add_task_param_float", &M::addParamFloatImpl, "s s n");
    shaped("sl_rt_get_task_param_float", &M::getParamFloatImpl, "s s");
    shaped("sl_rt_get_task_param_string", &M::getParamStringImpl, "s s");
    shaped("sl_rt_get_task_param_int", &M::getParamIntImpl, "s s");
    shaped("sl_rt_get_task_last_time", &M::getTaskLastTimeImpl, "s");
    shaped("sl_rt_on_task_complete", &M::onTaskCompleteImpl, "s");
    shaped("sl_rt_on_task_failed", &M::onTaskFailedImpl, "s");
    shaped("sl_rt_get_params_for_make_building_on_base", &M::proposeBuildingOnBaseImpl, "-");
    shaped("sl_rt_get_params_for_make_upgrade", &M::proposeUpgradeImpl, "-");
    shaped("sl_rt_get_params_for_destroy_building", &M::proposeDestroyBuildingImpl, "-");
}

SLRandomTask* SLRandomTaskManager::addTask(const std::string& name)
{
    auto task = std::make_unique<SLRandomTask>();
    task->TaskName = name;
    SLRandomTask* added = task.get();
    // A task already stored under this name is destroyed and replaced. The map owns the new one,
    // and the returned pointer holds until that task is removed. The change flag is left to the
    // caller.
    mTasks[name] = std::move(task);
    return added;
}

std::string SLRandomTaskManager::registryTask(const std::string& func, const std::string& initFunc,
                                              const std::string& extra)
{
    (void)extra;   // the scripts pass it, nothing reads it
    const std::string name = TASK_PREFIX + QMCC::toBase36(mNextNumber++);
    // The function is set before the initial call, so that script code already finds the task
    // complete and can add to it by name. The task is not touched after that call, as the script
    // may have removed it.
    addTask(name)->TaskFunc = func;
    // The result is ignored: a missing initial function is logged, but the task stays registered.
    if (!initFunc.empty())
        callTaskFunction(initFunc, name);
    // Tells a daily walk in progress, when a task's function registers another one, that the set
    // has changed.
    mChanged = true;
    return name;
}

SLRandomTask* SLRandomTaskManager::findTask(const std::string& name) const
{
    const auto found = mTasks.find(name);
    return found != mTasks.end() ? found->second.get() : nullptr;
}

std::vector<std::string> SLRandomTaskManager::getTaskNames() const
{
    // Copies of the names, so the caller can remove tasks while going through them.
    std::vector<std::string> names;
    names.reserve(mTasks.size());
    for (const auto& entry : mTasks)
        names.push_back(entry.first);
    return names;
}

bool SLRandomTaskManager::removeTask(const std::string& name)
{
    // An unknown name changes nothing and must not set the flag, or the daily walk would start
    // over without cause.
    if (mTasks.erase(name) == 0)
        return false;
    mChanged = true;
    return true;
}

bool SLRandomTaskManager::callTaskFunction(const std::string& function, const std::string& taskName)
{
    const ScriptContextRef context = currentContext();
    const LuaObject callee = context ? context->getGlobal(function) : LuaObject();
    // False is returned only here, when there is nothing to call. stepTask takes that as the sign
    // to delete the task.
    if (!callee.isFunction())
    {
        logPlainLine(function + (callee.isNil() ? " is not registered in LUA" : " is not function in LUA"));
        return false;
    }
    try
    {
        context->callFunction(callee, taskName);
    }
    catch (const std::exception& error)
    {
        // A script error is logged and still counts as called, so one failing day does not cost
        // the task its place.
        logError("SLRandomTaskManager::callTaskFunction",
                 "'" + function + "' of task '" + taskName + "' failed: " + error.what());
    }
    return true;
}

void SLRandomTaskManager::dailyUpdate()
{
    // Changes made since the last walk do not matter, as this one starts at the beginning anyway.
    mChanged = false;
    int restarts = 0;
    auto next = mTasks.begin();
    while (next != mTasks.end())
    {
        // Names, not iterators: the task's function may delete any task,
        // its own included.
        const std::string name = next->first;
        const std::string function = stepTask(name);
        if (mChanged)
        {
            mChanged = false;
            // Counts the restarts of this day. Once the limit is passed, the tasks behind the
            // current one are stepped from a fixed list and the day ends, so a function that
            // registers a task at each call cannot hold the game here.
            if (++restarts > MAX_DAILY_RESTARTS)
            {
                logWarning(DAILY_UPDATE, "'" + function + "' changes the tasks at every call: the day's walk "
                                         "no longer starts over");
                finishDay(name);
                return;
            }
            next = mTasks.begin();
            continue;
        }
        // Finds the next task by name, which works whether or not the one just stepped is still
        // there.
        next = mTasks.upper_bound(name);
    }
}

std::string SLRandomTaskManager::stepTask(const std::string& name)
{
    // The name must exist, since at throws otherwise. Both callers make sure of it just before.
    SLRandomTask& task = *mTasks.at(name);
    // The days left are only counted down here; reaching 0 has no effect in this step.
    task.TaskLen -= 1;
    // Copied before the call, because the function may delete the task that holds the text.
    const std::string function = task.TaskFunc;
    if (!callTaskFunction(function, name))
        removeTask(name);
    return function;
}

// The rest of the day over the tasks there are now: tasks that keep being
// registered behind the walk would otherwise never let it end.
void SLRandomTaskManager::finishDay(const std::string& after)
{
    // A list made in advance: tasks registered from now on wait for the next day, and those
    // deleted meanwhile are skipped by the lookup below.
    std::vector<std::string> rest;
    for (auto it = mTasks.upper_bound(after); it != mTasks.end(); ++it)
        rest.push_back(it->first);
    for (const std::string& name : rest)
        if (findTask(name) != nullptr)
            stepTask(name);
}

void SLRandomTaskManager::pauseRunningCalendar()
{
    // A calendar that already stands at scale 0 is left alone, and without a script context
    // nothing is done.
    if (theSLDateTime != nullptr && theSLDateTime->getScale() != 0)
        if (const ScriptContextRef context = currentContext())
            context->doString("sl_main_pausebtn ()");
}

bool SLRandomTaskManager::addTaskDesc(const std::string& taskName, std::int32_t days, const std::string& key,
                                      const std::string& par1, const std::string& par2, const std::string& par3)
{
    const StringW text1 = describeArgument(par1);
    const StringW text2 = describeArgument(par2);
    const StringW text3 = describeArgument(par3);
    SLRandomTask* task = findTask(taskName);
    if (task == nullptr)
        return false;
    SLLevelHost* host = SLLevelHost::get();
    // Replaces the days left, so describing a task again restarts its countdown.
    task->TaskLen = days;
    // Without a message manager the task keeps the description it had.
    if (theSLMessageManager != nullptr)
        task->TaskDesc = theSLMessageManager->fillText(key, text1, text2, text3, StringW());
    // The short text has its own key: for the key "Raid" it is "RaidMini".
    task->TaskDescMini = host->getSpecText((key + "Mini").c_str());
    if (theSLMainAI != nullptr && theSLMainAI->isInit() && !host->isMissionMode())
        host->showPictureMessageBox(task->TaskDesc, task->TaskName, Ogre::ColourValue(1, 1, 1, 1), true);
    pauseRunningCalendar();
    // The pause runs script code, which may have removed the task.
    task = findTask(taskName);
    // Still true, because the description was set and handled before the task went away.
    if (task == nullptr)
        return true;
    // Looked up after the pause, as iterators taken earlier could belong to a task that is gone.
    const auto x = task->TaskParamsInt.find("IndicatorX");
    const auto y = task->TaskParamsInt.find("IndicatorY");
    if (theSLMessageManager != nullptr)
    {
        // Both coordinates are needed; with one alone the line is added without a point to go to.
        if (x != task->TaskParamsInt.end() && y != task->TaskParamsInt.end())
            theSLMessageManager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT,
                                                             static_cast<float>(x->second),
                                                             static_cast<float>(y->second), -1, -1));
        theSLMessageManager->addLine(task->TaskDesc, false);
    }
    host->setElementLighting(TASK_BUTTON, true, TASK_BUTTON_LIGHT_MS);
    return true;
}
