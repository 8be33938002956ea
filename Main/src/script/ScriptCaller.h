#pragma once

#include <string>

struct lua_State;
class ScriptContext;

// The script that called the bound C++ function running now, for code that
// keeps script text to run later (timers) and names it after the place that
// gave it, so that its errors name a file and line.  Main thread only.
namespace ScriptCaller
{
// The thread calling the bound function that runs now; null outside one.
// The bound functions' trampoline sets it around each call.
lua_State* getRunning();
void setRunning(lua_State* state);

// "file:line" of the innermost script function that called the running
// bound function; empty outside one.
std::string getPosition();

// Runs `code` as one chunk of `context` under its limits, named `name` in
// error messages ("name:line: …"); a chunk that does not compile is reported
// as doString reports it.  Lua's status.
int runNamed(ScriptContext& context, const std::string& code, const std::string& name);
}
