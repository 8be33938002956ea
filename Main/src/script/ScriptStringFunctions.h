#pragma once

struct lua_State;

// Lua 5.1's string.find, match, gmatch (and its old name gfind), gsub and rep,
// rewritten to do the same over ScriptPatternMatcher: their work inside one
// call is counted, so the state's watch stops a script stuck in a pattern
// that backtracks without end, or in a builder that repeats nothing for ever,
// as it stops a loop; plain searches take linear time.  Results and error
// texts are those of the stock functions.  Installed by every ScriptContext
// over the standard library's string table.
namespace ScriptStringFunctions
{
// Replaces the functions in the global table `string` of `state`.
void install(lua_State* state);
}
