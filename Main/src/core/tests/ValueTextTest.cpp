/*
 * Checks how numbers and lists are read from text and written to it. There are lenient readers,
 * which take what they can from the front and give 0 otherwise, and a strict integer reader, which
 * reports failure. The float checks sit in one shared function so that they can run again under a
 * locale with a decimal comma and must give the same results.
 */
#include "ValueText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace
{
void checkNumberForms()
{
    struct FloatCase { double value; const char* text; };
    // Exponents have at least three digits, and six significant digits are kept: 123456789 becomes
    // 1.23457e+008, while 999999 still fits without an exponent.
    const FloatCase writes[] = {
        {0.1, "0.1"}, {2.5, "2.5"}, {0.0, "0"}, {-3.0, "-3"}, {1000000.0, "1e+006"},
        {0.00001, "1e-005"}, {123456789.0, "1.23457e+008"}, {999999.0, "999999"},
        {0.0001, "0.0001"}, {1e100, "1e+100"}, {1.5e-300, "1.5e-300"}, {3.14159265, "3.14159"},
    };
    for (const FloatCase& c : writes)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, formatFloat(c.value));
    }

    struct ReadCase { const char* text; double value; };
    // Comma and point both count as the decimal sign. Leading blanks are skipped, text after the
    // number is ignored, and text with no number gives 0.
    const ReadCase reads[] = {
        {"1,5", 1.5}, {"3,25", 3.25}, {"  2.5xyz", 2.5}, {"abc", 0.0}, {"", 0.0}, {"-0.5", -0.5},
        {"+4", 4.0}, {"1e+006", 1000000.0}, {"1e-005", 0.00001}, {".5", 0.5}, {"-", 0.0},
        // One sign at most, as atof reads it.
        {"--5", 0.0}, {"+-5", 0.0}, {"-+5", 0.0}, {"++5", 0.0}, {" - 5", 0.0},
    };
    for (const ReadCase& c : reads)
    {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(c.value, parseFloat(c.text));
    }
    // A value too large for a double becomes infinity rather than 0 or the largest finite number.
    EXPECT_TRUE(std::isinf(parseFloat("1e999")));
}
}

TEST(ValueText, integers)
{
    struct Case { const char* text; int value; };
    // Leading zeros do not mean octal, so "-0012" is -12. A number beyond the range stops at the
    // limit: 99999999999 gives 2147483647.
    const Case cases[] = {
        {"-0012", -12}, {" 7x", 7}, {"x", 0}, {"", 0}, {"+15", 15}, {"12abc", 12},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"99999999999", 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, parseInt(c.text));
    }
    EXPECT_EQ("-12", formatInt(-12));
    EXPECT_EQ("0", formatInt(0));
    EXPECT_EQ("-2147483648", formatInt(-2147483647 - 1));
}

TEST(ValueText, floats)
{
    checkNumberForms();
}

TEST(ValueText, floatsIgnoreACommaDecimalLocale)
{
    // A null name only asks for the current locale. The answer is copied because a later setlocale
    // call may overwrite the text it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // A failed call leaves the locale as it was, so the skip needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup.sh generates it)";
    checkNumberForms();
    // The locale belongs to the whole process, and later tests would otherwise run with the comma.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ValueText, wholeIntegersOnly)
{
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        {"42", true, 42}, {"-5", true, -5}, {"0", true, 0}, {"-2147483648", true, -2147483647 - 1},
        {"x", false, 0}, {"3a", false, 0}, {"", false, 0}, {" 4", false, 0}, {"4 ", false, 0}, {"+4", false, 0},
        {"2147483648", false, 0}, {"-", false, 0}, {"1.5", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // 77 marks the variable as untouched: on failure the reader must leave the caller's value
        // alone and not write 0.
        int value = 77;
        EXPECT_EQ(c.ok, parseIntExact(c.text, value));
        EXPECT_EQ(c.ok ? c.value : 77, value);
    }
}

TEST(ValueText, exactFloatsTakeTheFewestDigitsThatReadBack)
{
    struct Case { double value; const char* text; };
    // 0.1f widened to double is not exactly 0.1, yet "0.1" is expected, since those digits read
    // back as the same float. One third as a float needs eight digits, as a double sixteen.
    const Case cases[] = {
        {2.5, "2.5"}, {0.1, "0.1"}, {static_cast<double>(0.1f), "0.1"}, {1000000.0, "1e+006"},
        {28.8, "28.8"}, {static_cast<double>(1.0f / 3.0f), "0.33333334"}, {1.0 / 3.0, "0.3333333333333333"},
        {static_cast<double>(123456.789f), "123456.79"}, {123456.789, "123456.789"}, {-0.57, "-0.57"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, formatFloatExact(c.value));
    }
    EXPECT_EQ("inf", formatFloatExact(HUGE_VAL));
    EXPECT_EQ("nan", formatFloatExact(std::nan("")));
}

TEST(ValueText, listsAreThePiecesBetweenTheirSeparators)
{
    struct Case { const char* text; std::vector<std::string> pieces; };
    // Empty pieces are dropped, so "_1__2_" gives two entries and "___" gives none.
    const Case cases[] = {
        {"3_7_12_", {"3", "7", "12"}}, {"_1__2_", {"1", "2"}}, {"", {}}, {"___", {}},
        {"USA", {"USA"}}, {"USA_Japan", {"USA", "Japan"}}, {"a b_c", {"a b", "c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.pieces, splitList(c.text));
    }
    // With ';' as separator the underscore is ordinary text. The outer parentheses keep the macro
    // from splitting at the commas in the braces.
    EXPECT_EQ((std::vector<std::string>{"x", "y_z"}), splitList("x;y_z", ';'));
}
