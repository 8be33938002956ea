/*
 * Reads the text form of a coast into polylines, and turns a finished coast into a binary cache
 * and back. The parser counts the tokens first and checks each announced count against what is
 * left, so a wrong number cannot cause a huge allocation. The cache reader does the same with
 * bytes, then compares a digest over the content and the digest of the input it was made from.
 * Encoder and decoder share one layout and must be changed together.
 */
#include "CoastFileFormat.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
const std::size_t WORD = 4;
// The points are stored as three packed floats, which relies on Ogre's Real being float.
const std::size_t POINT_BYTES = 3 * sizeof(float);
// The input digest and the check sum behind the points.
const std::size_t TRAILER_BYTES = 2 * sizeof(std::uint64_t);

// The stream of white-space separated tokens, with the checks every field needs.
class Tokens
{
public:
    explicit Tokens(const std::string& text) : mIn(text) {}

    bool next(std::string& token) { return bool(mIn >> token); }

    // Accepts a token only if all of it is a non-negative decimal number, so "12x" and "-1" fail.
    // The value is written on success alone.
    bool count(const char* what, std::size_t& value, std::string& error)
    {
        std::string token;
        if (!next(token))
            return fail(std::string("the text ends before the ") + what, error);
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an old error would reject a
        // good number.
        errno = 0;
        const long long read = std::strtoll(token.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || read < 0)
            return fail(std::string("the ") + what + " '" + token + "' is no count", error);
        value = std::size_t(read);
        return true;
    }

    bool real(const char* what, float& value, std::string& error)
    {
        std::string token;
        if (!next(token))
            return fail(std::string("the text ends before the ") + what, error);
        char* end = nullptr;
        value = std::strtof(token.c_str(), &end);
        // strtof also takes "inf" and "nan", and turns "1e50" into infinity; the finite test
        // rejects all three.
        if (*end != '\0' || end == token.c_str() || !std::isfinite(value))
            return fail(std::string("the ") + what + " '" + token + "' is no finite number", error);
        return true;
    }

    static bool fail(const std::string& reason, std::string& error)
    {
        error = reason;
        return false;
    }

private:
    std::istringstream mIn;
};

// As the C library's atoi, but an out-of-range number saturates instead of
// being undefined.
std::uint32_t keyOf(const std::string& token)
{
    errno = 0;
    // Characters after the digits are ignored and a token without digits gives 0: "12ab" becomes
    // 12.
    long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    // Negative keys wrap to the upper half of the range, so -1 becomes 0xFFFFFFFF.
    return std::uint32_t(std::int32_t(value));
}

// Reads a name, a point count and the points. tokensLeft is what remains after the name and the
// count: with 10 left, 3 points are possible and 4 are refused.
bool readPolyline(Tokens& tokens, std::size_t tokensLeft, CoastFilePolyline& line, std::string& error)
{
    if (!tokens.next(line.name))
        return Tokens::fail("the text ends before a polyline's name", error);
    std::size_t points = 0;
    if (!tokens.count("point count", points, error))
        return false;
    // Three numbers a point: a count the text cannot hold reserves nothing.
    if (points > tokensLeft / 3)
        return Tokens::fail("polyline '" + line.name + "' announces " + std::to_string(points) +
                                " points, more than the text holds",
                            error);
    line.points.reserve(points);
    for (std::size_t i = 0; i < points; ++i)
    {
        // The text gives x, z and then y. The y must be a valid number and must be read to stay in
        // step, but it is not kept.
        float x = 0.0f, z = 0.0f, y = 0.0f;
        if (!tokens.real("x", x, error) || !tokens.real("z", z, error) || !tokens.real("y", y, error))
            return false;
        line.points.emplace_back(x, z);
    }
    return true;
}

std::size_t countTokens(const std::string& text)
{
    std::istringstream in(text);
    std::size_t count = 0;
    for (std::string token; in >> token;)
        ++count;
    return count;
}

// Copies the memory as it is, in the machine's byte order, so T must be trivially copyable; count
// is in elements, not bytes.
template <class T>
void appendBytes(std::string& out, const T* data, std::size_t count)
{
    out.append(reinterpret_cast<const char*>(data), count * sizeof(T));
}

void appendWord(std::string& out, std::uint32_t value)
{
    appendBytes(out, &value, 1);
}

std::uint32_t wordAt(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    // Copied because the offset in the cache need not be aligned for a direct read. The caller
    // makes sure that four bytes are there.
    std::memcpy(&value, bytes, WORD);
    return value;
}

std::uint64_t longWordAt(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void copyPoints(const std::uint8_t* from, std::size_t count, std::vector<Ogre::Vector3>& to)
{
    to.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(to[i].ptr(), from + i * POINT_BYTES, POINT_BYTES);
}
}

