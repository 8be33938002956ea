#pragma once

#include "ObjectAttribute.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SLAITask;

// The tasks a strategist or a task owns, kept in the order they were made:
// tasks step in that order on every peer, and their draws with them, which
// an order by address would not give.  A task leaves the list before it is
// destroyed, so its destructor may look at the list.  Main thread only.
class SLAITaskList
{
public:
    SLAITaskList();
    ~SLAITaskList();
    SLAITaskList(const SLAITaskList&) = delete;
    SLAITaskList& operator=(const SLAITaskList&) = delete;

    // Null does nothing.
    void add(std::unique_ptr<SLAITask> task);
    // The task leaves the list and goes to the caller; null when not held.
    std::unique_ptr<SLAITask> take(const SLAITask* task);
    bool contains(const SLAITask* task) const;
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    // A copy in the order of making: the walk may add or end tasks.
    std::vector<SLAITask*> getTasks() const;
    // The first task, in the order of making, that the test accepts.
    SLAITask* find(const std::function<bool(const SLAITask&)>& test) const;

    // Every task held when the step begins steps once, in the order of
    // making; one made during the step waits for the next, one ended during
    // it is not stepped.  A task whose step answers true leaves and is
    // destroyed.
    void step();
    // Every task leaves and is destroyed, the earliest first.
    void clear();

    // One object per task, "0", "1" … in the order of making.
    void save(const ObjectAttributeRef& object) const;
    // A task from each child of `object`, in the order of their numbers,
    // which is the order of making, each with `parent` as its parent.  A
    // child the task factory cannot turn into a task, or whose name is no
    // number, is skipped with a warning under `function`.
    void load(const ObjectAttributeRef& object, SLAITask* parent, const char* function);

private:
    // A task is found again by its serial, not its address: a task made
    // during a step may take the address of one ended in it.
    struct Entry
    {
        std::uint64_t serial;
        std::unique_ptr<SLAITask> task;
    };
    std::vector<Entry>::iterator findSerial(std::uint64_t serial);

    std::vector<Entry> mEntries;
    std::uint64_t mNextSerial = 0;
};
