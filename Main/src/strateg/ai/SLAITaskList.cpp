/*
 * Owns tasks in the order they were added and steps, saves and loads them in that order. A task's
 * step may change the list it is in, so entries are looked up by serial instead of being held
 * across a step. Removal first moves the task out of its entry, then erases the entry, and only
 * then lets the task be destroyed.
 */
#include "SLAITaskList.h"

#include "Log.h"
#include "SLAITask.h"
#include "SLNumberedChildren.h"
#include "TreeValues.h"

#include <algorithm>
#include <string>
#include <utility>

SLAITaskList::SLAITaskList() = default;

SLAITaskList::~SLAITaskList()
{
    clear();
}

void SLAITaskList::add(std::unique_ptr<SLAITask> task)
{
    if (task)
        mEntries.push_back(Entry{mNextSerial++, std::move(task)});
}

std::unique_ptr<SLAITask> SLAITaskList::take(const SLAITask* task)
{
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [task](const Entry& entry) { return entry.task.get() == task; });
    if (task == nullptr || found == mEntries.end())
        return nullptr;
    std::unique_ptr<SLAITask> taken = std::move(found->task);
    mEntries.erase(found);
    return taken;
}

bool SLAITaskList::contains(const SLAITask* task) const
{
    return task != nullptr && std::any_of(mEntries.begin(), mEntries.end(),
                                          [task](const Entry& entry) { return entry.task.get() == task; });
}

std::vector<SLAITask*> SLAITaskList::getTasks() const
{
    std::vector<SLAITask*> tasks;
    tasks.reserve(mEntries.size());
    for (const Entry& entry : mEntries)
        tasks.push_back(entry.task.get());
    return tasks;
}

SLAITask* SLAITaskList::find(const std::function<bool(const SLAITask&)>& test) const
{
    for (const Entry& entry : mEntries)
        if (test(*entry.task))
            return entry.task.get();
    return nullptr;
}

// The iterator holds only until the list next changes.
std::vector<SLAITaskList::Entry>::iterator SLAITaskList::findSerial(std::uint64_t serial)
{
    return std::find_if(mEntries.begin(), mEntries.end(),
                        [serial](const Entry& entry) { return entry.serial == serial; });
}

void SLAITaskList::step()
{
    // The serials are copied first. With tasks 0, 1 and 2, if task 0 ends 1 and adds 3, the walk
    // still covers 0, 1, 2: 1 is no longer found and 3 waits.
    std::vector<std::uint64_t> serials;
    serials.reserve(mEntries.size());
    for (const Entry& entry : mEntries)
        serials.push_back(entry.serial);
    for (const std::uint64_t serial : serials)
    {
        auto found = findSerial(serial);
        if (found == mEntries.end())
            continue;
        // The step may add or end tasks, which moves the entries.
        if (!found->task->update())
            continue;
        // The update may have moved the entries, so the earlier iterator can no longer be used.
        found = findSerial(serial);
        if (found == mEntries.end())
            continue;
        std::unique_ptr<SLAITask> finished = std::move(found->task);
        mEntries.erase(found);
    }
}

void SLAITaskList::clear()
{
    // Starts afresh from the front each time, since a task's destructor may itself change the
    // list.
    while (!mEntries.empty())
    {
        std::unique_ptr<SLAITask> task = std::move(mEntries.front().task);
        mEntries.erase(mEntries.begin());
    }
}

void SLAITaskList::save(const ObjectAttributeRef& object) const
{
    // Names come from the position, not the serial: serials 4 and 9 are saved as "0" and "1".
    int index = 0;
    for (const Entry& entry : mEntries)
        entry.task->save(getChildObject(object, std::to_string(index++), true));
}

void SLAITaskList::load(const ObjectAttributeRef& object, SLAITask* parent, const char* function)
{
    // Adds to the tasks already held; SLAITask::load clears the list beforehand.
    for (const AttributeRef& saved : numberedChildren(object, function))
    {
        // A child that is not an object becomes a null record, which ends in the warning below
        // with an empty type.
        const ObjectAttributeRef record =
            saved->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(saved) : ObjectAttributeRef();
        std::unique_ptr<SLAITask> task = SLAITask::createTask(record);
        if (!task)
        {
            const std::string type = record ? readChildValue<StringAttribute>(record, "Type", "", false, function) : "";
            logWarning(function, "the saved task '" + saved->getName() + "' of type '" + type
                                     + "' cannot be made; it is skipped");
            continue;
        }
        // The task has already been loaded by now, so its `load` still sees a null parent.
        task->mParent = parent;
        add(std::move(task));
    }
}
