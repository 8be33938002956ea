/*
 * Keeps the task panel's two lists on the same row and writes the chosen task's details below
 * them. The lists are looked up by name on every call, so no pointer to them is held between
 * events.
 */
#include "TaskInfoListener.h"

#include "SLLevelHost.h"
#include "SLMainScreen.h"

#include <OgreExt/ActionEvent.h>

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

void TaskInfoListener::attach()
{
    for (const char* name : {TASK_INFO_TASKS, TASK_INFO_TIMES})
        if (OgreExt::GuiElement* list = OgreExt::GuiElement::from(findTaskList(name)))
            list->addActionListener(this);
}

void TaskInfoListener::detach()
{
    for (const char* name : {TASK_INFO_TASKS, TASK_INFO_TIMES})
        if (OgreExt::GuiElement* list = OgreExt::GuiElement::from(findTaskList(name)))
            list->removeActionListener(this);
}

void TaskInfoListener::actionPerformed(OgreExt::ActionEvent* event)
{
    QM::CListBoxGuiElementNew* tasks = findTaskList(TASK_INFO_TASKS);
    QM::CListBoxGuiElementNew* times = findTaskList(TASK_INFO_TIMES);
    if (tasks == nullptr || times == nullptr)
        return;
    if (event != nullptr)
    {
        const std::string& command = event->getActionCommand();
        // The list's name is the part of the command before the first slash, or all of it when
        // there is none, as find then returns npos.
        if (command.substr(0, command.find('/')) == TASK_INFO_TIMES)
        {
            // Written only when the rows differ, so two lists already in step are not set again.
            if (tasks->getSelectIndex() != times->getSelectIndex())
                tasks->setSelectIndex(times->getSelectIndex());
            return;
        }
    }
    if (tasks->getSelectIndex() >= 0)
        times->setSelectIndex(tasks->getSelectIndex());
    showDetails();
}

void TaskInfoListener::showDetails()
{
    StringW details = SLLevelHost::get()->getText("IDS_STRATEG_TASK_INFO_NO_TASK");
    if (!mTasks.empty())
    {
        QM::CListBoxGuiElementNew* tasks = findTaskList(TASK_INFO_TASKS);
        const int index = tasks != nullptr ? tasks->getSelectIndex() : -1;
        // A row outside the list falls back to the last task: with three tasks, both -1 and 3 show
        // the third. The vector is not empty here, so back() is valid.
        const SLTaskInfoEntry& task =
            index >= 0 && std::size_t(index) < mTasks.size() ? mTasks[std::size_t(index)] : mTasks.back();
        details = task.description + u"\n" + task.bonus + u"\n" + task.penalty;
    }
    setElementCaption("TaskInfo_Detailed", details);
}
