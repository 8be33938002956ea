#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The grid files of the strategic map and the players: the width and height
// as little-endian signed 32-bit integers, then width × height cells of
// `cellBytes` bytes each, row after row.  Such files come from outside, so
// the reader trusts none of the three numbers.  Main thread only.
namespace GridFile
{
// The raw cell bytes of the file at `path`.  A file that cannot be opened,
// whose sizes are not positive, whose cell count overflows, or whose length
// is not exactly 8 + cellBytes × width × height is refused with a logged
// reason under `source`, and the outputs are left alone.
bool read(const std::string& path, std::size_t cellBytes, const char* source, std::int32_t& width,
          std::int32_t& height, std::vector<unsigned char>& cells);
// False when the file cannot be written.
bool write(const std::string& path, std::int32_t width, std::int32_t height, const unsigned char* cells,
           std::size_t byteCount);

std::int32_t decodeInt32(const unsigned char* bytes);
void encodeInt32(std::int32_t value, unsigned char* bytes);
}
