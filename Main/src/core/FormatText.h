#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// One argument of formatText, remembering what kind of value it was, so that a
// placeholder can only ever read an argument of the kind it asks for.
class FormatArg
{
public:
    enum Kind { FA_INTEGER, FA_FLOAT, FA_TEXT };

    template <class T, typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
    FormatArg(T value) : mKind(FA_INTEGER), mInteger(static_cast<std::int64_t>(value)) {}
    template <class T, typename std::enable_if<std::is_floating_point<T>::value, int>::type = 0>
    FormatArg(T value) : mKind(FA_FLOAT), mFloat(static_cast<double>(value)) {}
    FormatArg(const char* text) : mKind(FA_TEXT), mText(text ? text : ""), mNullText(!text) {}
    FormatArg(const std::string& text) : mKind(FA_TEXT), mText(text) {}

    Kind kind() const { return mKind; }
    std::int64_t integer() const { return mInteger; }
    double floating() const { return mFloat; }
    const std::string& text() const { return mText; }
    bool isNullText() const { return mNullText; }

private:
    Kind mKind;
    std::int64_t mInteger = 0;
    double mFloat = 0.0;
    std::string mText;
    bool mNullText = false;
};

// Fills numbered placeholders: "{0:d} - syntax error." with 12 gives
// "12 - syntax error.".  A placeholder is "{" digits [separator type] "}";
// type "d"/"D" takes an integer, "f"/"F" a floating value (shown as a 32-bit
// float), an empty type a text; any other type shows the type text itself.
// Arguments are taken by number, not by the order of the placeholders.  "{{"
// gives "{"; an unclosed tail is dropped.  A placeholder whose argument is
// missing or of the wrong kind is left as written, with a warning.
std::string formatTextArgs(const std::string& format, const std::vector<FormatArg>& args);

template <class... Args>
std::string formatText(const std::string& format, const Args&... args)
{
    return formatTextArgs(format, std::vector<FormatArg>{FormatArg(args)...});
}
