/*
 * Turns the session layer's control blocks into bytes and back. Encoders append their fields
 * through BlockWriter and hand over the buffer; decoders of blocks with fields read them in the
 * same order through BlockReader, whose failure sticks, so one check at the end judges the whole
 * block. An encoder and its decoder must therefore change together, in server and client alike.
 * Result names for logs and ENet's one-time set-up live here too.
 */
#include "NetSessionProtocol.h"

#include <enet/enet.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

const NetApplicationId NET_APPLICATION_ID = {0x3a, 0x7c, 0x51, 0x0e, 0x9b, 0x42, 0x4d, 0x6f,
                                             0xa1, 0x28, 0xd3, 0x5e, 0x90, 0x17, 0xc4, 0x6b};

namespace
{
using Tag = std::array<std::uint8_t, 4>;
constexpr Tag HELLO_TAG = {'Q', 'M', 'H', 'I'};
constexpr Tag ACCEPT_TAG = {'Q', 'M', 'O', 'K'};
constexpr Tag QUERY_TAG = {'Q', 'M', 'S', 'Q'};
constexpr Tag ANSWER_TAG = {'Q', 'M', 'S', 'A'};

class BlockWriter
{
public:
    void put(const std::uint8_t* data, std::size_t size) { mBytes.insert(mBytes.end(), data, data + size); }
    void putTag(const Tag& tag) { put(tag.data(), tag.size()); }
    // Lowest byte first, whatever the machine's own order: 0x12345678 goes out as 78 56 34 12.
    void putU32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    void putU64(std::uint64_t value)
    {
        putU32(static_cast<std::uint32_t>(value));
        putU32(static_cast<std::uint32_t>(value >> 32));
    }
    // The count is in UTF-16 units, not bytes: "Al" becomes 02 00 00 00 41 00 6C 00.
    void putText(const StringW& text)
    {
        putU32(static_cast<std::uint32_t>(text.size()));
        for (char16_t unit : text)
        {
            mBytes.push_back(static_cast<std::uint8_t>(unit));
            mBytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    std::vector<std::uint8_t> take() { return std::move(mBytes); }

private:
    std::vector<std::uint8_t> mBytes;
};

// Every read checks what is left first; once a read fails, ok() stays false.
class BlockReader
{
public:
    // Null data counts as empty, so a read of any bytes fails before the pointer is used. The
    // bytes are borrowed and must outlive the reader.
    BlockReader(const std::uint8_t* data, std::size_t size) : mData(data), mLeft(data ? size : 0) {}

    bool ok() const { return mOk; }
    bool atEnd() const { return mLeft == 0; }
    // A failed read consumes nothing and leaves out as it was, so callers preset it to something
    // harmless.
    bool get(std::uint8_t* out, std::size_t size)
    {
        if (!mOk || size > mLeft)
            return mOk = false;
        std::memcpy(out, mData, size);
        mData += size;
        mLeft -= size;
        return true;
    }
    bool expectTag(const Tag& tag)
    {
        Tag seen{};
        // A wrong tag has been read without trouble, so the failure must be recorded here for the
        // final ok() to see it.
        return get(seen.data(), seen.size()) && (seen == tag || (mOk = false));
    }
    std::uint32_t getU32()
    {
        // Zeroed because get() writes nothing on failure: the result is then 0, and only ok()
        // tells it from a real 0.
        std::uint8_t bytes[4] = {};
        get(bytes, 4);
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    std::uint64_t getU64()
    {
        // Read in a statement of its own: within one expression the order of the two getU32()
        // calls would not be fixed.
        const std::uint64_t low = getU32();
        return low | static_cast<std::uint64_t>(getU32()) << 32;
    }
    // The count is checked against the bytes that are really there before
    // anything is allocated, so a lying count costs nothing.
    StringW getText(std::uint32_t maxUnits)
    {
        const std::uint32_t count = getU32();
        // Dividing what is left, rather than doubling the count, cannot overflow. With 10 bytes
        // left a count of 6 fails, since 6 > 5.
        if (!mOk || count > maxUnits || count > mLeft / 2)
        {
            mOk = false;
            return StringW();
        }
        StringW text(count, u'\0');
        for (char16_t& unit : text)
        {
            unit = static_cast<char16_t>(mData[0] | mData[1] << 8);
            mData += 2;
        }
        mLeft -= 2 * static_cast<std::size_t>(count);
        return text;
    }

private:
    const std::uint8_t* mData;
    std::size_t mLeft;
    bool mOk = true;
};

// Looks at the first four bytes only; whatever follows the tag is for the caller to check.
bool hasTag(const std::uint8_t* data, std::size_t size, const Tag& tag)
{
    return data && size >= tag.size() && std::memcmp(data, tag.data(), tag.size()) == 0;
}

// Session names are shown in the join list; a longer one is not a name.
constexpr std::uint32_t MAX_SESSION_NAME_UNITS = 256;
}

const char* getNetResultName(NetResult result)
{
    switch (result)
    {
    case NetResult::Ok: return "NET_OK";
    case NetResult::AlreadyActive: return "NETERR_ALREADYACTIVE";
    case NetResult::NotActive: return "NETERR_NOTACTIVE";
    case NetResult::SocketFailed: return "NETERR_SOCKETFAILED";
    case NetResult::InvalidAddress: return "NETERR_INVALIDADDRESS";
    case NetResult::InvalidName: return "NETERR_INVALIDNAME";
    case NetResult::BlockTooLarge: return "NETERR_BLOCKTOOLARGE";
    case NetResult::NoSuchPlayer: return "NETERR_NOSUCHPLAYER";
    case NetResult::SendFailed: return "NETERR_SENDFAILED";
    case NetResult::WrongThread: return "NETERR_WRONGTHREAD";
    }
    // Reached only by a value that is none of the enumerators.
    return "NETERR_UNKNOWN";
}

// The block is 32 bytes plus two per name unit: tag 4, application 16, token 8, count 4. The
// name's length is not checked here, but decodeNetHello refuses more than NET_MAX_NAME_UNITS.
std::vector<std::uint8_t> encodeNetHello(const NetHello& hello)
{
    BlockWriter out;
    out.putTag(HELLO_TAG);
    out.put(hello.application.data(), hello.application.size());
    out.putU64(hello.token);
    out.putText(hello.name);
    return out.take();
}

bool decodeNetHello(const std::uint8_t* data, std::size_t size, NetHello& hello)
{
    BlockReader in(data, size);
    in.expectTag(HELLO_TAG);
    in.get(hello.application.data(), hello.application.size());
    hello.token = in.getU64();
    hello.name = in.getText(NET_MAX_NAME_UNITS);
    // Bytes after the name make the hello invalid. On false, hello may already be partly filled
    // and must not be used.
    return in.ok() && in.atEnd();
}

std::vector<std::uint8_t> encodeNetAccept()
{
    BlockWriter out;
    out.putTag(ACCEPT_TAG);
    return out.take();
}

bool isNetAccept(const std::uint8_t* data, std::size_t size)
{
    // The size must match exactly, as a longer block that merely starts with the tag is no accept.
    return size == ACCEPT_TAG.size() && hasTag(data, size, ACCEPT_TAG);
}

bool hasNetSearchQueryTag(const std::uint8_t* data, std::size_t size)
{
    return hasTag(data, size, QUERY_TAG);
}

bool hasNetSearchAnswerTag(const std::uint8_t* data, std::size_t size)
{
    return hasTag(data, size, ANSWER_TAG);
}

std::vector<std::uint8_t> encodeNetSearchQuery(const NetApplicationId& application)
{
    BlockWriter out;
    out.putTag(QUERY_TAG);
    out.put(application.data(), application.size());
    return out.take();
}

bool isNetSearchQuery(const std::uint8_t* data, std::size_t size)
{
    BlockReader in(data, size);
    NetApplicationId application{};
    in.expectTag(QUERY_TAG);
    in.get(application.data(), application.size());
    // Exactly 20 bytes pass: the tag and our identifier.
    return in.ok() && in.atEnd() && application == NET_APPLICATION_ID;
}

// With a 10-unit session name the answer has 4 + 16 + 4 + 20 + 524 = 568 bytes.
std::vector<std::uint8_t> encodeNetSearchAnswer(const NetSearchAnswer& answer)
{
    BlockWriter out;
    out.putTag(ANSWER_TAG);
    out.put(NET_APPLICATION_ID.data(), NET_APPLICATION_ID.size());
    out.putText(answer.sessionName);
    out.put(answer.description.data(), answer.description.size());
    return out.take();
}

bool decodeNetSearchAnswer(const std::uint8_t* data, std::size_t size, NetSearchAnswer& answer)
{
    BlockReader in(data, size);
    NetApplicationId application{};
    in.expectTag(ANSWER_TAG);
    in.get(application.data(), application.size());
    answer.sessionName = in.getText(MAX_SESSION_NAME_UNITS);
    in.get(answer.description.data(), answer.description.size());
    return in.ok() && in.atEnd() && application == NET_APPLICATION_ID;
}

// The first call's outcome is kept for the life of the process: after a failure later calls return
// false without trying again. Threads arriving during the first call wait for it, so all read a
// settled value.
bool ensureEnetInitialized()
{
    static std::once_flag once;
    static bool initialized = false;
    std::call_once(once, [] {
        initialized = enet_initialize() == 0;
        if (initialized)
            std::atexit(enet_deinitialize);
    });
    return initialized;
}
