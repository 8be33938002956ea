/*
 * Turns panel commands into network chunks and back. A write function puts the player in the
 * chunk's own field and appends the rest to the payload, passing a cursor from one put call to the
 * next. The matching read function takes the fields in the same order through a reader that
 * remembers its first error. Nothing in the payload names the fields, so a write and its read must
 * be changed together. Results reach the caller only once the whole record has been read without
 * error.
 */
#include "TLUIPanelRecords.h"

#include "NetDataChunk.h"

#include <cstring>

namespace
{
// Walks a received payload; every read is checked against the payload's
// size, so a short or lying record ends the walk instead of reading zeros.
class PanelPayloadReader
{
public:
    // Keeps only a reference, so the chunk must outlive the reader.
    explicit PanelPayloadReader(const NetDataChunk& chunk) : mChunk(chunk) {}

    template <class T>
    T value()
    {
        // After a failed read the result is zero and the offset stays, so callers can read on and
        // ask finish once at the end. The bytes are copied because the offset may not be aligned
        // for T.
        T result{};
        if (take(sizeof(T)))
        {
            std::memcpy(&result, mChunk.data + mOffset, sizeof(T));
            mOffset += sizeof(T);
        }
        return result;
    }
    bool flag()
    {
        const auto byte = value<std::uint8_t>();
        // Only 0 and 1 are accepted, so a byte of 2 fails the record. An error already noted is
        // kept, as it came first.
        if (byte > 1 && mError.empty())
            mError = "a flag holds " + std::to_string(byte);
        return byte == 1;
    }
    std::string text()
    {
        // A 16-bit length comes before the characters. Length 0 is a valid empty text; only finish
        // tells it from the empty text returned after a failure.
        const auto length = value<std::uint16_t>();
        if (!take(length))
            return std::string();
        std::string result(reinterpret_cast<const char*>(mChunk.data + mOffset), length);
        mOffset += length;
        return result;
    }
    bool finish(std::string& error) const
    {
        error = mError;
        return mError.empty();
    }

private:
    bool take(std::size_t length)
    {
        // A size above the limit counts as 0, so nothing is read from such a chunk. The length is
        // compared with what remains, which cannot overflow as a sum could: with size 10 and
        // offset 8, a length of 4 exceeds the remaining 2 and is refused.
        const std::size_t size = mChunk.size <= NetDataChunk::MAX_DATA ? mChunk.size : 0;
        if (!mError.empty() || mOffset > size || length > size - mOffset)
        {
            if (mError.empty())
                mError = "the payload ends early";
            return false;
        }
        return true;
    }

    const NetDataChunk& mChunk;
    std::size_t mOffset = 0;
    std::string mError;
};

std::uint8_t* endOf(NetDataChunk& chunk) { return chunk.data + chunk.size; }

std::uint8_t* putFlag(NetDataChunk& chunk, std::uint8_t* cursor, bool on)
{
    return chunk.putValue(cursor, static_cast<std::uint8_t>(on ? 1 : 0));
}
}

bool TLUIActionRecord::operator==(const TLUIActionRecord& other) const
{
    return player == other.player && action == other.action && shiftDown == other.shiftDown
           && ctrlDown == other.ctrlDown && shiftNeeded == other.shiftNeeded && ctrlNeeded == other.ctrlNeeded
           && scripted == other.scripted;
}

bool TLUIPriorityRecord::operator==(const TLUIPriorityRecord& other) const
{
    return player == other.player && unitName == other.unitName && classIndex == other.classIndex
           && step == other.step;
}

bool TLUITakeoffRecord::operator==(const TLUITakeoffRecord& other) const
{
    return player == other.player && templateName == other.templateName && groupUnitName == other.groupUnitName
           && count == other.count;
}

void TLUIPanelRecords::write(NetDataChunk& chunk, const TLUIActionRecord& record)
{
    chunk.player = static_cast<std::uint8_t>(record.player);
    std::uint8_t* cursor = chunk.putString(endOf(chunk), record.action);
    cursor = putFlag(chunk, cursor, record.shiftDown);
    cursor = putFlag(chunk, cursor, record.ctrlDown);
    cursor = putFlag(chunk, cursor, record.shiftNeeded);
    cursor = putFlag(chunk, cursor, record.ctrlNeeded);
    putFlag(chunk, cursor, record.scripted);
}

void TLUIPanelRecords::write(NetDataChunk& chunk, const TLUIPriorityRecord& record)
{
    chunk.player = static_cast<std::uint8_t>(record.player);
    std::uint8_t* cursor = chunk.putString(endOf(chunk), record.unitName);
    cursor = chunk.putValue(cursor, record.classIndex);
    chunk.putValue(cursor, record.step);
}

void TLUIPanelRecords::write(NetDataChunk& chunk, const TLUITakeoffRecord& record)
{
    chunk.player = static_cast<std::uint8_t>(record.player);
    std::uint8_t* cursor = chunk.putString(endOf(chunk), record.templateName);
    cursor = chunk.putString(cursor, record.groupUnitName);
    chunk.putValue(cursor, record.count);
}

void TLUIPanelRecords::writeStance(NetDataChunk& chunk, std::uint8_t player, std::uint32_t value)
{
    chunk.player = player;
    chunk.putValue(endOf(chunk), value);
}

bool TLUIPanelRecords::read(const NetDataChunk& chunk, TLUIActionRecord& record, std::string& error)
{
    PanelPayloadReader in(chunk);
    // Filled locally, so that a payload that breaks off halfway leaves the caller's record as it
    // was.
    TLUIActionRecord read;
    read.player = chunk.player;
    read.action = in.text();
    read.shiftDown = in.flag();
    read.ctrlDown = in.flag();
    read.shiftNeeded = in.flag();
    read.ctrlNeeded = in.flag();
    read.scripted = in.flag();
    if (!in.finish(error))
        return false;
    record = read;
    return true;
}

bool TLUIPanelRecords::read(const NetDataChunk& chunk, TLUIPriorityRecord& record, std::string& error)
{
    PanelPayloadReader in(chunk);
    TLUIPriorityRecord read;
    read.player = chunk.player;
    read.unitName = in.text();
    // The types named here set how many bytes are taken and have to match the members that write
    // passes to putValue.
    read.classIndex = in.value<std::uint32_t>();
    read.step = in.value<std::int32_t>();
    if (!in.finish(error))
        return false;
    record = read;
    return true;
}

bool TLUIPanelRecords::read(const NetDataChunk& chunk, TLUITakeoffRecord& record, std::string& error)
{
    PanelPayloadReader in(chunk);
    TLUITakeoffRecord read;
    read.player = chunk.player;
    read.templateName = in.text();
    read.groupUnitName = in.text();
    read.count = in.value<std::uint32_t>();
    // The count is checked only after this, since a payload that ended early gives a count of 0
    // and would be reported as a wrong count instead of a short payload.
    if (!in.finish(error))
        return false;
    // Each aircraft launched is a step of the launch loop: a peer's huge
    // count would hold every machine in it.
    if (read.count < 1 || read.count > TLUITakeoffRecord::MAX_COUNT)
    {
        error = "a take-off of " + std::to_string(read.count) + " aircraft";
        return false;
    }
    record = read;
    return true;
}

bool TLUIPanelRecords::readStance(const NetDataChunk& chunk, std::uint32_t& value, std::string& error)
{
    PanelPayloadReader in(chunk);
    const auto read = in.value<std::uint32_t>();
    if (!in.finish(error))
        return false;
    value = read;
    return true;
}
