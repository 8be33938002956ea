#pragma once

#include <stdexcept>

// A fault of the script's making (a wrong argument, a destroyed object, a table
// that is no script object).  A bound function that throws it ends with a Lua
// error carrying the text; unlike any other exception it is not handed on to
// the C++ code that ran the script.
class ScriptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
