#pragma once

class AIUnit;

// One unit's hold on another that must end when the other leaves the battle
// (the unit it attacks, the unit it shoots at).  The unit held keeps the
// links that point at it in the order they took it, so that its removal
// reaches exactly the units that refer to it, in the same order on every
// machine, however many units the battle holds.  Every change of a link
// goes through attach(); a link is neither copied nor moved, as the held
// unit knows it by address.
class AIUnitLink
{
public:
    // `owner` is the unit the link belongs to, told when the held unit goes.
    explicit AIUnitLink(AIUnit* owner) : mOwner(owner) {}
    ~AIUnitLink() { attach(nullptr); }
    AIUnitLink(const AIUnitLink&) = delete;
    AIUnitLink& operator=(const AIUnitLink&) = delete;

    AIUnit* getOwner() const { return mOwner; }
    AIUnit* getHeld() const { return mHeld; }

protected:
    // The one place a link changes: the old unit forgets it, the new one
    // (may be null) learns it.
    void attach(AIUnit* unit);

private:
    // A held unit that is destroyed clears the links without the hand-over.
    friend class AIUnit;

    AIUnit* mOwner;
    AIUnit* mHeld = nullptr;
};

// A link that reads as a pointer to `T`, a unit kind: assigning a pointer
// or another link attaches, so no write of the field can skip the index.
template <class T>
class UnitLink : public AIUnitLink
{
public:
    explicit UnitLink(AIUnit* owner) : AIUnitLink(owner) {}
    UnitLink& operator=(T* unit)
    {
        attach(unit);
        return *this;
    }
    UnitLink& operator=(const UnitLink& other)
    {
        attach(other.get());
        return *this;
    }

    T* get() const { return static_cast<T*>(getHeld()); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
};
