/*
 * Records announced global names so that the destructor can take them out of the context and the
 * completion list. The manager's current context is fetched only while mContext is empty; after
 * that the stored one is used, even if the manager moves on to another.
 */
#include "ScriptGlobalOwner.h"

#include "Log.h"
#include "ScriptCompletionList.h"
#include "ScriptManager.h"

#include <algorithm>
#include <stdexcept>

void ScriptGlobalOwner::requireValidShape(const std::string& name, const std::string& shape)
{
    if (!isValidScriptShape(shape))
        throw std::invalid_argument(name + ": the argument shape '" + shape + "' is malformed");
}

ScriptGlobalOwner::~ScriptGlobalOwner()
{
    // Ends because each call erases one entry; a name announced twice takes two rounds.
    while (!mNames.empty())
        unregisterGlobalWithHelp(mNames.front());
}

bool ScriptGlobalOwner::useCurrentContext(const std::string& name)
{
    if (mContext)
        return true;
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    if (!manager)
    {
        logError("ScriptGlobalOwner::registerGlobalWithHelp", "no script manager for '" + name + "'");
        return false;
    }
    mContext = manager->getCurrentContext();
    return true;
}

void ScriptGlobalOwner::announce(const std::string& name, const std::string& help)
{
    if (ScriptCompletionList* list = getScriptCompletionList())
        list->addAutocomplete(name, help);
    mNames.push_back(name);
}

void ScriptGlobalOwner::unregisterGlobalWithHelp(const std::string& name)
{
    if (mContext)
        mContext->removeGlobal(name);
    if (ScriptCompletionList* list = getScriptCompletionList())
        list->removeAutocomplete(name);
    // Removed once: the destructor must not remove a later owner's global of that name again.
    const auto it = std::find(mNames.begin(), mNames.end(), name);
    // Must stay the last step: the destructor passes a reference to this very element, so `name`
    // dangles after the erase.
    if (it != mNames.end())
        mNames.erase(it);
}
