#include "XmlTextGuard.h"

#include <gtest/gtest.h>

#include <string>

// The counts bound what the parser would build: readers of untrusted text
// refuse on them, so none may fall below what the parser really makes.
TEST(XmlTextGuard, countsElementsAndAttributesAsTheParserWouldBuildThem)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t elements;
        std::size_t attributes;
        std::size_t mostOnOne;
    };
    const Case cases[] = {
        {"tree", "<?xml version=\"1.0\"?><root><object name=\"a\"><integer name=\"b\" value=\"1\"/></object></root>",
         3, 3, 2},
        {"end tags and comments count nothing", "<a></a><!-- <b c=\"1\"> --><![CDATA[<d e=\"2\">]]>", 1, 0, 0},
        {"'=' inside a value is no attribute", "<a b=\"x=y\" c='=='/>", 1, 2, 2},
        {"unquoted values", "<a b=1 c=2 d=3>", 1, 3, 3},
        {"lead byte swallows the quote behind it", "<a b=\"\xC3\" c=\"><d e=\"1\"><f g=\"2\">\">", 3, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XmlTextGuard::MarkupCount count;
        EXPECT_EQ("", XmlTextGuard::refusal(c.text.c_str(), &count));
        EXPECT_EQ(c.elements, count.elements);
        EXPECT_EQ(c.attributes, count.attributes);
        EXPECT_EQ(c.mostOnOne, count.mostAttributesOnOneElement);
    }
}
