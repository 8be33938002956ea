#pragma once

#include <OgreExt/Exception.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// The payload of one tactical command on its way through the network: the
// tactical level fills it on the main thread, the network client carries it in
// a data packet, and every machine hands it back to the tactical level to read.
// A command kind's writer and reader put and get the same values in the same
// order; the chunk itself knows nothing about them.
class NetDataChunk
{
public:
    static constexpr std::size_t MAX_DATA = 2000;
    // Player, then the 16-bit size, then the payload bytes.
    static constexpr std::size_t WIRE_HEADER_SIZE = 3;

    std::uint8_t player = 0;   // on whose behalf the command is given
    std::uint16_t size = 0;    // payload bytes written so far
    // Zero behind `size`, so that a reader running past the payload gets zeros.
    std::uint8_t data[MAX_DATA] = {};

    // Copies `length` bytes to `cursor` (a position inside `data`) and grows the
    // size.  A chunk that would grow past MAX_DATA throws engine exception 4 and
    // writes nothing: the command is lost, the caller decides what follows.
    std::uint8_t* putData(std::uint8_t* cursor, const void* source, std::size_t length)
    {
        const std::size_t offset = offsetOf(cursor);
        if (offset > MAX_DATA || length > MAX_DATA - offset || length > MAX_DATA - size)
            QM_THROW(4, "Buffer overflow!!!", "NetDataChunk::putData");
        std::memcpy(cursor, source, length);
        size = static_cast<std::uint16_t>(size + length);
        return cursor + length;
    }

    // Copies `length` bytes from `cursor` out.  Past MAX_DATA it throws like
    // putData; past `size` it returns the zeros stored there and remembers the
    // overrun, which a command's reader reports as a short payload.
    const std::uint8_t* getData(const std::uint8_t* cursor, void* destination, std::size_t length) const
    {
        const std::size_t offset = offsetOf(cursor);
        if (offset > MAX_DATA || length > MAX_DATA - offset)
            QM_THROW(4, "Buffer overflow!!!", "NetDataChunk::getData");
        if (offset + length > size)
            mReadPastSize = true;
        std::memcpy(destination, cursor, length);
        return cursor + length;
    }

    // Raw in-memory bytes of a plain value, as command kinds carry them.
    template <class T>
    std::uint8_t* putValue(std::uint8_t* cursor, const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "only plain values travel as raw bytes");
        return putData(cursor, &value, sizeof(T));
    }
    template <class T>
    const std::uint8_t* getValue(const std::uint8_t* cursor, T& value) const
    {
        static_assert(std::is_trivially_copyable<T>::value, "only plain values travel as raw bytes");
        return getData(cursor, &value, sizeof(T));
    }

    // A 16-bit byte count, then the bytes, without terminator.  Checked as a
    // whole first, so that an overflow leaves no count without its text.
    std::uint8_t* putString(std::uint8_t* cursor, const std::string& text)
    {
        const std::size_t offset = offsetOf(cursor);
        const std::size_t total = sizeof(std::uint16_t) + text.size();
        if (offset > MAX_DATA || total > MAX_DATA - offset || total > MAX_DATA - size)
            QM_THROW(4, "Buffer overflow!!!", "NetDataChunk::putString");
        const auto length = static_cast<std::uint16_t>(text.size());
        cursor = putData(cursor, &length, sizeof(length));
        return putData(cursor, text.data(), text.size());
    }
    // The count comes from another machine: it is checked against the chunk
    // before any text is allocated for it.
    const std::uint8_t* getString(const std::uint8_t* cursor, std::string& text) const
    {
        std::uint16_t length = 0;
        cursor = getData(cursor, &length, sizeof(length));
        if (length > MAX_DATA - offsetOf(cursor))
            QM_THROW(4, "Buffer overflow!!!", "NetDataChunk::getString");
        text.assign(length, '\0');
        return getData(cursor, &text[0], length);
    }

    bool hasReadPastSize() const { return mReadPastSize; }

    // Wire form: player, size (little-endian), then exactly `size` bytes.
    std::size_t getWireSize() const { return WIRE_HEADER_SIZE + size; }
    std::uint8_t* writeWire(std::uint8_t* out) const;
    // Null, leaving the chunk unusable, when the block ends before the bytes
    // its size claims or the size exceeds MAX_DATA.
    const std::uint8_t* readWire(const std::uint8_t* in, const std::uint8_t* end);

private:
    // Compares addresses as integers: a cursor outside `data` is a caller's
    // fault that must end in the overflow exception, not in undefined
    // pointer arithmetic.
    std::size_t offsetOf(const std::uint8_t* cursor) const
    {
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        const auto at = reinterpret_cast<std::uintptr_t>(cursor);
        return at < begin ? MAX_DATA + 1 : static_cast<std::size_t>(at - begin);
    }

    mutable bool mReadPastSize = false;
};
