#pragma once

#include "ObjectAttribute.h"
#include "ScriptContext.h"
#include "ScriptTarget.h"
#include "TextConvert.h"

#include <OgreColourValue.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One timed task the home government set the local player.  Its script
// function decides day by day whether it is done; the register only counts
// its days down.
class SLRandomTask
{
public:
    std::string TaskName = "no name";
    std::string TaskFunc = "no func";
    StringW TaskDesc = u"No description";
    StringW TaskDescMini = u"No description";
    std::int32_t TaskLen = 0;
    std::map<std::string, std::string> TaskParamsString;
    std::map<std::string, std::int32_t> TaskParamsInt;
    std::map<std::string, float> TaskParamsFloat;
    std::map<std::string, StringW> TaskParamsWString;

    // The lines of the rewards and of the penalties the integer parameters
    // hold, under their header; empty when there is none.
    StringW getBonusText() const;
    StringW getPenaltyText() const;
};

// A task the register proposes to the campaign's script: whether there is
// one, and its base, days and building or technology ("none" without one).
struct SLRandomTaskProposal
{
    bool have = true;
    std::string base = "none";
    std::int32_t time = 1;
    std::string subject = "none";
};

// The register of the government tasks that the campaign's scripts drive
// through the "sl_rt_" functions.  The functions are plain globals of the
// script context current at construction: they stay registered after the
// manager is gone (a call then is a Lua error) until the next manager binds
// them again.  Tasks are walked in byte order of their names everywhere, so
// two machines and a loaded game see the same order.  Main thread only.
class SLRandomTaskManager : public ScriptTarget
{
public:
    // Sets theSLRandomTaskManager.
    SLRandomTaskManager();
    // Clears theSLRandomTaskManager when it is this one.
    ~SLRandomTaskManager();
    SLRandomTaskManager(const SLRandomTaskManager&) = delete;
    SLRandomTaskManager& operator=(const SLRandomTaskManager&) = delete;

    // A new task of `func` under a name no task of this register had; the
    // initialisation function (when given) is called with that name.
    std::string registryTask(const std::string& func, const std::string& initFunc, const std::string& extra);
    // The task's days and texts, then its announcement; false (nothing
    // changes) when no task has the name.
    bool addTaskDesc(const std::string& task, std::int32_t days, const std::string& key, const std::string& par1,
                     const std::string& par2, const std::string& par3);
    SLRandomTask* findTask(const std::string& name) const;
    std::vector<std::string> getTaskNames() const;
    bool removeTask(const std::string& name);
    // Deletes every task; the changed flag keeps its value.
    void clearTasks() { mTasks.clear(); }
    std::size_t getTaskCount() const { return mTasks.size(); }
    bool isChanged() const { return mChanged; }

    // Counts every task down one day and calls its function; a change of
    // the register starts the walk over.
    void dailyUpdate();
    // Calls the global script function with the task's name; false (one
    // plain log line) when the global is nil or no function.
    bool callTaskFunction(const std::string& function, const std::string& taskName);

    // What the task's script reports: the local player is told (not of a
    // completion during a mission) and rewarded or penalised.  Nothing for
    // a task name no task has; the task stays registered either way.
    void onTaskComplete(const std::string& name);
    void onTaskFailed(const std::string& name);
    // The text of the technology's "Descript" key; empty when there is no
    // such technology.
    static StringW getTechnologyDescription(const std::string& name);

    // Proposals for a new task, drawn from the synchronised random numbers
    // so every machine proposes the same.  "have" false when there is none.
    static SLRandomTaskProposal getParamsForMakeBuildingOnBase();
    static SLRandomTaskProposal getParamsForMakeUpgrade();
    static SLRandomTaskProposal getParamsForDestroyBuilding();

    // The section "RandomTaskManager" of the module's save.
    void save(const ObjectAttributeRef& section) const;
    void load(const ObjectAttributeRef& section);

    // How often one day's walk may start over before it goes on to the end.
    static constexpr int MAX_DAILY_RESTARTS = 100;

private:
    void registerFunctions();
    SLRandomTask* addTask(const std::string& name);
    void loadTask(const ObjectAttributeRef& object);
    void continueNumbering();
    // Counts the task down and calls its function; the function's name.
    std::string stepTask(const std::string& name);
    void finishDay(const std::string& after);
    // Runs the script's pause when the calendar runs.
    static void pauseRunningCalendar();
    static void announceOutcome(const SLRandomTask& task, const StringW& message, const Ogre::ColourValue& colour,
                                bool intoOpenBox);

    std::string registryTaskImpl(std::string func, std::string initFunc, std::string extra);
    std::int32_t getTaskCountImpl();
    bool addTaskDescImpl(std::string task, std::int32_t days, std::string key, std::string par1, std::string par2,
                         std::string par3);
    bool removeTaskImpl(std::string task);
    bool haveTasksWithFunctionImpl(std::string func);
    std::int32_t countTasksWithFunctionImpl(std::string func);
    void addParamStringImpl(std::string task, std::string name, std::string value);
    void addParamIntImpl(std::string task, std::string name, std::int32_t value);
    void addParamFloatImpl(std::string task, std::string name, double value);
    double getParamFloatImpl(std::string task, std::string name);
    std::string getParamStringImpl(std::string task, std::string name);
    std::int32_t getParamIntImpl(std::string task, std::string name);
    std::int32_t getTaskLastTimeImpl(std::string task);
    void onTaskCompleteImpl(std::string task);
    void onTaskFailedImpl(std::string task);
    LuaObject proposeBuildingOnBaseImpl();
    LuaObject proposeUpgradeImpl();
    LuaObject proposeDestroyBuildingImpl();

    std::map<std::string, std::unique_ptr<SLRandomTask>> mTasks;
    bool mChanged = false;
    // Behind the task names: saved, so a loaded game names its next tasks as
    // the saved one would have, and never after a loaded task.
    std::uint32_t mNextNumber = 0;
};

extern SLRandomTaskManager* theSLRandomTaskManager;
