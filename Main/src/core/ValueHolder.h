#pragma once

#include "SmallObjectPool.h"

#include <type_traits>

// Where an attribute's value lives: inside an owning holder, or in a member of
// another object (MemberBinding), which is how classes save and load themselves.
template <class T>
class ValueHolder
{
public:
    virtual ~ValueHolder() = default;
    virtual void get(T& out) const = 0;
    virtual T get() const = 0;
    // For a binding whose member type differs from T this is a scratch copy:
    // writes to it do not reach the member.  The tree uses it on maps only.
    virtual T& getRef() = 0;
    virtual void set(const T& value) = 0;
};

// An owning holder.  Holders are many and tiny, so they live in the pools.
template <class T>
class OwnedValue final : public ValueHolder<T>
{
public:
    explicit OwnedValue(T value) : mValue(std::move(value)) {}
    void get(T& out) const override { out = mValue; }
    T get() const override { return mValue; }
    T& getRef() override { return mValue; }
    void set(const T& value) override { mValue = value; }

    static void* operator new(std::size_t size) { return SmallObjectPool::forSize(size).allocate(); }
    static void operator delete(void* p, std::size_t size) { SmallObjectPool::forSize(size).free(p); }

private:
    T mValue;
};

// A holder that reads and writes a member of another object, converting
// between the attribute's value type T and the member's type M (float⇄double,
// int⇄uint8/uint16 cut to the member's width).  It owns nothing: the object
// must outlive every attribute using the binding, or they are detached first.
template <class T, class M>
class MemberBinding final : public ValueHolder<T>
{
public:
    explicit MemberBinding(M* member) : mMember(member) {}
    void get(T& out) const override { out = get(); }
    T get() const override { return static_cast<T>(*mMember); }
    T& getRef() override
    {
        if constexpr (std::is_same<T, M>::value)
            return *mMember;
        else
        {
            mScratch = get();
            return mScratch;
        }
    }
    void set(const T& value) override { *mMember = static_cast<M>(value); }

private:
    M* mMember;
    T mScratch{};
};
