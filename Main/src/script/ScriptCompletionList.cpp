/*
 * Keeps a single pointer to the current completion list, null until set.
 */
#include "ScriptCompletionList.h"

namespace
{
ScriptCompletionList* gCompletionList = nullptr;
}

void setScriptCompletionList(ScriptCompletionList* list)
{
    gCompletionList = list;
}

ScriptCompletionList* getScriptCompletionList()
{
    return gCompletionList;
}
