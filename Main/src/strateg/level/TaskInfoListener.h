#pragma once

#include "TextConvert.h"

#include <OgreExt/ActionListener.h>

#include <cstdint>
#include <vector>

// One government task as the task panel shows it.
struct SLTaskInfoEntry
{
    StringW title;
    StringW description;
    StringW bonus;
    StringW penalty;
    std::int32_t daysLeft = 0;
};

// The task panel "SL/TaskInfo": keeps the two lists (tasks and their days)
// on the same row and shows the chosen task's details.  A member of the
// module, listening to "TaskInfo_Tasks" and "TaskInfo_Times" while attached.
// Main thread only.
class TaskInfoListener : public OgreExt::ActionListener
{
public:
    // Listens to the two lists that exist.
    void attach();
    void detach();

    // The tasks the panel lists, in its order.
    void setTasks(std::vector<SLTaskInfoEntry> tasks) { mTasks = std::move(tasks); }
    const std::vector<SLTaskInfoEntry>& getTasks() const { return mTasks; }

    // A choice in either list (or, without an event, a refresh of the
    // details): the other list follows the task list.
    void actionPerformed(OgreExt::ActionEvent* event) override;

private:
    void showDetails();

    std::vector<SLTaskInfoEntry> mTasks;
};
