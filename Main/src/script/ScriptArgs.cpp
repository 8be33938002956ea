/*
 * Checks the arguments on a Lua stack against a short shape text. Each check parses the shape anew
 * into a list of kinds, compares the count, then tests the arguments in order and throws at the
 * first that does not fit. A malformed shape throws std::logic_error rather than
 * ScriptArgumentError, which keeps a bad declaration apart from a bad call.
 */
#include "ScriptArgs.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
struct ShapedArgument
{
    char kind;
    bool optional;
};

bool isKind(char letter)
{
    // strchr also finds the terminating zero, so '\0' has to be ruled out first.
    return letter != '\0' && std::strchr("nstbv", letter) != nullptr;
}

// False for a shape with an unknown letter, a `?` before no letter or a `-`
// beside anything.
bool parseShape(const std::string& shape, std::vector<ShapedArgument>& arguments)
{
    // The first and last non-space characters must be the same one, the dash: " - " passes with no
    // arguments, "-n" and "--" fail.
    if (shape.find('-') != std::string::npos)
        return shape.find_first_not_of(' ') == shape.find_last_not_of(' ')
               && shape.find_first_not_of(' ') == shape.find('-');
    bool optional = false;
    for (const char letter : shape)
    {
        if (letter == ' ')
            continue;
        // In "n?s" the mark applies to s alone, as each letter clears the flag. A second ? in a
        // row falls through to isKind, which refuses it.
        if (letter == '?' && !optional)
            optional = true;
        else if (isKind(letter))
        {
            arguments.push_back({letter, optional});
            optional = false;
        }
        else
            return false;
    }
    return !optional;
}

const char* expectedKind(char kind)
{
    switch (kind)
    {
    case 'n':
        return "number";
    case 's':
        return "text";
    case 't':
        return "table";
    // 'b' and 'v' fit anything, so this word appears only when such an argument is missing.
    default:
        return "value";
    }
}

bool fits(lua_State* L, int index, char kind)
{
    switch (kind)
    {
    case 'n':
        return lua_isnumber(L, index) != 0;
    case 's':
        return lua_isstring(L, index) != 0;
    case 't':
        return lua_istable(L, index);
    default:
        return true;
    }
}

std::vector<ShapedArgument> parsedOrThrow(const std::string& name, const std::string& shape)
{
    std::vector<ShapedArgument> arguments;
    if (!parseShape(shape, arguments))
        throw std::logic_error(name + ": the argument shape '" + shape + "' is malformed");
    return arguments;
}
}

void ScriptArgs::check(lua_State* L) const
{
    // An empty shape and "-" both parse to zero arguments, so this test alone lets the empty one
    // accept any call.
    if (!empty())
        checkScriptArguments(L, name, shape, first);
}

void checkScriptArguments(lua_State* L, const std::string& name, const std::string& shape, int first)
{
    const std::vector<ShapedArgument> arguments = parsedOrThrow(name, shape);
    // With first = 2 and three values on the stack, 2 are given; an empty stack would yield -1,
    // hence the clamp.
    const int given = std::max(0, lua_gettop(L) - first + 1);
    if (given > static_cast<int>(arguments.size()))
        throw ScriptArgumentError(name + ": " + std::to_string(given) + " arguments, at most "
                                  + std::to_string(arguments.size()) + " taken");
    for (int k = 1; k <= static_cast<int>(arguments.size()); ++k)
    {
        const ShapedArgument& argument = arguments[static_cast<std::size_t>(k - 1)];
        const int index = first + k - 1;
        const bool absent = k > given;
        // A nil still holds its position: with "?ns" a script passes nil first to reach the text.
        if (argument.optional && (absent || lua_isnil(L, index)))
            continue;
        if (absent)
            throw ScriptArgumentError(name + ": argument " + std::to_string(k) + " missing ("
                                      + expectedKind(argument.kind) + " expected)");
        if (!fits(L, index, argument.kind))
            throw ScriptArgumentError(name + ": argument " + std::to_string(k) + ": " + expectedKind(argument.kind)
                                      + " expected, got " + luaL_typename(L, index));
    }
}

bool pushScriptArgumentError(lua_State* L, const std::string& name, const std::string& shape, int first)
{
    try
    {
        checkScriptArguments(L, name, shape, first);
        return false;
    }
    catch (const std::exception& error)   // a malformed shape too: the call cannot be judged
    {
        // Raising is left to the caller, so the exception and the parsed list are destroyed
        // normally before lua_error jumps.
        luaL_where(L, 1);
        lua_pushstring(L, error.what());
        lua_concat(L, 2);
        return true;
    }
}

bool isValidScriptShape(const std::string& shape)
{
    std::vector<ShapedArgument> arguments;
    return parseShape(shape, arguments);
}

int requiredScriptArguments(const std::string& shape)
{
    // "n?s?t" requires 1 argument, while maxScriptArguments gives 3.
    int required = 0;
    for (const ShapedArgument& argument : parsedOrThrow("requiredScriptArguments", shape))
        required += argument.optional ? 0 : 1;
    return required;
}

int maxScriptArguments(const std::string& shape)
{
    return static_cast<int>(parsedOrThrow("maxScriptArguments", shape).size());
}
