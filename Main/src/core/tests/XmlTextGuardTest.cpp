#include "XmlTextGuard.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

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

namespace
{
// Levels of elements the parser built: as deep as its recursion went, since
// it keeps every element it entered, even when it stops at an error.
std::size_t depthBelow(const TiXmlNode& node)
{
    std::size_t deepest = 0;
    for (const TiXmlElement* child = node.FirstChildElement(); child; child = child->NextSiblingElement())
        deepest = std::max(deepest, 1 + depthBelow(*child));
    return deepest;
}

std::size_t parsedDepth(const std::string& text)
{
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return depthBelow(document);
}

std::string opened(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<object name=\"a\">";
    return text;
}

// Forms the parser reads over as one piece, where a '<' or a quote means
// something other than it seems; each is put in front of nested elements.
struct Form
{
    const char* name;
    std::string text;
};

const std::vector<Form>& forms()
{
    static const std::vector<Form> all = {
        {"hexadecimal reference", "&#x<q v=\"x41;"},
        {"decimal reference", "&#<q v=\"#65;"},
        {"hexadecimal reference in a value", "<q v=\"&#x\"x41;\">"},
        {"decimal reference in a single-quoted value", "<q v='&#'#65;'>"},
        {"reference over an end tag", "<q>&#x</q>x41;"},
        {"empty references", "&#x;&#;<q v=\"&#x;\">"},
        {"malformed hexadecimal reference", "&#x<q v=\"g;"},
        {"malformed decimal reference", "&#<q v=\"x41;"},
        {"reference without its ';'", "&#x41<q v=\""},
        {"named references", "<q v=\"&quot;&apos;\" w='&apos;'>&lt;&amp;&gt;"},
        {"unknown named reference", "&bogus;<q v=\"&x;\">"},
        {"comment", "<!-- <q v=\" -->"},
        {"comment that starts like its end", "<!--> <q v=\" -->"},
        {"CDATA", "<![CDATA[ <q v=\" ]]>"},
        {"processing instruction", "<?pi <q v=\" ?>"},
        {"declaration with a reference", "<?xml version=\"&#x\"x41;\" ?>"},
        {"declaration in single quotes", "<?xml version='\"' encoding=\"'\" ?>"},
        {"declaration with odd words", "<?XML <q v=\" standalone=yes?>"},
        {"document type", "<!DOCTYPE q [ <!ENTITY e \"<q v='\"> ]>"},
        {"quotes of both kinds", "<q a=\"'\" b='\"'>"},
        {"unquoted value holding a tag", "<q a=<q>"},
        {"lead byte before a quote", "<q v=\"\xC3\" w=\">"},
        {"byte-order mark before a name", "<\xEF\xBB\xBFq>"},
        {"end tag of another element", "<q></r><q>"},
        {"end tag with blanks", "<q></q  ><q>"},
    };
    return all;
}

// The form with a UTF-8 lead byte put in at every position, and as it is.
std::vector<std::string> withLeadBytes(const std::string& form)
{
    std::vector<std::string> variants{form};
    for (const char lead : {'\xC3', '\xE2', '\xF0'})
        for (std::size_t at = 0; at <= form.size(); ++at)
            variants.push_back(form.substr(0, at) + lead + form.substr(at));
    return variants;
}
}

// The parser recurses once per level: whatever comes before the nesting, and
// however the parser reads it, nesting past the limit never reaches it.  The
// check's own measure of the depth may exceed the parser's, never fall below.
TEST(XmlTextGuard, nestingPastTheLimitIsRefusedWhateverComesBeforeIt)
{
    for (const Form& form : forms())
        for (const std::string& variant : withLeadBytes(form.text))
        {
            SCOPED_TRACE(std::string(form.name) + ": " + variant);
            const std::string deep = "<root>" + variant + opened(300);
            EXPECT_EQ("elements nested deeper than 256 levels", XmlTextGuard::refusal(deep.c_str()));
            const std::string shallow = "<root>" + variant + opened(30);
            XmlTextGuard::MarkupCount count;
            XmlTextGuard::refusal(shallow.c_str(), &count);
            EXPECT_LE(parsedDepth(shallow), count.deepest);
        }
}

// The forms themselves are no reason to refuse a text: a tree within the
// limit behind any of them is let through.
TEST(XmlTextGuard, formsTheParserReadsDoNotRefuseATreeWithinTheLimit)
{
    for (const Form& form : forms())
    {
        SCOPED_TRACE(form.name);
        std::string text = "<root>" + form.text + opened(200);
        EXPECT_EQ("", XmlTextGuard::refusal(text.c_str()));
    }
}

TEST(XmlTextGuard, theLimitIsTwoHundredAndFiftySixLevels)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"256 open levels", opened(256), false},
        {"257 open levels", opened(257), true},
        {"an empty element at level 256", opened(255) + "<a/>", false},
        {"an empty element at level 257", opened(256) + "<a/>", true},
        {"256 levels closed and opened again", opened(256) + "</object>" + opened(1), false},
        {"ten thousand elements, each closed before the next", [] {
             std::string text = "<root>";
             for (int i = 0; i < 10000; ++i)
                 text += "<a b=\"1\"><c/></a>";
             return text + "</root>";
         }(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.refused, !XmlTextGuard::refusal(c.text.c_str()).empty());
    }
}
