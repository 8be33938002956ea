#pragma once

#include <set>
#include <string>
#include <vector>

class KeyStateSource;
class LuaObject;

// A combination of keys that must be held together, with the priority that
// decides whether its binding may fire (Ctrl+S is {KC_LCONTROL, KC_S}).
// Values are copied freely: bindings use them as map keys, virtual keys keep
// lists of them.  The ordering ignores the priority, so two sets with the
// same keys are one key of a map.
class KeySet
{
public:
    static constexpr int DEFAULT_PRIORITY = 10;

    KeySet() = default;

    // A script's key or keys: a number (KC_F5), or a table of numbers with an
    // optional field "priority" ({KC_LCONTROL, KC_S, priority = 0}).  Any
    // other value is the empty set; table elements that are not numbers are
    // skipped with a warning.
    static KeySet fromScript(const LuaObject& value);

    // "LCtrl+S" or "LCtrl+S 1" (keys, then the priority).  Labels are
    // case-sensitive; a part that is no label is ignored.
    static KeySet fromText(const std::string& text);
    // Alternatives separated by "|": "LCtrl+NumMinus | RCtrl+NumMinus".
    static std::vector<KeySet> parseAlternatives(const std::string& text);
    // Labels in the label table's order (modifiers first), joined by "+";
    // codes without a label are left out.  With the flag, " " + priority.
    std::string toText(bool withPriority) const;

    // Exactly these keys are pressed (the frame's list of pressed codes)
    // and the priority is at most the limit.
    bool matches(const std::vector<int>& pressed, int limit) const;
    // Every key is held now; other keys may be held as well.  True when empty.
    bool allDown(const KeyStateSource& input) const;

    bool operator<(const KeySet& other) const { return mKeys < other.mKeys; }

    void addKey(int code) { mKeys.insert(code); }
    const std::set<int>& getKeys() const { return mKeys; }
    bool isEmpty() const { return mKeys.empty(); }
    int getPriority() const { return mPriority; }
    void setPriority(int priority) { mPriority = priority; }

private:
    std::set<int> mKeys;
    int mPriority = DEFAULT_PRIORITY;
};
