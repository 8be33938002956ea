/*
 * Gives the network tests their byte conversions, message encoding, hand-built description blocks
 * and a heap probe. The probe works by replacing the global operator new and delete for the whole
 * program this is linked into, and it records sizes only between start and stop. Its state is two
 * atomics, because any thread may allocate while a test is measuring.
 */
#include "NetTestSupport.h"

#include "NetField.h"
#include "NetMessages.h"
#include "QMCC.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>

// Splits on white space, so the bytes must be separated: "0203" is read as one number, 0x203, and
// cut to the single byte 03. Text that does not start as a hex number makes stoul throw.
Bytes hexBytes(const std::string& hex)
{
    Bytes bytes;
    std::istringstream in(hex);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

std::string toHex(const Bytes& bytes)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char pair[4];
    for (std::uint8_t byte : bytes)
    {
        std::snprintf(pair, sizeof(pair), text.empty() ? "%02X" : " %02X", byte);
        text += pair;
    }
    return text;
}

Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes joined(a);
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

Bytes encodeMessage(const NetMessage& message)
{
    Bytes bytes(message.getSize());
    const std::uint8_t* end = message.write(bytes.data());
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(end - bytes.data())) << "type " << message.getType();
    return bytes;
}

ObjectAttributeRef makeForcesTree()
{
    ObjectAttributeRef fleet = makeObjectAttribute("Fleet");
    for (const char* name : {"Ship1", "Ship2"})
    {
        ObjectAttributeRef ship = getChildObject(fleet, name, true);
        getChildAttribute<StringAttribute>(ship, "Modification", true)->setValue("Ships.Destroyer.Prototype");
        getChildAttribute<IntegerAttribute>(ship, "Crew", true)->setValue(212);
    }
    return fleet;
}

// A null tree gives an empty text, so callers can compare a missing tree without checking first.
std::string treeText(const AttributeRef& tree)
{
    return tree ? QMCC::saveTreeToText(tree) : std::string();
}

namespace
{
std::atomic<bool> gProbing{false};
std::atomic<std::size_t> gLargest{0};

void* allocate(std::size_t size)
{
    if (gProbing.load(std::memory_order_relaxed))
    {
        std::size_t seen = gLargest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen with the current maximum, so the loop ends once this size
        // is stored or another thread has recorded one at least as large.
        while (size > seen && !gLargest.compare_exchange_weak(seen, size))
        {
        }
    }
    // malloc may return null for zero bytes, but operator new must return a valid pointer, so one
    // byte is asked for instead.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
}

namespace AllocationProbe
{
void start()
{
    // Reset before probing is switched on, so that no size recorded by the new measurement is
    // wiped.
    gLargest = 0;
    gProbing = true;
}

std::size_t stop()
{
    gProbing = false;
    return gLargest;
}
}

// The test program's heap goes through the probe.  Every form is replaced, so
// that blocks are always taken and given back by the same pair of functions.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // This form is noexcept: an exception leaving it would end the program, so failure is turned
    // into null.
    try
    {
        return allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

Bytes descriptionBlockWithForcesText(std::uint16_t type, const std::string& text, std::uint32_t number)
{
    // Holds the buffer's capacity going into compress and the actual packed length coming out,
    // which is why the buffer is shrunk afterwards.
    uLongf packedSize = compressBound(text.size());
    Bytes packed(packedSize);
    EXPECT_EQ(Z_OK, compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    packed.resize(packedSize);
    Bytes forces(NetVarIntField::sizeOf(static_cast<std::uint32_t>(text.size())) +
                 NetVarIntField::sizeOf(static_cast<std::uint32_t>(packedSize)));
    // The inner call writes the unpacked size and returns the position behind it, where the outer
    // call puts the packed size.
    NetVarIntField::encode(NetVarIntField::encode(forces.data(), static_cast<std::uint32_t>(text.size())),
                           static_cast<std::uint32_t>(packedSize));
    // The payload is the kind byte, both sizes, then the packed text.
    forces = concat(concat(Bytes{NPK_FORCES}, forces), packed);
    // Without a payload the description ends in the kind byte "none"; the
    // player-description message has its version (0) behind it.
    Bytes block;
    if (type == NMT_PLAYER_CREATED)
    {
        NetMsgPlayerCreated created;
        created.number = number;
        block = encodeMessage(created);
    }
    else
    {
        NetMsgPlayerDescription description;
        description.number = number;
        block = encodeMessage(description);
    }
    // Number of bytes after the kind byte: the forces replace that byte, and whatever followed it
    // is put back behind them.
    const std::size_t behind = type == NMT_PLAYER_CREATED ? 0 : 1;
    EXPECT_EQ(NPK_NONE, block[block.size() - 1 - behind]);
    const Bytes tail(block.end() - static_cast<std::ptrdiff_t>(behind), block.end());
    block.resize(block.size() - 1 - behind);
    return concat(concat(block, forces), tail);
}

// Nothing is ever closed, so the text ends with all its levels open. At 17 characters a level it
// is about 680,000 characters long, yet so repetitive that it packs small.
std::string forcesNestedBehind(const std::string& form)
{
    std::string text = "<root><object name=\"S\">" + form;
    for (int i = 0; i < 40000; ++i)
        text += "<object name=\"a\">";
    return text;
}
