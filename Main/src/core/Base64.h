#pragma once

#include <cstddef>

// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks): the XML
// text form of binary and wide-string attributes.

// Writes the text and a terminating zero.  The capacity must exceed the number
// of characters by at least two.  Returns 0 on success, -1 when it does not fit.
int base64Encode(const unsigned char* input, std::size_t length, char* output, std::size_t capacity);

// Decodes a zero-terminated text.  Characters outside the alphabet are skipped
// between groups, but the text may not end while skipping.  Returns 0 and
// stores the byte count on success; -1 (count untouched) on a fault, with the
// bytes of the groups decoded before it left in the output.
int base64Decode(const char* text, unsigned char* output, std::size_t capacity, std::size_t* count = nullptr);

// Output size of base64Encode for `length` bytes, without the terminator.
inline std::size_t base64EncodedLength(std::size_t length) { return (length + 2) / 3 * 4; }
