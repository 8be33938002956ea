#pragma once

// Every bound script function and method of the staged game called with
// arguments its shape refuses: one required argument short, one more than
// it takes, each required argument of another kind.  Each call must end
// with an error that begins with the function's name, and the battle must
// go on.

#include "StagedScript.h"

#include "TLAreaAppearanceScriptClass.h"
#include "TLAreaScriptClass.h"
#include "TLForestBrushScriptClass.h"
#include "TLProgressBarScriptClass.h"
#include "TLRiverScriptClass.h"
#include "TLScriptFunctions.h"
#include "TLScriptRegistrations.h"
#include "TLStaticObjectScriptClass.h"
#include "TLTerrainScriptClass.h"
#include "TLUnitScriptClass.h"

#include <string>
#include <utility>
#include <vector>

namespace shaped_refusals
{
// One shaped function or method as the walk calls it: the Lua expression
// of the function, the object a method is called on (empty for a global)
// and the name its errors begin with.
struct ShapedCall
{
    std::string function;
    std::string self;
    std::string name;
    std::string shape;
};

// Shaped letters in order, each with whether it is optional ("-" has none).
inline std::vector<std::pair<char, bool>> letters(const std::string& shape)
{
    std::vector<std::pair<char, bool>> result;
    bool optional = false;
    for (const char letter : shape)
    {
        if (letter == '?')
            optional = true;
        else if (letter != ' ' && letter != '-')
        {
            result.emplace_back(letter, optional);
            optional = false;
        }
    }
    return result;
}

// A value each letter takes, and one of another kind where a letter refuses some.
inline std::string fitting(char letter)
{
    return letter == 'n' ? "1" : letter == 's' ? "'x'" : letter == 't' ? "{}" : "true";
}
inline std::string wrongKind(char letter)
{
    return letter == 't' ? "1" : "{}";
}

inline std::string commaJoined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values)
        text += ", " + value;
    return text;
}

// Calls that the shape must refuse: one required argument short, one more
// than the shape takes, each required argument of another kind.
inline std::vector<std::string> refusedArgumentLists(const std::string& shape)
{
    const auto shaped = letters(shape);
    std::vector<std::string> required;
    std::vector<std::string> all;
    for (const auto& [letter, optional] : shaped)
    {
        if (!optional)
            required.push_back(fitting(letter));
        all.push_back(fitting(letter));
    }
    std::vector<std::string> lists;
    if (!required.empty())
        lists.push_back(commaJoined(std::vector<std::string>(required.begin(), required.end() - 1)));
    all.push_back("1");
    lists.push_back(commaJoined(all));
    std::size_t index = 0;
    for (const auto& [letter, optional] : shaped)
    {
        if (optional)
            continue;
        if (letter == 'n' || letter == 's' || letter == 't')
        {
            std::vector<std::string> wrong = required;
            wrong[index] = wrongKind(letter);
            lists.push_back(commaJoined(wrong));
        }
        ++index;
    }
    return lists;
}

// Every global of the game with a shape and every method with one, a
// method called on the live unit `unit` where the class is the unit's,
// else on a table without an object.
inline std::vector<ShapedCall> shapedCalls(const StagedScript& script, const TLScriptFunctions& facade,
                                           const std::string& unit)
{
    std::vector<ShapedCall> calls;
    for (const auto* table : {&getTacticLevelRegistrations(), &getEditorRegistrations()})
        for (const TLScriptRegistration& entry : *table)
            if (*entry.args != '\0' && script.global(entry.name).isFunction())
                calls.push_back({entry.name, "", entry.name, entry.args});
    auto add = [&calls](const auto* scriptClass, const std::string& self) {
        if (scriptClass == nullptr)
            return;
        for (const auto& [method, shape] : scriptClass->getMethodShapes())
            calls.push_back({scriptClass->uniqueName(method), self, method, shape});
    };
    add(facade.getUnitScriptClass(), "tl_get_unit ('" + unit + "')");
    add(facade.getTerrainScriptClass(), "{}");
    add(facade.getRiverScriptClass(), "{}");
    add(facade.getForestBrushScriptClass(), "{}");
    add(facade.getStaticObjectScriptClass(), "{}");
    add(facade.getProgressBarScriptClass(), "{}");
    add(facade.getAreaScriptClass(), "{}");
    add(facade.getAreaAppearanceScriptClass(), "{}");
    return calls;
}

// Each refused call run; what did not end with the function's own error
// is recorded as the script's failure.
inline void runRefusedCalls(StagedScript& script, const std::vector<ShapedCall>& calls)
{
    for (const ShapedCall& call : calls)
    {
        const bool method = !call.self.empty();
        const std::string prefix = call.name + ": ";
        for (const std::string& arguments : refusedArgumentLists(call.shape))
        {
            const std::string what = call.name + " (" + (arguments.empty() ? "" : arguments.substr(2)) + ")";
            script.run("staged_self = " + (method ? call.self : std::string("nil")) +
                       " local e = expect_error (" + call.function + (method ? ", staged_self" : "") + arguments +
                       ") check (type (e) == 'string' and e:sub (1, " + std::to_string(prefix.size()) + ") == '" +
                       prefix + "', [==[" + what + " gave ]==] .. tostring (e))");
        }
    }
}
} // namespace shaped_refusals
