/*
 * Writes the task register into a section of the module's save and rebuilds it from there. Each
 * task becomes a numbered child object with its texts, its days and one child per non-empty
 * parameter map. Loading first empties the register, then adds the tasks that have the required
 * children, and last sets the running number past every loaded name of the register's own form.
 * That order matters, because the number is worked out from the tasks already loaded.
 */
#include "SLRandomTaskManager.h"

#include "TreeValues.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{
const char* const LOAD = "SLRandomTaskManager::load";
// A task object lacking one of these is skipped as a whole. TaskDescMini is not among them, since
// loading can fill it from TaskDesc.
const char* const REQUIRED[] = {"TaskName", "TaskFunc", "TaskDesc", "TaskLen"};

// `A` is the attribute type that holds the value in the save, `V` the type in the map. The key is
// stored as a value under "name" and the entry is called "conc0", "conc1" and so on, so a key need
// not be usable as a child's name.
template <class A, class V>
void saveParams(const ObjectAttributeRef& taskObject, const char* name, const std::map<std::string, V>& params)
{
    if (params.empty())
        return;
    const ObjectAttributeRef object = getChildObject(taskObject, name, true);
    std::size_t position = 0;
    for (const auto& [key, value] : params)
    {
        const ObjectAttributeRef entry = getChildObject(object, "conc" + std::to_string(position++), true);
        writeChildValue<StringAttribute>(entry, "name", key);
        writeChildValue<A>(entry, "value", static_cast<typename A::ValueType>(value));
    }
}

// A missing object leaves the map as it is, matching saveParams, which writes none for an empty
// map. Entry names are ignored; if two entries carry the same key, the later one wins.
template <class A, class V>
void loadParams(const ObjectAttributeRef& taskObject, const char* name, std::map<std::string, V>& params)
{
    const ObjectAttributeRef object = objectChild(taskObject, name, false, LOAD);
    if (!object)
        return;
    for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
    {
        if (!it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef entry(it->second);
        const std::string key = readChildValue<StringAttribute>(entry, "name", std::string(), false, LOAD);
        params[key] = static_cast<V>(readChildValue<A>(entry, "value", typename A::ValueType(), false, LOAD));
    }
}

// The number behind a name of this register's form ("Task_un" and base 36),
// plus one; 0 for any other name.
std::uint32_t numberAfter(const std::string& name)
{
    // At most six digits are accepted, as 36^6 is below 2^32 and the result still fits; a seventh
    // could overflow.
    const std::string prefix = "Task_un";
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 6)
        return 0;
    // Capital letters are refused here, although strtoul would read them as digits too.
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])) && !std::islower(static_cast<unsigned char>(name[i])))
            return 0;
    // "Task_un1z" gives 1 * 36 + 35 = 71, so 72 is the next free number.
    return static_cast<std::uint32_t>(std::strtoul(name.c_str() + prefix.size(), nullptr, 36)) + 1;
}
}

void SLRandomTaskManager::save(const ObjectAttributeRef& section) const
{
    writeChildValue<BooleanAttribute>(section, "rem", mChanged);
    writeChildValue<IntegerAttribute>(section, "NextNumber", static_cast<std::int32_t>(mNextNumber));
    const ObjectAttributeRef tasks = getChildObject(section, "Tasks", true);
    std::size_t position = 0;
    for (const auto& [name, task] : mTasks)
    {
        // The child's name is only a position; the task's real name is stored inside as TaskName.
        const ObjectAttributeRef object = getChildObject(tasks, "Task" + std::to_string(position++), true);
        writeChildValue<StringAttribute>(object, "TaskName", task->TaskName);
        writeChildValue<StringAttribute>(object, "TaskFunc", task->TaskFunc);
        writeChildValue<WideStringAttribute>(object, "TaskDesc", task->TaskDesc);
        writeChildValue<WideStringAttribute>(object, "TaskDescMini", task->TaskDescMini);
        writeChildValue<IntegerAttribute>(object, "TaskLen", task->TaskLen);
        saveParams<StringAttribute>(object, "TaskParamsString", task->TaskParamsString);
        saveParams<IntegerAttribute>(object, "TaskParamsInt", task->TaskParamsInt);
        saveParams<FloatAttribute>(object, "TaskParamsFloat", task->TaskParamsFloat);
        saveParams<WideStringAttribute>(object, "TaskParamsWString", task->TaskParamsWString);
    }
}

void SLRandomTaskManager::load(const ObjectAttributeRef& section)
{
    // Clearing comes before the check, so a section without "rem" leaves an empty register that
    // numbers from 0, while the changed flag keeps its value.
    mTasks.clear();
    mNextNumber = 0;
    if (!section || !section->getChild("rem"))
        return;
    mChanged = readChildValue<BooleanAttribute>(section, "rem", false, false, LOAD);
    if (const ObjectAttributeRef tasks = objectChild(section, "Tasks", false, LOAD))
        for (auto it = tasks->childrenBegin(); it != tasks->childrenEnd(); ++it)
        {
            if (it->second && it->second->typeCode() == ATTR_OBJECT)
                loadTask(ObjectAttributeRef(it->second));
            else
                logWarning(LOAD, "'" + it->first + "' is no task object: skipped");
        }
    continueNumbering();
    const AttributeRef& next = section->getChild("NextNumber");
    // The higher number wins: if the names give 11, a stored 15 makes it 15 and a stored 3 leaves
    // 11. A negative stored number counts as 0.
    if (next && next->typeCode() == ATTR_INTEGER)
        mNextNumber = std::max(mNextNumber, static_cast<std::uint32_t>(std::max(
                                                readChildValue<IntegerAttribute>(section, "NextNumber", 0, false, LOAD), 0)));
}

void SLRandomTaskManager::loadTask(const ObjectAttributeRef& object)
{
    // Checked before addTask, so an incomplete object leaves no half-filled task in the register.
    for (const char* required : REQUIRED)
        if (!object->getChild(required))
        {
            logWarning(LOAD, "task object '" + object->getName() + "' has no '" + required + "': skipped");
            return;
        }
    SLRandomTask* task = addTask(readChildValue<StringAttribute>(object, "TaskName", "no name", false, LOAD));
    task->TaskFunc = readChildValue<StringAttribute>(object, "TaskFunc", "no func", false, LOAD);
    task->TaskDesc = readChildValue<WideStringAttribute>(object, "TaskDesc", u"No description", false, LOAD);
    // Falls back to the full description, which therefore has to be read first.
    task->TaskDescMini = object->getChild("TaskDescMini")
                             ? readChildValue<WideStringAttribute>(object, "TaskDescMini", task->TaskDesc, false, LOAD)
                             : task->TaskDesc;
    task->TaskLen = readChildValue<IntegerAttribute>(object, "TaskLen", 0, false, LOAD);
    loadParams<StringAttribute>(object, "TaskParamsString", task->TaskParamsString);
    loadParams<IntegerAttribute>(object, "TaskParamsInt", task->TaskParamsInt);
    loadParams<FloatAttribute>(object, "TaskParamsFloat", task->TaskParamsFloat);
    loadParams<WideStringAttribute>(object, "TaskParamsWString", task->TaskParamsWString);
}

// A save without the running number (or with one behind its own names)
// continues after the highest name it holds.
void SLRandomTaskManager::continueNumbering()
{
    // Names of another form yield 0 and so never lower the number.
    for (const auto& entry : mTasks)
        mNextNumber = std::max(mNextNumber, numberAfter(entry.first));
}
