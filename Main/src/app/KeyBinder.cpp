#include "KeyBinder.h"

#include "KeyBinderInput.h"
#include "KeyCodeTable.h"
#include "Log.h"
#include "ScriptError.h"
#include "TreeValues.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/KeyCode.h"

#include <algorithm>

KeyBinder* KeyBinder::msSingleton = nullptr;

namespace
{
constexpr int POLLED_KEY_COUNT = 144;

bool engineHasModalOverlay()
{
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    return gui != nullptr && gui->getCurrentKeeper() != nullptr;
}

void saveGroup(const ObjectAttributeRef& node, const BindingGroup& group)
{
    writeChildValue<BooleanAttribute>(node, "IsActive", group.active);
    const ObjectAttributeRef bindings = writableChild<ObjectAttribute>(node, "KeyBindings");
    for (const auto& [keys, binding] : group.bindings)
    {
        // Bindings of unlabelled keys (virtual keys) share the name " 10": the
        // last one written wins, as none of them could be read back anyway.
        const ObjectAttributeRef entry = writableChild<ObjectAttribute>(bindings, keys.toText(true));
        writeChildValue<StringAttribute>(entry, "Script", binding.script);
        writeChildValue<IntegerAttribute>(entry, "Timeout", binding.timeout);
        writeChildValue<IntegerAttribute>(entry, "LastActivationTime", binding.lastActivation);
    }
}

BindingGroupRef loadGroup(const ObjectAttributeRef& node)
{
    static const char* const FUNCTION = "KeyBinder::load";
    BindingGroupRef group(new BindingGroup);
    group->active = readChildValue<BooleanAttribute>(node, "IsActive", false, false, FUNCTION);
    const ObjectAttributeRef bindings = objectChild(node, "KeyBindings", false, FUNCTION);
    if (!bindings)
        return group;
    for (auto it = bindings->childrenBegin(); it != bindings->childrenEnd(); ++it)
    {
        const ObjectAttributeRef entry = objectChild(bindings, it->first, false, FUNCTION);
        if (!entry)
            continue;
        KeyBinding binding;
        binding.script = readChildValue<StringAttribute>(entry, "Script", std::string(), true, FUNCTION);
        binding.timeout = readChildValue<IntegerAttribute>(entry, "Timeout", 0, true, FUNCTION);
        binding.lastActivation = readChildValue<IntegerAttribute>(entry, "LastActivationTime", 0, true, FUNCTION);
        // The first entry in name order keeps the keys: "LCtrl+S 1" and
        // "LCtrl+S 10" are one combination.
        group->bindings.emplace(KeySet::fromText(it->first), binding);
    }
    return group;
}
}

KeyBinder::KeyBinder(const ScriptContextRef& context, Clock clock, ModalCheck modal)
    : mContext(context), mClock(std::move(clock)), mModal(std::move(modal))
{
    msSingleton = this;
    if (!mClock)
        mClock = &OgreExt::Clock::getTickCount;
    if (!mModal)
        mModal = &engineHasModalOverlay;
    mClockStart = mClock();
    defineKeyConstants();
    registerScriptFunctions();
    resetGroups();
    for (const KeyCodeTable::VirtualKey& key : KeyCodeTable::virtualKeys())
        setVirtualKey(key.code, key.defaultKeys);
}

KeyBinder::~KeyBinder()
{
    mGroups.clear();
    mCurrentGroup.setNull();
    mDefaultGroup.setNull();
    mContext.setNull();
    msSingleton = nullptr;
}

std::uint32_t KeyBinder::getTime() const
{
    return mClock() - mClockStart;
}

void KeyBinder::defineKeyConstants()
{
    for (const KeyCodeTable::KeyName& key : KeyCodeTable::keyNames())
    {
        mContext->setGlobal(key.name, mContext->newNumber(key.code));
        mPolledCodes.push_back(key.code);
    }
    mKeyCodeCount = static_cast<std::int32_t>(mPolledCodes.size());
    for (const KeyCodeTable::VirtualKey& key : KeyCodeTable::virtualKeys())
        mContext->setGlobal(key.name, mContext->newNumber(key.code));
}

