/*
 * Keeps the global pointer to the installed tactical access, null until set.
 */
#include "TacticLevelAccess.h"

namespace
{
TacticLevelAccess* gTacticLevelAccess = nullptr;
}

void setTacticLevelAccess(TacticLevelAccess* access)
{
    gTacticLevelAccess = access;
}

TacticLevelAccess* getTacticLevelAccess()
{
    return gTacticLevelAccess;
}
