#pragma once

#include "CoastVertex.h"

#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The two files of a map's hand-drawn coast, apart from what the coast manager
// makes of them, so that their readers can be tried on any bytes.
//
// The coast file is text, tokens split by white space: a key (a leading
// number, 0 when the token does not start with one), the polyline count, the
// scale s (its absolute value is used), then per polyline its name, its point
// count and the points as x, z, y, in coordinates that run from 0 to s across
// the height map (y is not used).
//
// The cache is binary, little-endian, unpadded: the key, n, n CoastVertex
// records, m, then m seaward points, m shore points and m directions (three
// floats each); then two 64-bit words: the digest of what the coast was made
// from and a check sum of every byte before it.  The key alone cannot tell a
// cache of the same key made from another file, grid or place, nor one that
// was damaged on disk.

struct CoastFilePolyline
{
    std::string name;
    // File coordinates: x and z.
    std::vector<Ogre::Vector2> points;
};

struct CoastFileText
{
    std::uint32_t key = 0;
    float scale = 1.0f;
    std::vector<CoastFilePolyline> polylines;
};

// False with the reason in `error` when the text is cut short, a count is
// negative or larger than the tokens left, a number is no finite number or
// the scale is 0.  The key is set whenever the text has a first token.
bool parseCoastFile(const std::string& text, CoastFileText& out, std::string& error);

struct CoastCacheContent
{
    std::vector<CoastVertex> strip;
    std::vector<Ogre::Vector3> seaward;
    std::vector<Ogre::Vector3> shore;
    std::vector<Ogre::Vector3> directions;
};

// What a cache must have been made from to be used: the coast file's key and
// the digest of its input (see CWaterCoastManager::cacheStamp).
struct CoastCacheStamp
{
    std::uint32_t key = 0;
    std::uint64_t input = 0;
};

enum class CoastCacheRead
{
    LOADED,
    OTHER_KEY,
    // Shorter or longer than its counts announce.
    BROKEN,
    // Its bytes do not match its check sum.
    DAMAGED,
    // Whole, of the right key, but made from another input.
    OTHER_INPUT
};

// Reads nothing outside bytes[0, size); `out` is only changed when LOADED.
CoastCacheRead decodeCoastCache(const std::uint8_t* bytes, std::size_t size, const CoastCacheStamp& stamp,
                                CoastCacheContent& out);
std::string encodeCoastCache(const CoastCacheStamp& stamp, const CoastCacheContent& content);

// 64-bit FNV-1a of the bytes, going on from `hash` (a digest so far).
std::uint64_t coastDigest(const void* bytes, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ull);
