/*
 * Numbers script classes from 0 in the order they are constructed.
 */
#include "ScriptClass.h"

std::uint32_t nextScriptClassId = 0;

ScriptClassBase::ScriptClassBase() : mId(nextScriptClassId++)
{
}
