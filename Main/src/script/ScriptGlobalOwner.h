#pragma once

#include "ScriptContext.h"
#include "ScriptTarget.h"

#include <string>
#include <type_traits>
#include <vector>

// Base of the owners of globals with help texts (the console, the
// application's globals, the tactical registrars): registers each global in
// the current context and announces it to the completion list; the owner's
// end removes both again, by name.  The owner keeps the context it registered
// in, so it can remove its globals also after the script manager has gone.
class ScriptGlobalOwner : public ScriptTarget
{
public:
    const std::vector<std::string>& getGlobalNames() const { return mNames; }

protected:
    ScriptGlobalOwner() = default;
    ~ScriptGlobalOwner();
    ScriptGlobalOwner(const ScriptGlobalOwner&) = delete;
    ScriptGlobalOwner& operator=(const ScriptGlobalOwner&) = delete;

    // `member` belongs to the owner's concrete class.  Without a script
    // manager nothing is registered (logged).
    template <class Owner, class R, class... A>
    void registerGlobalWithHelp(const std::string& name, const std::string& help, R (Owner::*member)(A...))
    {
        registerWith(name, help, static_cast<Owner*>(this), member);
    }
    template <class Owner, class R, class... A>
    void registerGlobalWithHelp(const std::string& name, const std::string& help, R (Owner::*member)(A...) const)
    {
        registerWith(name, help, static_cast<Owner*>(this), member);
    }
    // The same with the arguments checked against `shape` (ScriptArgs); an
    // empty shape checks nothing.  A malformed shape is a programming fault:
    // std::invalid_argument.
    template <class Owner, class R, class... A>
    void registerGlobalWithHelp(const std::string& name, const std::string& help, const std::string& shape,
                                R (Owner::*member)(A...))
    {
        registerWith(name, help, static_cast<Owner*>(this), member, shape);
    }
    template <class Owner, class R, class... A>
    void registerGlobalWithHelp(const std::string& name, const std::string& help, const std::string& shape,
                                R (Owner::*member)(A...) const)
    {
        registerWith(name, help, static_cast<Owner*>(this), member, shape);
    }
    void unregisterGlobalWithHelp(const std::string& name);

private:
    template <class Owner, class Member>
    void registerWith(const std::string& name, const std::string& help, Owner* owner, Member member,
                      const std::string& shape = std::string())
    {
        static_assert(std::is_base_of<ScriptGlobalOwner, Owner>::value, "the owner registers its own members");
        requireValidShape(name, shape);
        if (!useCurrentContext(name))
            return;
        mContext->registerFunction(name, owner, member, ScriptArgs{name, shape, 1});
        announce(name, help);
    }
    static void requireValidShape(const std::string& name, const std::string& shape);
    bool useCurrentContext(const std::string& name);
    void announce(const std::string& name, const std::string& help);

    ScriptContextRef mContext;
    std::vector<std::string> mNames;
};
