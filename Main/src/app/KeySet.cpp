/*
 * Builds key combinations from script values or text, writes them back as labels, and tests them
 * against the keys that are down. Both readers add codes one by one to a sorted set, so a repeated
 * key counts once, and a priority that is not given stays at the default. Reading is lenient:
 * parts that cannot be used are left out and the rest is kept, so a caller must be ready for an
 * empty set.
 */
#include "KeySet.h"

#include "KeyCodeTable.h"
#include "KeyStateSource.h"
#include "Log.h"
#include "LuaObject.h"
#include "ScriptBinding.h"

#include <OgreString.h>
#include <OgreExt/EngineUtil.h>

#include <algorithm>

KeySet KeySet::fromScript(const LuaObject& value)
{
    KeySet keys;
    if (value.isNumber())
    {
        keys.addKey(ScriptBinding::toInteger<int>(value.getNumber()));
        return keys;
    }
    if (!value.isTable())
        return keys;
    const LuaObject priority = value.getField("priority");
    // A priority that is no number would otherwise read as 0, the level that
    // fires even while the binder is disabled.
    if (priority.isNumber())
        keys.mPriority = ScriptBinding::toInteger<int>(priority.getNumber());
    else if (!priority.isNil())
        logWarning("KeySet::fromScript", "priority is a " + priority.typeName() + ", not a number: 10 is used");
    const int count = value.getCount();
    for (int i = 1; i <= count; ++i)
    {
        const LuaObject element = value.getField(i);
        if (!element.isNumber())
        {
            logWarning("KeySet::fromScript", "element " + std::to_string(i) + " is a " + element.typeName()
                       + ", not a key code: skipped");
            continue;
        }
        keys.addKey(ScriptBinding::toInteger<int>(element.getNumber()));
    }
    return keys;
}

KeySet KeySet::fromText(const std::string& text)
{
    KeySet keys;
    // The engine's split drops empty pieces, so runs of blanks count as one.
    const Ogre::StringVector pieces = Ogre::StringUtil::split(text, " ");
    if (pieces.empty())
        return keys;
    // Only the first piece holds keys: "LCtrl+S 1" gives the keys of "LCtrl+S" and the priority 1.
    std::string first = pieces[0];
    Ogre::StringUtil::trim(first, true, true);
    for (const std::string& part : Ogre::StringUtil::split(first, "+"))
    {
        // 0 is the answer for an unknown label and must not become a key.
        const int code = KeyCodeTable::findCodeByLabel(part);
        if (code != 0)
            keys.addKey(code);
    }
    if (pieces.size() >= 2)
        keys.mPriority = OgreExt::parseInt(pieces[1]);   // decimal: "08" is eight, not an octal fault
    return keys;
}

std::vector<KeySet> KeySet::parseAlternatives(const std::string& text)
{
    std::vector<KeySet> alternatives;
    for (std::string piece : Ogre::StringUtil::split(text, "|"))
    {
        Ogre::StringUtil::trim(piece, true, true);
        alternatives.push_back(fromText(piece));
    }
    return alternatives;
}

std::string KeySet::toText(bool withPriority) const
{
    std::string text;
    // The set is sorted by code, so the walk goes over the label table to get the writing order.
    for (const KeyCodeTable::KeyLabel& entry : KeyCodeTable::labels())
    {
        if (mKeys.count(entry.code) == 0)
            continue;
        if (!text.empty())
            text += "+";
        text += entry.label;
    }
    if (withPriority)
        text += " " + std::to_string(mPriority);
    return text;
}

bool KeySet::matches(const std::vector<int>& pressed, int limit) const
{
    // An empty set is refused here; otherwise it would match whenever nothing is pressed. A
    // priority of 10 passes a limit of 10 and fails a limit of 0.
    if (mPriority > limit || mKeys.empty() || mKeys.size() != pressed.size())
        return false;
    // The counts are equal at this point, so finding each own key means no other key is pressed,
    // provided the list names no code twice.
    return std::all_of(mKeys.begin(), mKeys.end(), [&pressed](int code) {
        return std::find(pressed.begin(), pressed.end(), code) != pressed.end();
    });
}

bool KeySet::allDown(const KeyStateSource& input) const
{
    return std::all_of(mKeys.begin(), mKeys.end(),
                       [&input](int code) { return input.isKeyDown(code); });
}
