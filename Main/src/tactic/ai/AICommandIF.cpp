/*
 * Chooses between two owned branches when it starts and then passes every update to the chosen
 * one. mChosen only points at a branch held by one of the two unique pointers, so it must be
 * cleared whenever the branches are replaced. Each branch is saved in its own node with its kind,
 * while the function to ask is saved by AICPassToOrder.
 */
#include "AICommandIF.h"

#include "AICommandsFactory.h"
#include "Log.h"
#include "TreeValues.h"

namespace
{
const char* const IF_LOAD = "AICommandIF::load";

bool saveBranch(const AICommand& branch, const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    writeChildValue<StringAttribute>(node, "Type", branch.getName());
    return branch.save(node);
}

// A branch of an unknown kind cannot be loaded, as in queues and blocks.
std::unique_ptr<AICommand> loadBranch(const ObjectAttributeRef& node, AICommandsQueue* owner, bool& loaded)
{
    const std::string kind = readChildValue<StringAttribute>(node, "Type", std::string(), false, IF_LOAD);
    std::unique_ptr<AICommand> branch(AICommandsFactory::createForLoad(kind, IF_LOAD));
    // Set before load, because a branch that is a block hands its owner to its children while
    // loading.
    branch->setOwner(owner);
    loaded = branch->load(node);
    return branch;
}
}

// AICPassToOrder is a virtual base, so the most derived class constructs it: a kind derived from
// this one has to pass the function to AICPassToOrder itself.
AICommandIF::AICommandIF(AIOrderFunction function, AICommand* onTrue, AICommand* onFalse)
    : AICPassToOrder(function), mCommandOnTrue(onTrue), mCommandOnFalse(onFalse)
{
}

AICommandIF::~AICommandIF()
{
    // The explicit resets fix the order; left to the language, members are destroyed in reverse,
    // the false branch first.
    mCommandOnTrue.reset();
    mCommandOnFalse.reset();
}

int AICommandIF::onEvent(int event)
{
    if (event == EVENT_ADDED)
    {
        for (const std::unique_ptr<AICommand>* branch : {&mCommandOnTrue, &mCommandOnFalse})
            if (*branch)
            {
                (*branch)->setOwner(getOwner());
                (*branch)->onEvent(EVENT_ADDED);
            }
    }
    else if (event == EVENT_STARTED)
    {
        mChosen = callFunction() ? mCommandOnTrue.get() : mCommandOnFalse.get();
        if (mChosen != nullptr)
            return mChosen->onEvent(EVENT_STARTED);
    }
    // Also the answer when the function chose a missing false branch: the queue then goes on to
    // update, which finishes at once.
    return ANSWER_CONTINUE;
}

int AICommandIF::update()
{
    return mChosen != nullptr ? mChosen->update() : FINISHED;
}

const std::string& AICommandIF::getName() const
{
    static const std::string NAME = "AICommandIF";
    return NAME;
}

bool AICommandIF::save(const ObjectAttributeRef& node) const
{
    // The true branch is demanded here because load refuses a node without "CommandOnTrue".
    if (!node || !mCommandOnTrue || !AICPassToOrder::save(getChildObject(node, "AICPassToOrder", true)))
        return false;
    if (!saveBranch(*mCommandOnTrue, getChildObject(node, "CommandOnTrue", true)))
        return false;
    // Without a false branch no node is written, which load accepts as an IF with one branch.
    return !mCommandOnFalse || saveBranch(*mCommandOnFalse, getChildObject(node, "CommandOnFalse", true));
}

bool AICommandIF::load(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef onTrue = getChildObject(node, "CommandOnTrue", false);
    if (!onTrue)
    {
        logError(IF_LOAD, "the saved IF has no 'CommandOnTrue'");
        return false;
    }
    bool loaded = false;
    mCommandOnTrue = loadBranch(onTrue, getOwner(), loaded);
    if (!loaded)
        return false;
    if (const ObjectAttributeRef onFalse = getChildObject(node, "CommandOnFalse", false))
    {
        mCommandOnFalse = loadBranch(onFalse, getOwner(), loaded);
        if (!loaded)
            return false;
    }
    mChosen = nullptr;
    return AICPassToOrder::load(getChildObject(node, "AICPassToOrder", false));
}

bool AICommandIF::postLoad()
{
    // Both branches get their postLoad even when the first one fails, unlike in a block, which
    // stops at the first failing child.
    bool loaded = !mCommandOnTrue || mCommandOnTrue->postLoad();
    if (mCommandOnFalse && !mCommandOnFalse->postLoad())
        loaded = false;
    return loaded;
}
