/*
 * Turns numbers into text and back without consulting the process's locale, and cuts separated
 * lists into pieces. The lenient parsers skip leading blanks, stop at the first character that
 * does not fit and give zero when no number is found. The exact float writers are built on the
 * plain pair: they format with growing precision, parse the result back and keep the first text
 * that returns the same value.
 */
#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
}

std::string formatInt(int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

int parseInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Clamping at 2147483648 on each digit keeps long input from overflowing, yet leaves room
        // for INT_MIN: "-99999999999" gives -2147483648, while the positive form is cut to
        // 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

bool parseIntExact(const std::string& text, int& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    int parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    // from_chars takes no blanks or plus sign, and "12x" stops before the end; on any failure the
    // caller's value is left unchanged.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

std::string formatFloat(double value, int significantDigits)
{
    if (std::isnan(value))
        return value < 0 ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significantDigits);
    std::string text(buffer, result.ptr);
    // The game's files carry at least three exponent digits ("1e+006").
    const std::size_t e = text.find('e');
    if (e != std::string::npos)
    {
        // e + 2 skips the "e" and its sign: "1e+06" has 5 - 3 = 2 digits, so one zero goes in.
        const std::size_t digits = text.size() - (e + 2);
        if (digits < 3)
            text.insert(e + 2, 3 - digits, '0');
    }
    return text;
}

double parseFloat(const std::string& text)
{
    std::string s = text;
    // A decimal comma is accepted too: "1,5" reads as 1.5.
    for (char& c : s)
        if (c == ',')
            c = '.';
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // from_chars takes a minus of its own; atof allows one sign only, so "--5" is no number.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        return 0.0;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range)
    {
        // As atof: overflow gives infinity, underflow zero.
        const char* e = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
        value = (e + 1 < end && e[1] == '-') ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string formatFloatExact(double value)
{
    if (!std::isfinite(value))
        return formatFloat(value);
    // The range test comes first because casting a double beyond float's range is undefined. Nine
    // digits always restore a float, seventeen a double.
    const bool holdsFloat = std::fabs(value) <= FLT_MAX && static_cast<double>(static_cast<float>(value)) == value;
    const int mostDigits = holdsFloat ? 9 : 17;
    for (int digits = 6; digits < mostDigits; ++digits)
    {
        const std::string text = formatFloat(value, digits);
        const double back = parseFloat(text);
        // Rounding can push the text above FLT_MAX: at eight digits FLT_MAX becomes
        // 3.4028235e+038, which must not be cast, so nine are used.
        const bool same = holdsFloat ? std::fabs(back) <= FLT_MAX && static_cast<float>(back) == static_cast<float>(value)
                                     : back == value;
        if (same)
            return text;
    }
    return formatFloat(value, mostDigits);
}

std::string formatDoubleExact(double value)
{
    if (!std::isfinite(value))
        return formatFloat(value);
    constexpr int MOST_DIGITS = 17;
    // Compares as double even when the value fits a float: 0.1f widened needs all seventeen digits
    // here, where formatFloatExact gives "0.1".
    for (int digits = 6; digits < MOST_DIGITS; ++digits)
    {
        const std::string text = formatFloat(value, digits);
        if (parseFloat(text) == value)
            return text;
    }
    return formatFloat(value, MOST_DIGITS);
}

std::vector<std::string> splitList(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces are dropped: ",a,,b," split at commas gives "a" and "b".
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
