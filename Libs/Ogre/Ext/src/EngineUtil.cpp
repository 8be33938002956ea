/*
 * Small helpers around Ogre's types: log levels, text parsing and splitting, table trigonometry
 * and checks on vectors. Bad input does not throw in the hand-written integer parser and splitter;
 * it gives a default, a clamped number or fewer pieces. The two vector range checks share one test
 * and differ only in the limit.
 */
#include "OgreExt/EngineUtil.h"

#include <OgreStringConverter.h>

#include <cctype>
#include <climits>
#include <cmath>

namespace OgreExt
{
Ogre::LogMessageLevel toEngineLogLevel(int level)
{
    if (level <= 1)
        return Ogre::LML_TRIVIAL;
    if (level == 2)
        return Ogre::LML_NORMAL;
    return Ogre::LML_CRITICAL;
}

int parseInt(const Ogre::String& text, int defaultValue)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    long long value = 0;
    // Capping at INT_MAX + 1 on each digit keeps long input from overflowing and still leaves room
    // for INT_MIN: "-2147483648" stays exact, while "99999999999" ends as 2147483647 at the
    // return.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    // No digit after the optional sign, as in "", "-" or "abc", gives the default; "12px" gives
    // 12.
    if (i == firstDigit)
        return defaultValue;
    if (negative)
        value = -value;
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

Ogre::StringVector split(const Ogre::String& text, const Ogre::String& delimiters)
{
    // The engine's split gives one empty piece for an empty text.
    Ogre::StringVector pieces;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find_first_of(delimiters, start);
        if (end == Ogre::String::npos)
            end = text.size();
        // Skips the empty piece between neighbouring delimiters, so "a,,b" split at "," gives "a"
        // and "b".
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

Ogre::String toString(float value)
{
    return Ogre::StringConverter::toString(value);
}

Ogre::ColourValue parseColourValue(const Ogre::String& text)
{
    return Ogre::StringConverter::parseColourValue(text, Ogre::ColourValue::Black);
}

Ogre::Real tableSin(const Ogre::Radian& angle)
{
    // The second argument picks Ogre's lookup table, which trades precision for speed.
    return Ogre::Math::Sin(angle, true);
}

Ogre::Real tableCos(const Ogre::Radian& angle)
{
    return Ogre::Math::Cos(angle, true);
}

bool realEqual(Ogre::Real a, Ogre::Real b, Ogre::Real tolerance)
{
    return Ogre::Math::RealEqual(a, b, tolerance);
}

bool isFinite(const Ogre::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

namespace
{
// Written so that NaN fails too.
bool everyPartWithin(const Ogre::Vector3& v, float limit)
{
    return std::abs(v.x) <= limit && std::abs(v.y) <= limit && std::abs(v.z) <= limit;
}
}

bool isWithinWorld(const Ogre::Vector3& v)
{
    return everyPartWithin(v, MAX_WORLD_COORDINATE);
}

bool isUsableScale(const Ogre::Vector3& v)
{
    return everyPartWithin(v, MAX_NODE_SCALE);
}
}
