/*
 * Runs an order's commands from front to back, starting, updating and removing each in turn. Each
 * change to mCommands is followed by refreshFront, so that mFront matches the first entry, while
 * mActivated records that the command being run has had its start. Commands may change the queue
 * from inside their own events and updates, so the code keeps raw pointers and searches for them
 * again instead of keeping positions. mActivated is saved too, so a command saved while running
 * resumes without a second EVENT_STARTED.
 */
#include "AICommandsQueue.h"

#include "AICommand.h"
#include "AICommandsFactory.h"
#include "Log.h"
#include "StringUtils.h"
#include "TreeValues.h"

#include <algorithm>

namespace
{
const char* const LOAD_ALL = "AICommandsQueue::loadAll";
}

AICommandsQueue::AICommandsQueue(AIOrder* owner) : mOwner(owner) {}

AICommandsQueue::~AICommandsQueue()
{
    clear();
}

void AICommandsQueue::addCommand(AICommand* command)
{
    // The owner comes first because a handler of EVENT_ADDED may pass getOwner() on, as blocks do.
    // The command itself is not yet in the list during that event.
    command->setOwner(this);
    command->onEvent(AICommand::EVENT_ADDED);
    mCommands.emplace_back(command);
    refreshFront();
}

void AICommandsQueue::addCommandFront(AICommand* command)
{
    command->setOwner(this);
    command->onEvent(AICommand::EVENT_ADDED);
    // mActivated stays as it is; removeFinished clears it when the command that added this one
    // finishes, and the new front then gets its own start.
    mCommands.emplace(mCommands.begin(), command);
    refreshFront();
}

void AICommandsQueue::addCommandAfter(const AICommand* anchor, AICommand* command)
{
    command->setOwner(this);
    command->onEvent(AICommand::EVENT_ADDED);
    const auto heldAs = [](const AICommand* wanted) {
        return [wanted](const std::unique_ptr<AICommand>& entry) { return entry.get() == wanted; };
    };
    // With A, B and C held and B running, anchor A gives A, new, B, C, while an anchor inside
    // block B is not found and gives A, B, new, C. mRunning is null during a command's start as
    // well as outside update; it then matches no entry and the new command goes to the back.
    auto at = std::find_if(mCommands.begin(), mCommands.end(), heldAs(anchor));
    if (at == mCommands.end())
        at = std::find_if(mCommands.begin(), mCommands.end(), heldAs(mRunning));
    mCommands.emplace(at == mCommands.end() ? at : at + 1, command);
    refreshFront();
}

void AICommandsQueue::clear()
{
    // Taken out first: a command told of its removal finds the queue already
    // empty, never half-deleted.
    std::vector<std::unique_ptr<AICommand>> commands;
    commands.swap(mCommands);
    refreshFront();
    mActivated = false;
    // The running command goes with the rest; a new command made at its
    // address must not pass for it.
    mRunning = nullptr;
    for (std::unique_ptr<AICommand>& command : commands)
    {
        command->onEvent(AICommand::EVENT_REMOVED);
        command.reset();
    }
}

void AICommandsQueue::update()
{
    while (mFront != nullptr)
    {
        // Its start may put other commands in front of it; it stays the one
        // this pass updates and removes.
        AICommand* command = mFront;
        // A start that is not skipped sets mActivated, so later steps go straight to update. A
        // skip leaves it false, and the command then counts as finished without an update.
        if (!mActivated && command->onEvent(AICommand::EVENT_STARTED) != AICommand::ANSWER_SKIP)
            mActivated = true;
        mRunning = command;
        const bool finished = !mActivated || command->update() == AICommand::FINISHED;
        mRunning = nullptr;
        if (!finished)
            return;
        removeFinished(command);
    }
}

void AICommandsQueue::removeFinished(AICommand* command)
{
    const auto held = [command](const std::unique_ptr<AICommand>& entry) { return entry.get() == command; };
    // A plan that cleared the queue from inside the command's update has
    // deleted it already.
    if (std::find_if(mCommands.begin(), mCommands.end(), held) != mCommands.end())
    {
        // Still held while it is told, so it can be the anchor of addCommandAfter and have its
        // successor placed right behind it.
        command->onEvent(AICommand::EVENT_REMOVED);
        // Searched again because the handler may have added or removed entries, which makes
        // earlier iterators invalid.
        const auto found = std::find_if(mCommands.begin(), mCommands.end(), held);
        if (found != mCommands.end())
            mCommands.erase(found);
        refreshFront();
    }
    // Cleared even when the command was already gone, so that the next front command gets its own
    // EVENT_STARTED.
    mActivated = false;
}

void AICommandsQueue::refreshFront()
{
    mFront = mCommands.empty() ? nullptr : mCommands.front().get();
}

bool AICommandsQueue::saveAll(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<BooleanAttribute>(node, "IsCommandActivated", mActivated);
    const ObjectAttributeRef commands = getChildObject(node, "Commands", true);
    if (!commands)
        return false;
    // The index is the entry's name, with 0 for the front, and loadAll asks for the numbers in
    // turn to restore the order.
    for (std::size_t i = 0; i < mCommands.size(); ++i)
    {
        const ObjectAttributeRef entry = getChildObject(commands, intToString(static_cast<std::int32_t>(i)), true);
        if (!entry)
            return false;
        writeChildValue<StringAttribute>(entry, "CommandType", mCommands[i]->getName());
        if (!mCommands[i]->save(entry))
            return false;
    }
    return true;
}

bool AICommandsQueue::loadAll(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    mActivated = readChildValue<BooleanAttribute>(node, "IsCommandActivated", false, false, LOAD_ALL);
    const ObjectAttributeRef commands = getChildObject(node, "Commands", false);
    const std::size_t count = commands ? commands->childCount() : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string index = intToString(static_cast<std::int32_t>(i));
        const ObjectAttributeRef entry = getChildObject(commands, index, false);
        if (!entry)
        {
            logError(LOAD_ALL, "the saved commands have no command '" + index + "'");
            return false;
        }
        const std::string kind = readChildValue<StringAttribute>(entry, "CommandType", std::string(), false, LOAD_ALL);
        AICommand* command = AICommandsFactory::createForLoad(kind, LOAD_ALL);
        command->setOwner(this);
        // Held before it loads, so a command whose load fails is still deleted with the queue.
        // EVENT_ADDED is not sent to loaded commands.
        mCommands.emplace_back(command);
        refreshFront();
        if (!command->load(entry))
            return false;
    }
    return true;
}

bool AICommandsQueue::postLoad()
{
    for (const std::unique_ptr<AICommand>& command : mCommands)
        if (!command->postLoad())
            return false;
    return true;
}
