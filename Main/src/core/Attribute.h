#pragma once

#include "ByteBuffer.h"
#include "LifeToken.h"
#include "SharedRef.h"
#include "TextConvert.h"
#include "ValueHolder.h"

#include <cstdint>
#include <map>
#include <string>

// Type codes and type names are part of the file format and of the script
// interface: never renumber them.
enum AttributeTypeCode
{
    ATTR_BINARY = 0,
    ATTR_BOOLEAN = 1,
    ATTR_WIDESTRING = 2,
    ATTR_INTEGER = 3,
    ATTR_FLOAT = 4,
    ATTR_STRING = 5,
    ATTR_OBJECT = 6
};

class Attribute;
class ObjectAttribute;
using AttributeRef = SharedRef<Attribute>;
// Children by name in unsigned byte order: "B" before "a", "Unit" before "Unit1".
// This order is the order of iteration, writing and merging.
using AttributeMap = std::map<std::string, AttributeRef>;
using AttributeMapRef = SharedRef<AttributeMap>;
using ByteBufferRef = SharedRef<ByteBuffer>;

// "binary", "boolean", "widestring", "integer", "float", "string", "object";
// the empty string for a code outside 0 to 6.
const std::string& attributeTypeName(int typeCode);

// A named, typed value of the data tree.  Lives as long as a SharedRef to it
// exists (its parent's map holds one).  Main thread only.
class Attribute
{
public:
    explicit Attribute(std::string name) : mName(std::move(name)) {}
    virtual ~Attribute() = default;
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    virtual int typeCode() const = 0;
    virtual const std::string& typeName() const = 0;
    virtual std::string toString() const = 0;
    virtual void fromString(const std::string& text) = 0;
    // A new attribute (named `name`, or this one's name when null) sharing this
    // one's value; an object gets its own map of shared children, wholly
    // independent copies when `detachChildren` is set.
    virtual AttributeRef share(const std::string* name = nullptr, bool detachChildren = false) const = 0;
    // Gives the attribute an owning holder with a copy of its current value.
    virtual void detach() = 0;

    const std::string& getName() const { return mName; }
    // Renaming an attribute that is a child goes through ObjectAttribute::renameChild.
    void setName(const std::string& name) { mName = name; }
    bool getSave() const { return mSave; }
    void setSave(bool save) { mSave = save; }
    // Script node tables refer to attributes without owning them; this tells
    // them whether the attribute still exists.
    std::weak_ptr<const void> lifeToken() const { return mLife.weak(); }

private:
    std::string mName;
    bool mSave = true;
    LifeToken mLife;
};

// The common part of the seven attribute classes: one holder of the value type.
template <class Derived, class T, int Code>
class TypedAttribute : public Attribute
{
public:
    using ValueType = T;
    using Holder = ValueHolder<T>;
    using HolderRef = SharedRef<Holder>;
    static constexpr int TYPE_CODE = Code;

    TypedAttribute(std::string name, T value)
        : Attribute(std::move(name)), mHolder(new OwnedValue<T>(std::move(value)))
    {
    }

    int typeCode() const override { return Code; }
    const std::string& typeName() const override { return attributeTypeName(Code); }

    T readValue() const { return mHolder->get(); }
    void setValue(const T& value) { mHolder->set(value); }
    const HolderRef& getHolder() const { return mHolder; }

    // With `copyValue` the new holder (for a binding: the bound member) first
    // receives the current value: that is how loading fills members.
    void attachHolder(const HolderRef& holder, bool copyValue)
    {
        if (copyValue)
            holder->set(mHolder->get());
        mHolder = holder;
    }

    // Binds the value to `member` of another object; `loading` copies the
    // attribute's value into the member first.
    template <class M>
    void bind(M& member, bool loading)
    {
        attachHolder(HolderRef(new MemberBinding<T, M>(&member)), loading);
    }

    void detach() override { attachHolder(HolderRef(new OwnedValue<T>(mHolder->get())), false); }

    AttributeRef share(const std::string* name = nullptr, bool = false) const override
    {
        return AttributeRef(new Derived(name ? *name : getName(), mHolder));
    }

protected:
    // An attribute sharing an existing holder.
    TypedAttribute(std::string name, const HolderRef& holder)
        : Attribute(std::move(name)), mHolder(holder)
    {
    }

    HolderRef mHolder;
};

#define QM_DECLARE_LEAF_ATTRIBUTE(Class, T, Code)                                       \
    class Class final : public TypedAttribute<Class, T, Code>                          \
    {                                                                                  \
    public:                                                                            \
        explicit Class(std::string name = std::string(), T value = T())                \
            : TypedAttribute(std::move(name), std::move(value)) {}                     \
        Class(std::string name, const HolderRef& holder)                               \
            : TypedAttribute(std::move(name), holder) {}                               \
        std::string toString() const override;                                         \
        void fromString(const std::string& text) override;                             \
    }

QM_DECLARE_LEAF_ATTRIBUTE(BinaryAttribute, ByteBufferRef, ATTR_BINARY);
QM_DECLARE_LEAF_ATTRIBUTE(BooleanAttribute, bool, ATTR_BOOLEAN);
QM_DECLARE_LEAF_ATTRIBUTE(WideStringAttribute, StringW, ATTR_WIDESTRING);
QM_DECLARE_LEAF_ATTRIBUTE(IntegerAttribute, std::int32_t, ATTR_INTEGER);
QM_DECLARE_LEAF_ATTRIBUTE(FloatAttribute, double, ATTR_FLOAT);
QM_DECLARE_LEAF_ATTRIBUTE(StringAttribute, std::string, ATTR_STRING);

#undef QM_DECLARE_LEAF_ATTRIBUTE

// A new attribute with the type's default value, not added anywhere; null for
// a code outside 0 to 6 or an unknown type name (names are case-sensitive).
AttributeRef createAttribute(int typeCode, const std::string& name);
AttributeRef createAttributeByTypeName(const std::string& typeName, const std::string& name);
