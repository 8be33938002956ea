#pragma once

#include "ScriptError.h"

#include <string>

struct lua_State;

// The arguments a bound function takes, as a short text with one letter per
// argument: `n` a number (or a numeric string), `s` text (a string or a
// number), `t` a table, `b` a truth value and `v` any value (both take
// anything, nil included).  `?` before a letter makes the argument optional:
// absent or nil, the function applies its default.  Spaces are for reading
// only.  `-` alone is the shape of a function that takes no argument; an
// empty shape checks nothing.
struct ScriptArgs
{
    std::string name;    // what the errors call the function
    std::string shape;
    int first = 1;       // the stack index of the first shaped argument (2 for a method's)

    bool empty() const { return shape.empty(); }
    void check(lua_State* L) const;
};

// The refusal of a call by its shape.  Its text names the function itself, so
// the binding adds no name of its own.
class ScriptArgumentError : public ScriptError
{
public:
    using ScriptError::ScriptError;
};

// Throws ScriptArgumentError for a required argument that is missing, an
// argument of the wrong kind or more arguments than the shape takes; the
// arguments from `first` on are compared with the shape.
void checkScriptArguments(lua_State* L, const std::string& name, const std::string& shape, int first = 1);

// For a plain C function, which no binding guards: true with the refusal's
// text pushed, the caller's place in front, when the call does not fit the
// shape; the function then raises it with lua_error.
bool pushScriptArgumentError(lua_State* L, const std::string& name, const std::string& shape, int first = 1);

// Whether every letter is one of the five and each `?` precedes one.
bool isValidScriptShape(const std::string& shape);
// How many arguments the shape requires and how many it takes.
int requiredScriptArguments(const std::string& shape);
int maxScriptArguments(const std::string& shape);
