/*
 * Reads texts and numbers from attribute objects with a fallback, rounds by chance with the
 * synchronised random numbers, and fills text out to a width.
 */
#include "SLHelpers.h"

#include "ValueText.h"

#include <OgreExt/Math.h>

#include <climits>
#include <cmath>

std::string getStringAttribute(const ObjectAttributeRef& object, const std::string& name,
                               const std::string& defaultText)
{
    if (!object)
        return defaultText;
    const AttributeRef& child = object->getChild(name);
    return child ? child->toString() : defaultText;
}

float getFloatAttribute(const ObjectAttributeRef& object, const std::string& name, float defaultValue)
{
    const AttributeRef child = object ? object->getChild(name) : AttributeRef();
    if (!child)
        return defaultValue;
    if (child->typeCode() == ATTR_FLOAT)
        return static_cast<float>(static_cast<const FloatAttribute*>(child.get())->readValue());
    if (child->typeCode() == ATTR_INTEGER)
        return static_cast<float>(static_cast<const IntegerAttribute*>(child.get())->readValue());
    // Any other type is parsed from its text. The default stands in for a missing child only, not
    // for a text that holds no number.
    return static_cast<float>(parseFloat(child->toString()));
}

int getIntAttribute(const ObjectAttributeRef& object, const std::string& name, int defaultValue)
{
    const AttributeRef child = object ? object->getChild(name) : AttributeRef();
    if (!child)
        return defaultValue;
    if (child->typeCode() == ATTR_INTEGER)
        return static_cast<const IntegerAttribute*>(child.get())->readValue();
    if (child->typeCode() == ATTR_FLOAT)
        return static_cast<int>(static_cast<const FloatAttribute*>(child.get())->readValue());
    return parseInt(child->toString());
}

int randomRound(float value)
{
    // Drawn before anything can return: a skipped draw would split the peers.
    const float draw = OgreExt::Math::UnitRandom();
    // Written as a negation so that NaN enters too and gives 0. Values too large for an int are
    // clamped, which keeps the cast below defined.
    if (!(std::fabs(value) < static_cast<float>(INT_MAX)))
        return std::isnan(value) ? 0 : (value < 0.0f ? INT_MIN : INT_MAX);
    const float whole = std::trunc(value);
    const int rounded = static_cast<int>(whole);
    // For 2.25 the fraction is 0.25, so a draw below that gives 3. For -1.5 it is -0.5, which no
    // draw is below.
    return draw < value - whole ? rounded + 1 : rounded;
}

std::string padString(const std::string& text, const std::string& suffix, const std::string& fill, int width)
{
    std::string result = text;
    if (!fill.empty())
    {
        // Signed, so a text already wider than the width gives a negative gap and no fill instead
        // of a huge unsigned count.
        const long long gap = static_cast<long long>(width) - static_cast<long long>(text.size())
                              - static_cast<long long>(suffix.size());
        for (long long n = gap / static_cast<long long>(fill.size()); n > 0; --n)
            result += fill;
    }
    return result + suffix;
}