void KeyBinder::registerScriptFunctions()
{
    ScriptContext& context = *mContext;
    context.registerFunction("bind_key", this, &KeyBinder::bindKeyImpl);
    context.registerFunction("bind_vkey", this, &KeyBinder::bindVirtualKeyImpl);
    context.registerFunction("unbind_key", this, &KeyBinder::unbindKeyImpl);
    context.registerFunction("unbind_all", this, &KeyBinder::unbindAllImpl);
    context.registerFunction("begin_group", this, &KeyBinder::beginGroupImpl);
    context.registerFunction("end_group", this, &KeyBinder::endGroupImpl);
    context.registerFunction("unbind_group", this, &KeyBinder::unbindGroupImpl);
    context.registerFunction("enable_binder", this, &KeyBinder::enableBinderImpl);
    context.registerFunction("disable_binder", this, &KeyBinder::disableBinderImpl);
    context.registerFunction("set_script_func", this, &KeyBinder::setScriptFuncImpl);
    context.registerFunction("set_script_func_mouse", this, &KeyBinder::setScriptFuncMouseImpl);
}

void KeyBinder::resetGroups()
{
    mGroups.clear();
    mDefaultGroup = BindingGroupRef(new BindingGroup);
    mCurrentGroup = mDefaultGroup;
    mGroups[DEFAULT_GROUP] = mDefaultGroup;
}

void KeyBinder::setVirtualKey(int code, const std::string& alternatives)
{
    mVirtualKeys[static_cast<std::size_t>(code - VIRTUAL_KEY_FIRST)] = KeySet::parseAlternatives(alternatives);
}

// ---------------------------------------------------------------------------
// The tick

void KeyBinder::update(const KeyBinderInput& input)
{
    // Taken before any script runs: a script function that switches the
    // binder off takes effect from the next frame.
    const int limit = currentLimit();
    mEventHandled = false;
    callMouseFunction(input);
    collectPressed(input);
    if (mPressed.empty())
        return;
    substituteVirtualKey();
    callKeyListFunction();
    fireBinding(limit);
}

int KeyBinder::currentLimit() const
{
    // Priority 0 fires even while disabled (pause screens), 1 also under a
    // modal overlay, up to 10 only in free play.
    if (!mEnabled)
        return 0;
    return mModal() ? 1 : DEFAULT_LIMIT;
}

void KeyBinder::callMouseFunction(const KeyBinderInput& input)
{
    LuaObject function;
    if (mScriptFuncMouse.empty() || !findScriptFunction(mScriptFuncMouse, function))
        return;
    const LuaObject mouse = mContext->newTable();
    mouse.setNumber("x", input.getMouseRelativeX());
    mouse.setNumber("y", input.getMouseRelativeY());
    mouse.setNumber("z", input.getMouseRelativeZ());
    mouse.setBoolean("left", input.getMouseButton(0));
    mouse.setBoolean("right", input.getMouseButton(1));
    // R stands in for the middle button on mice that have none.
    mouse.setBoolean("center", input.getMouseButton(2) || input.isKeyDown(OgreExt::KC_R));
    mContext->callFunction(function, mouse);
}

void KeyBinder::collectPressed(const KeyBinderInput& input)
{
    mPressed.clear();
    const int count = std::min<int>(mKeyCodeCount, static_cast<int>(mPolledCodes.size()));
    for (int i = 0; i < count; ++i)
        if (input.isKeyDown(mPolledCodes[static_cast<std::size_t>(i)]))
            mPressed.push_back(mPolledCodes[static_cast<std::size_t>(i)]);
}

