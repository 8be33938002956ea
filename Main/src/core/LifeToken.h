#pragma once

#include <memory>

// Lets holders that must not keep an object alive (script tables, bound script
// functions) find out whether it still exists: they keep the weak reference,
// which expires when the object, and with it the token, is destroyed.  The
// token is made on first request, so objects nobody asks about pay one empty
// pointer.  A copy of an object is another object: copying never shares the
// token.  Main thread only.
class LifeToken
{
public:
    LifeToken() = default;
    LifeToken(const LifeToken&) {}
    LifeToken& operator=(const LifeToken&) { return *this; }

    std::weak_ptr<const void> weak() const
    {
        if (!mToken)
            mToken = std::make_shared<char>(0);
        return mToken;
    }

private:
    mutable std::shared_ptr<const char> mToken;
};