// Expects a key, a polyline count and a scale, followed by the polylines. The output is reset
// first and filled on the way, so after a false result it may hold part of the text.
bool parseCoastFile(const std::string& text, CoastFileText& out, std::string& error)
{
    out = CoastFileText();
    std::size_t tokensLeft = countTokens(text);
    Tokens tokens(text);
    std::string key;
    if (!tokens.next(key))
        return Tokens::fail("the text is empty", error);
    out.key = keyOf(key);
    std::size_t polylines = 0;
    float scale = 0.0f;
    if (!tokens.count("polyline count", polylines, error) || !tokens.real("scale", scale, error))
        return false;
    // Cannot wrap below zero, as three tokens have just been read.
    tokensLeft -= 3;
    // The sign is dropped: -2 counts as 2.
    out.scale = std::fabs(scale);
    if (out.scale == 0.0f)
        return Tokens::fail("the scale is 0", error);
    // Two tokens a polyline at least.
    if (polylines > tokensLeft / 2)
        return Tokens::fail("the text announces " + std::to_string(polylines) + " polylines, more than it holds",
                            error);
    out.polylines.resize(polylines);
    for (CoastFilePolyline& line : out.polylines)
    {
        // Guards the subtraction of 2 below, which would wrap around on an unsigned value.
        if (tokensLeft < 2)
            return Tokens::fail("the text ends before a polyline's name", error);
        if (!readPolyline(tokens, tokensLeft - 2, line, error))
            return false;
        // A polyline of 2 points uses 2 + 6 = 8 tokens. readPolyline() has already made sure that
        // this many were left.
        tokensLeft -= 2 + 3 * line.points.size();
    }
    // Tokens after the last announced polyline are ignored.
    return true;
}

// Expects key, vertex count, vertices, point count, three blocks of points, input digest and check
// sum. The content is written to the output after all checks have passed, so a refused cache
// leaves it as it was.
CoastCacheRead decodeCoastCache(const std::uint8_t* bytes, std::size_t size, const CoastCacheStamp& stamp,
                                CoastCacheContent& out)
{
    if (size < WORD)
        return CoastCacheRead::BROKEN;
    if (wordAt(bytes) != stamp.key)
        return CoastCacheRead::OTHER_KEY;
    // Every count is measured against the bytes left before anything is copied.
    std::size_t offset = WORD;
    if (size - offset < WORD)
        return CoastCacheRead::BROKEN;
    const std::size_t vertices = wordAt(bytes + offset);
    offset += WORD;
    // Dividing the space left, instead of multiplying the count, avoids an overflow with a huge
    // count.
    if (vertices > (size - offset) / sizeof(CoastVertex))
        return CoastCacheRead::BROKEN;
    const std::size_t stripOffset = offset;
    offset += vertices * sizeof(CoastVertex);
    if (size - offset < WORD + TRAILER_BYTES)
        return CoastCacheRead::BROKEN;
    const std::size_t points = wordAt(bytes + offset);
    offset += WORD;
    const std::size_t left = size - offset - TRAILER_BYTES;
    // The three blocks must fill the rest exactly: 2 points need 72 bytes, and 73 are refused. The
    // first test keeps the product in the second from overflowing.
    if (points > left / (3 * POINT_BYTES) || left != points * 3 * POINT_BYTES)
        return CoastCacheRead::BROKEN;
    const std::size_t checked = size - sizeof(std::uint64_t);
    // Covers everything before the check sum, the input digest included. It comes before the input
    // test so that a damaged digest is not reported as another input.
    if (longWordAt(bytes + checked) != coastDigest(bytes, checked))
        return CoastCacheRead::DAMAGED;
    if (longWordAt(bytes + checked - sizeof(std::uint64_t)) != stamp.input)
        return CoastCacheRead::OTHER_INPUT;

    out.strip.resize(vertices);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (vertices > 0)
        std::memcpy(out.strip.data(), bytes + stripOffset, vertices * sizeof(CoastVertex));
    copyPoints(bytes + offset, points, out.seaward);
    copyPoints(bytes + offset + points * POINT_BYTES, points, out.shore);
    copyPoints(bytes + offset + 2 * points * POINT_BYTES, points, out.directions);
    return CoastCacheRead::LOADED;
}

std::string encodeCoastCache(const CoastCacheStamp& stamp, const CoastCacheContent& content)
{
    std::string out;
    appendWord(out, stamp.key);
    appendWord(out, std::uint32_t(content.strip.size()));
    appendBytes(out, content.strip.data(), content.strip.size());
    // One count stands for all three lists, so shore and directions must be as long as seaward.
    appendWord(out, std::uint32_t(content.seaward.size()));
    for (const std::vector<Ogre::Vector3>* points : {&content.seaward, &content.shore, &content.directions})
        for (const Ogre::Vector3& point : *points)
            appendBytes(out, point.ptr(), 3);
    appendBytes(out, &stamp.input, 1);
    // Taken after the input digest is appended, since the decoder checks those bytes too.
    const std::uint64_t check = coastDigest(out.data(), out.size());
    appendBytes(out, &check, 1);
    return out;
}

// Mixes in one byte after another, wrapping at 64 bits, so the order of the bytes matters. Passing
// an earlier result as hash continues it, as if both ranges were one; a size of 0 returns hash
// unchanged. Any change here makes existing caches read as DAMAGED.
std::uint64_t coastDigest(const void* bytes, std::size_t size, std::uint64_t hash)
{
    const auto* byte = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
    {
        hash ^= byte[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}
