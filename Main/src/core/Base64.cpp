#include "Base64.h"

namespace
{
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSignificant(char c)
{
    return c == '=' || sextet(c) >= 0;
}
}

int base64Encode(const unsigned char* input, std::size_t length, char* output, std::size_t capacity)
{
    if (capacity == 0)
        return -1;
    const std::size_t chars = base64EncodedLength(length);
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; i += 3)
    {
        const std::size_t n = length - i < 3 ? length - i : 3;
        unsigned bits = input[i] << 16;
        if (n > 1) bits |= input[i + 1] << 8;
        if (n > 2) bits |= input[i + 2];
        const char group[4] = {
            ALPHABET[(bits >> 18) & 63], ALPHABET[(bits >> 12) & 63],
            n > 1 ? ALPHABET[(bits >> 6) & 63] : '=', n > 2 ? ALPHABET[bits & 63] : '='};
        for (char c : group)
        {
            if (out >= capacity)
                return -1;
            output[out++] = c;
        }
    }
    // One spare byte beyond the terminator is part of the contract.
    if (capacity < chars + 2)
        return -1;
    output[out] = '\0';
    return 0;
}

int base64Decode(const char* text, unsigned char* output, std::size_t capacity, std::size_t* count)
{
    std::size_t written = 0;
    const char* p = text;
    for (;;)
    {
        // A group may begin only here: "=" or the end of the text stop decoding.
        if (*p == '=' || *p == '\0')
            break;
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k)
        {
            while (*p != '\0' && !isSignificant(*p))
                ++p;
            if (*p == '\0')
                return -1;                       // ended inside a group or while skipping
            if (*p == '=')
            {
                if (k < 2)
                    return -1;
                // Padding is not consumed: one "=" in the third place fills the fourth too.
                padding = 4 - k;
                break;
            }
            values[k] = sextet(*p++);
        }
        const int bytes = 3 - padding;
        const unsigned bits = (values[0] << 18) | (values[1] << 12)
            | (bytes > 1 ? values[2] << 6 : 0) | (bytes > 2 ? values[3] : 0);
        for (int b = 0; b < bytes; ++b)
        {
            if (written >= capacity)
                return -1;
            output[written++] = static_cast<unsigned char>(bits >> (16 - 8 * b));
        }
        if (padding)
            break;
        // Foreign characters after the last group are a fault.
        const char* q = p;
        while (*q != '\0' && !isSignificant(*q))
            ++q;
        if (*q == '\0' && q != p)
            return -1;
    }
    if (count)
        *count = written;
    return 0;
}
