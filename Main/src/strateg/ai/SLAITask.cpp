/*
 * Holds what tasks have in common: the player, the done flag and the owned subtasks, with their
 * way into and out of a save. Loading looks the player up again by id and rebuilds the subtasks,
 * each with this task as its parent.
 */
#include "SLAITask.h"

#include "SLAITaskFormationRef.h"
#include "SLAITaskZoneRef.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "TreeValues.h"

#include <utility>

namespace
{
const char* const TASK_LOAD = "SLAITask::load";
}

SLAITask::SLAITask(SLPlayer* player) : mPlayer(player) {}

SLAITask::~SLAITask()
{
    // The derived part of this task is already gone here, so a subtask's destructor can rely only
    // on the base members of its parent.
    mSubtasks.clear();
}

void SLAITask::save(const ObjectAttributeRef& object) const
{
    writeChildValue<IntegerAttribute>(object, "PlayerID", mPlayer != nullptr ? mPlayer->getId() : SLMainAI::NO_PLAYER);
    writeChildValue<BooleanAttribute>(object, "Done", mDone);
    writeChildValue<StringAttribute>(object, "Type", getTypeName());
    if (!mSubtasks.empty())
        mSubtasks.save(getChildObject(object, "Subtasks", true));
}

void SLAITask::load(const ObjectAttributeRef& object)
{
    const std::int32_t playerId = readChildValue<IntegerAttribute>(object, "PlayerID", -1, false, TASK_LOAD);
    // Without the main AI the task loads with no player, so the AI and its players must exist
    // first.
    mPlayer = theSLMainAI != nullptr ? theSLMainAI->getPlayer(playerId) : nullptr;
    mDone = readChildValue<BooleanAttribute>(object, "Done", false, false, TASK_LOAD);
    mSubtasks.clear();
    if (const ObjectAttributeRef subtasks = objectChild(object, "Subtasks", false, TASK_LOAD))
        mSubtasks.load(subtasks, this, TASK_LOAD);
}

AbstractFormation* SLAITask::getFormation() const
{
    // A cast sideways to a separate base class: it succeeds only if the concrete task also
    // inherits the reference.
    const auto* reference = dynamic_cast<const SLAITaskFormationRef*>(this);
    return reference != nullptr ? reference->getDoer() : nullptr;
}

std::int32_t SLAITask::getZoneId() const
{
    const auto* reference = dynamic_cast<const SLAITaskZoneRef*>(this);
    return reference != nullptr ? reference->getZoneId() : -1;
}

void SLAITask::addSubtask(std::unique_ptr<SLAITask> subtask)
{
    if (!subtask)
        return;
    subtask->mParent = this;
    mSubtasks.add(std::move(subtask));
}