void KeyBinder::substituteVirtualKey()
{
    for (std::size_t v = 0; v < mVirtualKeys.size(); ++v)
    {
        for (const KeySet& alternative : mVirtualKeys[v])
        {
            if (!alternative.matches(mPressed, DEFAULT_LIMIT))
                continue;
            const std::set<int>& keys = alternative.getKeys();
            mPressed.erase(std::remove_if(mPressed.begin(), mPressed.end(),
                                          [&keys](int code) { return keys.count(code) != 0; }),
                           mPressed.end());
            mPressed.push_back(VIRTUAL_KEY_FIRST + static_cast<int>(v));
            break;
        }
    }
}

void KeyBinder::callKeyListFunction()
{
    LuaObject function;
    if (mScriptFunc.empty() || !findScriptFunction(mScriptFunc, function))
        return;
    const LuaObject list = mContext->newTable();
    for (std::size_t i = 0; i < mPressed.size(); ++i)
        list.setField(static_cast<int>(i) + 1, mContext->newNumber(mPressed[i]));
    mContext->callFunction(function, list);
}

void KeyBinder::fireBinding(int limit)
{
    const std::uint32_t now = getTime();
    for (const auto& [name, group] : mGroups)
    {
        if (!group->active)
            continue;
        for (auto& [keys, binding] : group->bindings)
        {
            if (!keys.matches(mPressed, limit))
                continue;
            // Unsigned, so that times restored from a longer run wait for the
            // clock instead of firing at once.
            if (static_cast<std::uint32_t>(binding.lastActivation) + static_cast<std::uint32_t>(binding.timeout) > now)
                continue;
            binding.lastActivation = static_cast<std::int32_t>(now);
            mEventHandled = true;
            // The code may unbind its own binding or every group: run a copy
            // while holding the group, and touch nothing of the walk afterwards.
            const BindingGroupRef keep = group;
            const std::string script = binding.script;
            mContext->doString(script);
            return;
        }
    }
}

bool KeyBinder::findScriptFunction(const std::string& name, LuaObject& function)
{
    function = mContext->getGlobal(name);
    if (function.isFunction())
    {
        mReportedFunctions.erase(name);
        return true;
    }
    // Asked every frame: report it once until the function appears.
    if (mReportedFunctions.insert(name).second)
        logWarning("KeyBinder::update", "script function '" + name + "' is not defined");
    return false;
}

// ---------------------------------------------------------------------------
// Bindings and groups

void KeyBinder::addBinding(const KeySet& keys, const std::string& script, std::int32_t timeout)
{
    std::map<KeySet, KeyBinding>& bindings = mCurrentGroup->bindings;
    auto node = bindings.extract(keys);
    if (node.empty())
    {
        bindings.emplace(keys, KeyBinding());
        node = bindings.extract(keys);
    }
    // The new priority applies: the map's key would otherwise keep the first one.
    node.key() = keys;
    node.mapped().script = script;
    node.mapped().timeout = timeout;
    node.mapped().lastActivation = static_cast<std::int32_t>(getTime());
    bindings.insert(std::move(node));
}

void KeyBinder::removeBinding(const KeySet& keys)
{
    for (const auto& [name, group] : mGroups)
        if (group->bindings.erase(keys) != 0)
            return;
}

void KeyBinder::setGroupActive(const std::string& name, bool active)
{
    const auto it = mGroups.find(name);
    if (it != mGroups.end())
        it->second->active = active;
}

bool KeyBinder::isVirtualKeyDown(int code, const KeyStateSource& input) const
{
    if (code < VIRTUAL_KEY_FIRST || code >= VIRTUAL_KEY_FIRST + VIRTUAL_KEY_COUNT)
        return false;
    const std::vector<KeySet>& alternatives = mVirtualKeys[static_cast<std::size_t>(code - VIRTUAL_KEY_FIRST)];
    return std::any_of(alternatives.begin(), alternatives.end(),
                       [&input](const KeySet& keys) { return keys.allDown(input); });
}

// ---------------------------------------------------------------------------
// Saving and loading

