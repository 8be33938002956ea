#pragma once

#include "Attribute.h"
#include "KeySet.h"
#include "ScriptContext.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class KeyBinderInput;
class LuaObject;

// Lua code bound to one combination of keys.
struct KeyBinding
{
    std::string script;
    std::int32_t timeout = 0;          // ms between two firings
    std::int32_t lastActivation = 0;   // the binder's clock at the last firing or at binding
};

// A named set of bindings that scripts switch on and off together.
struct BindingGroup
{
    bool active = true;
    // One binding per combination of keys; the map ignores the priority.
    std::map<KeySet, KeyBinding> bindings;
};
using BindingGroupRef = SharedRef<BindingGroup>;

// Turns held keys into script actions.  Each frame it lists the held keys
// (a held combination of a virtual key becomes that key's code), hands the
// mouse state and the key list to two optional script functions, and runs
// the code of at most one binding whose keys are exactly the held ones.
//
// One instance, made by the application when it registers its script globals
// and destroyed at shutdown; the tactical level saves and loads it as its
// section "KeyBinder".  Main thread only.
class KeyBinder : public ScriptTarget
{
public:
    static constexpr int DEFAULT_LIMIT = 10;
    static constexpr const char* DEFAULT_GROUP = "DEFAULT_GROUP";

    // Milliseconds of a free-running clock; the binder counts from its creation.
    using Clock = std::function<std::uint32_t()>;
    // Whether a modal overlay holds the input now.
    using ModalCheck = std::function<bool()>;

    // Defines the key constants and the binding functions as globals of
    // `context`, which also runs the bound code.  An empty clock is the engine
    // layer's tick count; an empty modal check asks the GUI system for its
    // current keeper.  Sets the global pointer first.
    explicit KeyBinder(const ScriptContextRef& context, Clock clock = Clock(), ModalCheck modal = ModalCheck());
    virtual ~KeyBinder();   // clears the global pointer last
    KeyBinder(const KeyBinder&) = delete;
    KeyBinder& operator=(const KeyBinder&) = delete;

    // Null outside the binder's life.
    static KeyBinder* getSingletonPtr() { return msSingleton; }
    static KeyBinder& getSingleton() { return *msSingleton; }

    // Once per frame, after the input was captured.
    void update(const KeyBinderInput& input);

    // Writes the binder's state into `node` (an object).  False for a null
    // node or one that is no object.
    bool save(const AttributeRef& node);
    // Restores what save wrote.  False (logged) when the current or default
    // group names no loaded group; the binder then stays exactly as it was.
    bool load(const AttributeRef& node);

    // In the current group: the binding of these keys is made or replaced
    // (its priority too) and counts as fired now.
    void addBinding(const KeySet& keys, const std::string& script, std::int32_t timeout);
    // From the first group in name order that binds these keys.
    void removeBinding(const KeySet& keys);
    // Unknown names change nothing.
    void setGroupActive(const std::string& name, bool active);
    // `code` 1000 to 1009; false for other codes and for an entry without
    // alternatives.
    bool isVirtualKeyDown(int code, const KeyStateSource& input) const;

    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    // A binding fired in this frame: camera controllers leave the keys alone.
    bool isEventHandled() const { return mEventHandled; }
    const std::string& getScriptFunc() const { return mScriptFunc; }
    void setScriptFunc(const std::string& name) { mScriptFunc = name; }
    const std::string& getScriptFuncMouse() const { return mScriptFuncMouse; }
    void setScriptFuncMouse(const std::string& name) { mScriptFuncMouse = name; }

    // The keys held in the last frame, after the virtual-key step.
    const std::vector<int>& getPressed() const { return mPressed; }
    const std::map<std::string, BindingGroupRef>& getGroups() const { return mGroups; }
    const BindingGroupRef& getCurrentGroup() const { return mCurrentGroup; }
    const BindingGroupRef& getDefaultGroup() const { return mDefaultGroup; }
    int getKeyCodeCount() const { return mKeyCodeCount; }
    // The binder's clock: milliseconds since its creation.
    std::uint32_t getTime() const;

private:
    void defineKeyConstants();
    void registerScriptFunctions();
    void resetGroups();
    void setVirtualKey(int code, const std::string& alternatives);
    int currentLimit() const;
    void callMouseFunction(const KeyBinderInput& input);
    void collectPressed(const KeyBinderInput& input);
    void substituteVirtualKey();
    void callKeyListFunction();
    void fireBinding(int limit);
    // The global `name` when it is a function; a missing one is logged once.
    bool findScriptFunction(const std::string& name, LuaObject& function);

    // The script functions.
    void bindKeyImpl(LuaObject keys, const char* code, int timeout);
    void bindVirtualKeyImpl(int code, const char* alternatives);
    void unbindKeyImpl(LuaObject keys);
    void unbindAllImpl();
    void beginGroupImpl(const char* name);
    void endGroupImpl();
    void unbindGroupImpl(const char* name);
    void enableBinderImpl();
    void disableBinderImpl();
    void setScriptFuncImpl(std::string name);
    void setScriptFuncMouseImpl(std::string name);

    static KeyBinder* msSingleton;

    std::map<std::string, BindingGroupRef> mGroups;   // name order decides which group wins
    BindingGroupRef mCurrentGroup;
    BindingGroupRef mDefaultGroup;
    std::int32_t mKeyCodeCount = 0;
    std::vector<int> mPressed;
    ScriptContextRef mContext;
    Clock mClock;
    ModalCheck mModal;
    std::uint32_t mClockStart = 0;
    bool mEnabled = true;
    bool mEventHandled = false;
    std::string mScriptFunc;
    std::string mScriptFuncMouse;

    std::vector<int> mPolledCodes;
    std::array<std::vector<KeySet>, 10> mVirtualKeys;
    std::set<std::string> mReportedFunctions;   // missing script functions already logged
};
