#pragma once

#include "SmallObjectPool.h"

#include <cstdint>
#include <utility>

// The game's reference-counted pointer.  The count is not part of the object:
// it is a 4-byte block from a small-object pool, so any class can be shared.
// A raw pointer is wrapped once, when the object is made; every further
// reference is a copy of that one.  Counts are plain integers: a reference and
// all its copies belong to one thread at a time.
template <class T>
class SharedRef
{
public:
    SharedRef() = default;
    explicit SharedRef(T* object) : mObject(object)
    {
        if (object)
        {
            mCount = static_cast<std::int32_t*>(countPool().allocate());
            *mCount = 1;
        }
    }
    SharedRef(const SharedRef& other) : mObject(other.mObject), mCount(other.mCount) { addRef(); }
    SharedRef(SharedRef&& other) noexcept : mObject(other.mObject), mCount(other.mCount)
    {
        other.mObject = nullptr;
        other.mCount = nullptr;
    }
    // A reference to a related class (base or derived) shares the same count;
    // there is no type check: callers ask for the class they know it is.
    template <class U>
    SharedRef(const SharedRef<U>& other)
        : mObject(static_cast<T*>(other.get())), mCount(other.countPtr())
    {
        addRef();
    }
    ~SharedRef() { release(mObject, mCount); }

    SharedRef& operator=(const SharedRef& other)
    {
        assign(other.mObject, other.mCount);
        return *this;
    }
    SharedRef& operator=(SharedRef&& other) noexcept
    {
        if (this != &other)
        {
            if (mObject == other.mObject)
                return *this;   // same object: counts stay as they are
            T* oldObject = mObject;
            std::int32_t* oldCount = mCount;
            mObject = other.mObject;
            mCount = other.mCount;
            other.mObject = nullptr;
            other.mCount = nullptr;
            release(oldObject, oldCount);
        }
        return *this;
    }
    template <class U>
    SharedRef& operator=(const SharedRef<U>& other)
    {
        assign(static_cast<T*>(other.get()), other.countPtr());
        return *this;
    }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    bool isNull() const { return mObject == nullptr; }
    explicit operator bool() const { return mObject != nullptr; }
    int useCount() const { return mCount ? *mCount : 0; }
    std::int32_t* countPtr() const { return mCount; }

    void setNull() { SharedRef().swap(*this); }
    void swap(SharedRef& other) noexcept
    {
        std::swap(mObject, other.mObject);
        std::swap(mCount, other.mCount);
    }

    static SmallObjectPool& countPool() { return SmallObjectPool::forSize(sizeof(std::int32_t)); }

private:
    void addRef() const
    {
        if (mCount)
            ++*mCount;
    }
    void assign(T* object, std::int32_t* count)
    {
        if (mObject == object)
            return;
        if (count)
            ++*count;
        T* oldObject = mObject;
        std::int32_t* oldCount = mCount;
        mObject = object;
        mCount = count;
        release(oldObject, oldCount);
    }
    static void release(T* object, std::int32_t* count)
    {
        if (!count || --*count > 0)
            return;
        delete object;
        countPool().free(count);
    }

    T* mObject = nullptr;
    std::int32_t* mCount = nullptr;
};

template <class T, class U>
bool operator==(const SharedRef<T>& a, const SharedRef<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const SharedRef<T>& a, const SharedRef<U>& b) { return a.get() != b.get(); }

// Wraps a newly made object: makeShared<Foo>(args…).
template <class T, class... Args>
SharedRef<T> makeShared(Args&&... args)
{
    return SharedRef<T>(new T(std::forward<Args>(args)...));
}