bool KeyBinder::save(const AttributeRef& node)
{
    if (!node || node->typeCode() != ATTR_OBJECT)
    {
        logError("KeyBinder::save", "the section is no object");
        return false;
    }
    const ObjectAttributeRef section(node);
    writeChildValue<IntegerAttribute>(section, "CountKeyCodes", mKeyCodeCount);
    writeChildValue<BooleanAttribute>(section, "Enabled", mEnabled);
    writeChildValue<BooleanAttribute>(section, "EventHandled", mEventHandled);
    writeChildValue<StringAttribute>(section, "ScriptFunc", mScriptFunc);
    writeChildValue<StringAttribute>(section, "ScriptFuncMouse", mScriptFuncMouse);
    const ObjectAttributeRef groups = writableChild<ObjectAttribute>(section, "BindingGroups");
    for (const auto& [name, group] : mGroups)
    {
        saveGroup(writableChild<ObjectAttribute>(groups, name), *group);
        if (group == mCurrentGroup)
            writeChildValue<StringAttribute>(section, "CurrentBindingGroup", name);
        if (group == mDefaultGroup)
            writeChildValue<StringAttribute>(section, "DefaultBindingGroup", name);
    }
    return true;
}

namespace
{
// The key count and the switch have no neutral default: a section without them
// would load as a binder that polls nothing and never fires, so it is refused.
template <class A>
bool readRequiredKeyBinderValue(const ObjectAttributeRef& section, const char* name, typename A::ValueType& value)
{
    const AttributeRef& child = section->getChild(name);
    if (!child || child->typeCode() != A::TYPE_CODE)
    {
        logError("KeyBinder::load", std::string("'") + name + "' is "
                 + (child ? child->typeName() : std::string("missing")) + ", not "
                 + attributeTypeName(A::TYPE_CODE) + "; the key bindings stay as they were");
        return false;
    }
    value = static_cast<const A*>(child.get())->readValue();
    return true;
}
}   // namespace

bool KeyBinder::load(const AttributeRef& node)
{
    static const char* const FUNCTION = "KeyBinder::load";
    if (!node || node->typeCode() != ATTR_OBJECT)
    {
        logError(FUNCTION, "the section is no object");
        return false;
    }
    // Read in full before anything changes: a damaged section leaves the binder
    // exactly as it was, instead of half loaded with no group to bind into.
    const ObjectAttributeRef section(node);
    std::int32_t keyCodeCount = 0;
    bool enabled = false;
    if (!readRequiredKeyBinderValue<IntegerAttribute>(section, "CountKeyCodes", keyCodeCount)
        || !readRequiredKeyBinderValue<BooleanAttribute>(section, "Enabled", enabled))
        return false;
    if (keyCodeCount < 0 || keyCodeCount > POLLED_KEY_COUNT)
    {
        logWarning(FUNCTION, "'CountKeyCodes' " + std::to_string(keyCodeCount) + " is outside 0 to "
                   + std::to_string(POLLED_KEY_COUNT));
        keyCodeCount = std::clamp<std::int32_t>(keyCodeCount, 0, POLLED_KEY_COUNT);
    }
    const bool eventHandled = readChildValue<BooleanAttribute>(section, "EventHandled", false, true, FUNCTION);
    std::string scriptFunc = readChildValue<StringAttribute>(section, "ScriptFunc", std::string(), true, FUNCTION);
    std::string scriptFuncMouse = readChildValue<StringAttribute>(section, "ScriptFuncMouse", std::string(), true,
                                                                  FUNCTION);

    std::map<std::string, BindingGroupRef> groups;
    if (const ObjectAttributeRef groupNodes = objectChild(section, "BindingGroups", true, FUNCTION))
    {
        for (auto it = groupNodes->childrenBegin(); it != groupNodes->childrenEnd(); ++it)
            if (const ObjectAttributeRef group = objectChild(groupNodes, it->first, false, FUNCTION))
                groups[it->first] = loadGroup(group);
    }

    BindingGroupRef currentGroup;
    BindingGroupRef defaultGroup;
    const struct
    {
        const char* child;
        BindingGroupRef* group;
    } references[] = {{"CurrentBindingGroup", &currentGroup}, {"DefaultBindingGroup", &defaultGroup}};
    for (const auto& reference : references)
    {
        const std::string name = readChildValue<StringAttribute>(section, reference.child, std::string(), false, FUNCTION);
        const auto it = groups.find(name);
        if (it == groups.end())
        {
            logError(FUNCTION, std::string("'") + reference.child + "' names no loaded group: '" + name
                     + "'; the key bindings stay as they were");
            return false;
        }
        *reference.group = it->second;
    }
    mKeyCodeCount = keyCodeCount;
    mEnabled = enabled;
    mEventHandled = eventHandled;
    mScriptFunc = std::move(scriptFunc);
    mScriptFuncMouse = std::move(scriptFuncMouse);
    mGroups = std::move(groups);
    mCurrentGroup = currentGroup;
    mDefaultGroup = defaultGroup;
    return true;
}

