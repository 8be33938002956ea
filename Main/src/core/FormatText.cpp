/*
 * Expands numbered placeholders in two passes. The first cuts the format into pieces, each a run
 * of literal text followed by at most one placeholder, and records a type for each argument
 * number. The second joins the pieces and converts the arguments. It has to wait for the end of
 * the first, because the last type given for a number applies to every placeholder of that number.
 */
#include "FormatText.h"

#include "Log.h"
#include "ValueText.h"

#include <climits>
#include <map>

namespace
{
// The literal goes out before the placeholder: "a{0}b" becomes {"a", 0, "{0}"} and {"b", -1, ""}.
struct Piece
{
    std::string literal;
    int number = -1;          // -1: literal only
    std::string placeholder;  // as written, for one that cannot be filled
};

enum ScanState { SCAN_TEXT, SCAN_BRACE, SCAN_PLACEHOLDER };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "12:d" → 12 and "d"; the character after the digits is a separator and is dropped.
int splitPlaceholder(const std::string& text, std::string& type)
{
    // Clamped after each digit, so a long run of digits cannot overflow; a huge number ends as
    // INT_MAX and is then reported as a missing argument.
    long long number = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        number = std::min<long long>(number * 10 + (text[i] - '0'), INT_MAX);
    // Both "12" and "12:" give an empty type, and so does "12d", where the "d" is taken as the
    // separator.
    type = i + 1 < text.size() ? text.substr(i + 1) : std::string();
    return static_cast<int>(number);
}

// An empty result can be a valid text, so success is told by `ok` alone. A null text is refused
// although its kind matches, which leaves its placeholder visible in the output.
std::string convert(const FormatArg& arg, const std::string& type, bool& ok)
{
    ok = true;
    if (type == "d" || type == "D")
    {
        if (arg.kind() == FormatArg::FA_INTEGER)
            return std::to_string(static_cast<long>(arg.integer()));
    }
    else if (type == "f" || type == "F")
    {
        if (arg.kind() == FormatArg::FA_FLOAT)
            return formatFloat(static_cast<float>(arg.floating()));
    }
    else if (arg.kind() == FormatArg::FA_TEXT && !arg.isNullText())
        return arg.text();
    ok = false;
    return std::string();
}
}

std::string formatTextArgs(const std::string& format, const std::vector<FormatArg>& args)
{
    std::vector<Piece> pieces;
    std::map<int, std::string> types;   // a later placeholder of a number sets its type
    std::string literal;
    std::string placeholder;
    ScanState state = SCAN_TEXT;
    for (char c : format)
    {
        switch (state)
        {
        case SCAN_TEXT:
            if (c == '{')
                state = SCAN_BRACE;
            else
                literal += c;
            break;
        case SCAN_BRACE:
            if (isDigit(c))
            {
                placeholder.assign(1, c);
                state = SCAN_PLACEHOLDER;
            }
            else
            {
                // The brace itself is dropped and the character after it is kept: "{x" gives "x",
                // and "{{0}" gives "{0}" as plain text.
                literal += c;
                state = SCAN_TEXT;
            }
            break;
        case SCAN_PLACEHOLDER:
            if (c != '}')
            {
                placeholder += c;
                break;
            }
            {
                std::string type;
                const int number = splitPlaceholder(placeholder, type);
                // In "{0:d} {0}" the second placeholder resets the type to empty, so both then ask
                // for a text.
                types[number] = type;
                pieces.push_back(Piece{literal, number, "{" + placeholder + "}"});
                literal.clear();
                state = SCAN_TEXT;
            }
            break;
        }
    }
    // Text after the last placeholder still has to be stored. An unclosed "{0" sits in
    // `placeholder`, not here, which is how it gets lost.
    if (!literal.empty())
        pieces.push_back(Piece{literal, -1, std::string()});

    std::string result;
    for (const Piece& piece : pieces)
    {
        result += piece.literal;
        if (piece.number < 0)
            continue;
        const std::string& type = types[piece.number];
        // Any other type is printed without looking at the arguments, so "{0:x}" gives "x" even
        // when none were passed.
        const bool readsArgument = type.empty() || type == "d" || type == "D" || type == "f" || type == "F";
        if (!readsArgument)
        {
            result += type;
            continue;
        }
        bool ok = false;
        std::string text;
        if (static_cast<std::size_t>(piece.number) < args.size())
            text = convert(args[piece.number], type, ok);
        if (ok)
            result += text;
        else
        {
            logWarning("formatText", "argument " + std::to_string(piece.number)
                       + (static_cast<std::size_t>(piece.number) < args.size() ? " is of the wrong kind" : " is missing")
                       + " for '" + piece.placeholder + "' in '" + format + "'");
            result += piece.placeholder;
        }
    }
    return result;
}
