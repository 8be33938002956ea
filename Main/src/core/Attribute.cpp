/*
 * Turns attribute values into text and back, and creates attributes from a type code or type name.
 * Each toString reads through the attribute's holder and each fromString ends in setValue, so
 * reading text into a bound attribute writes to the bound member. Binary and wide-string values
 * travel as base64, numbers through the ValueText helpers.
 */
#include "Attribute.h"

#include "Base64.h"
#include "Log.h"
#include "ObjectAttribute.h"
#include "ValueText.h"

#include <vector>

const std::string& attributeTypeName(int typeCode)
{
    // Indexed by type code, so the order must follow AttributeTypeCode.
    static const std::string names[] = {"binary", "boolean", "widestring", "integer", "float", "string", "object"};
    static const std::string none;
    return typeCode >= 0 && typeCode <= ATTR_OBJECT ? names[typeCode] : none;
}

namespace
{
std::string encode(const unsigned char* bytes, std::size_t length)
{
    // Sized so that encoding cannot run out.
    std::vector<char> text(base64EncodedLength(length) + 10);
    base64Encode(bytes, length, text.data(), text.size());
    // The vector starts zero-filled and base64 text contains no zero byte, so the string ends
    // where the encoded text does.
    return std::string(text.data());
}
}

std::string BinaryAttribute::toString() const
{
    const ByteBufferRef buffer = readValue();
    return buffer ? encode(buffer->data(), buffer->size()) : std::string();
}

void BinaryAttribute::fromString(const std::string& text)
{
    // Three bytes for every four characters, plus room for an incomplete last group: 10 characters
    // give 2 * 3 + 3 = 9 bytes. The extra 3 also keep the buffer non-empty for empty text.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t count = 0;
    if (base64Decode(text.c_str(), bytes.data(), bytes.size(), &count) != 0)
    {
        logWarning("BinaryAttribute::fromString", "'" + getName() + "' holds text that is not base64");
        // A failed decode stores an empty buffer, not the bytes decoded before the error.
        count = 0;
    }
    setValue(ByteBufferRef(new ByteBuffer(bytes.data(), static_cast<std::uint32_t>(count))));
}

std::string BooleanAttribute::toString() const
{
    return readValue() ? "true" : "false";
}

void BooleanAttribute::fromString(const std::string& text)
{
    // Exact comparison: "True" and "1" both give false.
    setValue(text == "true");
}

std::string WideStringAttribute::toString() const
{
    const StringW value = readValue();
    std::vector<unsigned char> bytes;
    bytes.reserve(value.size() * 2);
    for (char16_t unit : value)
    {
        // The byte order is fixed here, whatever the machine's: 0x20AC becomes AC 20, and
        // fromString joins the pair again in the same order.
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));   // low byte first
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return encode(bytes.data(), bytes.size());
}

void WideStringAttribute::fromString(const std::string& text)
{
    // Zero-filled, so a decode that stops part-way leaves the units before it.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 4, 0);
    base64Decode(text.c_str(), bytes.data(), bytes.size());
    StringW value;
    // The decoded length is not needed: the spare zero bytes end the value. Three decoded bytes in
    // a 7-byte buffer give two units at most, then a zero pair stops the loop. The bound i + 1
    // keeps an odd last byte from being read as half a pair.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        value.push_back(unit);
    }
    setValue(value);
}

std::string IntegerAttribute::toString() const
{
    return formatInt(readValue());
}

void IntegerAttribute::fromString(const std::string& text)
{
    setValue(parseInt(text));
}

std::string FloatAttribute::toString() const
{
    // The value is a double whatever member it came from: it is written to
    // read back as that double, not merely as the float nearest to it.
    return formatDoubleExact(readValue());
}

void FloatAttribute::fromString(const std::string& text)
{
    setValue(parseFloat(text));
}

std::string StringAttribute::toString() const
{
    return readValue();
}

void StringAttribute::fromString(const std::string& text)
{
    setValue(text);
}

AttributeRef createAttribute(int typeCode, const std::string& name)
{
    switch (typeCode)
    {
    case ATTR_OBJECT: return AttributeRef(new ObjectAttribute(name));
    case ATTR_STRING: return AttributeRef(new StringAttribute(name));
    case ATTR_FLOAT: return AttributeRef(new FloatAttribute(name));
    case ATTR_INTEGER: return AttributeRef(new IntegerAttribute(name));
    case ATTR_WIDESTRING: return AttributeRef(new WideStringAttribute(name));
    case ATTR_BOOLEAN: return AttributeRef(new BooleanAttribute(name));
    // Binary gets a buffer explicitly, because a default ByteBufferRef is null.
    case ATTR_BINARY: return AttributeRef(new BinaryAttribute(name, makeByteBuffer()));
    default: return AttributeRef();
    }
}

AttributeRef createAttributeByTypeName(const std::string& typeName, const std::string& name)
{
    static const int order[] = {ATTR_OBJECT, ATTR_STRING, ATTR_FLOAT, ATTR_INTEGER,
                                ATTR_WIDESTRING, ATTR_BOOLEAN, ATTR_BINARY};
    // The seven names differ, so the order of the search does not affect the result. An empty type
    // name matches none of them and gives null.
    for (int code : order)
        if (typeName == attributeTypeName(code))
            return createAttribute(code, name);
    return AttributeRef();
}