// ---------------------------------------------------------------------------
// Script functions

void KeyBinder::bindKeyImpl(LuaObject keys, const char* code, int timeout)
{
    if (code == nullptr)
    {
        logWarning("KeyBinder::bindKeyImpl", "the code to bind is no string: nothing bound");
        return;
    }
    const KeySet keySet = KeySet::fromScript(keys);
    // No key at all (nil, a string, a table of no numbers) makes a binding that can never fire.
    if (keySet.getKeys().empty())
        throw ScriptError("bind_key: the keys are a " + keys.typeName() + " holding no key code; nothing bound to '"
                          + code + "'");
    addBinding(keySet, code, timeout);
}

void KeyBinder::bindVirtualKeyImpl(int code, const char* alternatives)
{
    // The table has ten entries: any other code would write past it.
    if (code < VIRTUAL_KEY_FIRST || code >= VIRTUAL_KEY_FIRST + VIRTUAL_KEY_COUNT)
    {
        logWarning("KeyBinder::bindVirtualKeyImpl", "'" + std::to_string(code) + "' is no virtual key (1000 to 1009)");
        return;
    }
    if (alternatives == nullptr)
    {
        logWarning("KeyBinder::bindVirtualKeyImpl", "the keys of virtual key '" + std::to_string(code)
                   + "' are no string: unchanged");
        return;
    }
    // An alternative without a known key would count as held for ever.
    for (const KeySet& alternative : KeySet::parseAlternatives(alternatives))
        if (alternative.getKeys().empty())
            throw ScriptError("bind_vkey: '" + std::string(alternatives) + "' names no key in one of its alternatives;"
                              " virtual key " + std::to_string(code) + " is unchanged");
    setVirtualKey(code, alternatives);
}

void KeyBinder::unbindKeyImpl(LuaObject keys)
{
    removeBinding(KeySet::fromScript(keys));
}

void KeyBinder::unbindAllImpl()
{
    resetGroups();
}

void KeyBinder::beginGroupImpl(const char* name)
{
    if (name == nullptr)
    {
        logWarning("KeyBinder::beginGroupImpl", "the group name is no string");
        return;
    }
    BindingGroupRef& group = mGroups[name];
    if (!group)
        group = BindingGroupRef(new BindingGroup);
    mCurrentGroup = group;
}

void KeyBinder::endGroupImpl()
{
    mCurrentGroup = mDefaultGroup;
}

void KeyBinder::unbindGroupImpl(const char* name)
{
    if (name == nullptr)
    {
        logWarning("KeyBinder::unbindGroupImpl", "the group name is no string");
        return;
    }
    mGroups.erase(name);
}

void KeyBinder::enableBinderImpl()
{
    mEnabled = true;
}

void KeyBinder::disableBinderImpl()
{
    mEnabled = false;
}

void KeyBinder::setScriptFuncImpl(std::string name)
{
    mScriptFunc = std::move(name);
}

void KeyBinder::setScriptFuncMouseImpl(std::string name)
{
    mScriptFuncMouse = std::move(name);
}
