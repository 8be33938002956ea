/*
 * Checks the helpers that read and write values as attributes of XML child elements, the text form
 * of numbers, and the loading of whole documents. The reading tests parse a snippet under a root
 * named All and compare results with a default that differs from the stored values. The loading
 * tests write files or an archive first and expect either the root element or null, the latter
 * also for input that is too deeply nested to be handed to the parser.
 */
#include "XmlValues.h"

#include "HeadlessEngine.h"
#include "Log.h"
#include "QMArchive.h"
#include "QMArchiveWriter.h"
#include "TempFolder.h"

#include <OgreArchiveManager.h>
#include <OgreExt/ResourceLookup.h>
#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A document parsed from text; `root` is its element "All".
struct Doc
{
    // The root element belongs to the document and is valid only as long as this object lives.
    explicit Doc(const std::string& body)
    {
        document.Parse(("<All>" + body + "</All>").c_str());
        root = document.FirstChildElement("All");
    }
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
};
}

TEST(XmlValues, numbersFallBackFromValueToNumberToDefault)
{
    Doc doc("<A value=\"\" number=\"5\"/><B VALUE=\"7\"/><C/><D value=\"12abc\"/><E value=\"x\"/>"
            "<F Number=\"2.5\"/><G value=\"\" number=\"\"/>");
    struct Case { const char* name; int asInt; double asFloat; };
    // A falls through its empty value to number 5, while G has two empty attributes and ends at
    // the default. Text that is not empty counts as found: 12abc gives 12 and x gives 0, not -1. F
    // is cut to 2 when read as an integer. Attribute names match in any case, as B and F show, but
    // element names do not, so b is missing.
    const Case cases[] = {
        {"A", 5, 5.0}, {"B", 7, 7.0}, {"C", -1, -1.0}, {"D", 12, 12.0}, {"E", 0, 0.0}, {"F", 2, 2.5},
        {"G", -1, -1.0}, {"Missing", -1, -1.0}, {"", -1, -1.0}, {"b", -1, -1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.asInt, readXmlChildInt(doc.root, c.name, -1));
        EXPECT_EQ(c.asFloat, readXmlChildFloat(doc.root, c.name, -1.0));
    }
    EXPECT_EQ(-1, readXmlChildInt(nullptr, "A", -1));
}

TEST(XmlValues, booleansAndStrings)
{
    Doc doc("<T value=\"TRUE\"/><O value=\"1\"/><Z value=\"0\"/><W value=\"yes\"/><N value=\"\"/>"
            "<S value=\"text\" number=\"5\"/><U number=\"5\"/>");
    struct Case { const char* name; bool withTrueDefault; bool withFalseDefault; };
    // Each element is read with both defaults, which tells a value that was read from one that was
    // filled in. Only N and Missing follow the default; yes is a value like any other that is
    // neither true nor 1, and so reads as false.
    const Case cases[] = {
        {"T", true, true}, {"O", true, true}, {"Z", false, false}, {"W", false, false}, {"N", true, false},
        {"Missing", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.withTrueDefault, readXmlChildBool(doc.root, c.name, true));
        EXPECT_EQ(c.withFalseDefault, readXmlChildBool(doc.root, c.name, false));
    }
    EXPECT_EQ("text", readXmlChildString(doc.root, "S", "d"));
    EXPECT_EQ("d", readXmlChildString(doc.root, "U", "d"));   // strings never read "number"
}

TEST(XmlValues, vectorsTakeMissingComponentsAsZero)
{
    Doc doc("<P x=\"1\" Z=\"3\"/><Q X=\"1\" Y=\"\" z=\"2\"/>");
    const Ogre::Vector3 defaultVector(7, 8, 9);
    // Once the element exists, the default no longer counts: the absent y becomes 0 and not 8. Q's
    // empty Y is treated the same way.
    EXPECT_EQ(Ogre::Vector3(1, 0, 3), xmlReadVector3(doc.root, "P", defaultVector));
    EXPECT_EQ(Ogre::Vector3(1, 0, 2), xmlReadVector3(doc.root, "Q", defaultVector));
    EXPECT_EQ(defaultVector, xmlReadVector3(doc.root, "Missing", defaultVector));
    EXPECT_EQ(defaultVector, readXmlElementVector3(nullptr, defaultVector));
}

TEST(XmlValues, writersKeepOrReplaceAndNumbersKeepTheirPoint)
{
    TiXmlDocument document;
    TiXmlElement* root = newXmlDocument(document);
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(writeXmlChildInt(root, "I", 1, false));
    // With false as the last argument an existing child is kept and the call reports that nothing
    // was written; true replaces it.
    EXPECT_FALSE(writeXmlChildInt(root, "I", 2, false));
    EXPECT_EQ(1, readXmlChildInt(root, "I", 0));
    EXPECT_TRUE(writeXmlChildInt(root, "I", 3, true));
    EXPECT_EQ(3, readXmlChildInt(root, "I", 0));
    EXPECT_FALSE(writeXmlChildString(root, "", "x", true));
    EXPECT_FALSE(writeXmlChildFloat(nullptr, "F", 1, true));

    EXPECT_TRUE(writeXmlChildFloat(root, "F", 2.0, false));
    // Read as text to show the stored form, which keeps the decimal point even for whole numbers.
    EXPECT_EQ("2.", readXmlChildString(root, "F", ""));
    EXPECT_EQ(2.0, readXmlChildFloat(root, "F", 0));
    EXPECT_TRUE(writeXmlVector3(root, "V", Ogre::Vector3(1, -2.5f, 0), false));
    EXPECT_TRUE(writeXmlVector3(root, "V", Ogre::Vector3(4, 5, 6), true));
    EXPECT_EQ(Ogre::Vector3(4, 5, 6), xmlReadVector3(root, "V", Ogre::Vector3::ZERO));
    // Looks at the first V in the document, so it also shows that the replacement did not leave
    // the old element in front.
    EXPECT_STREQ("4.", root->FirstChildElement("V")->Attribute("X"));

    TiXmlPrinter printer;
    document.Accept(&printer);
    // Position 0 means that the output begins with the declaration, which names a version but no
    // encoding.
    EXPECT_EQ(0u, std::string(printer.CStr()).find("<?xml version=\"1.0\" ?>"));
}

TEST(XmlValues, numberTextHasTenDigitsAndThreeExponentDigits)
{
    struct Case { double value; const char* text; };
    // Trailing zeros go but the point stays. 1234567.125 just fits into ten digits, whereas
    // 12345678901 has eleven, so it is rounded and takes the exponent form, padded to three
    // digits.
    const Case cases[] = {
        {2, "2."}, {-3, "-3."}, {0, "0."}, {0.5, "0.5"}, {1234567.125, "1234567.125"},
        {1.0 / 3, "0.3333333333"}, {1e20, "1.e+020"}, {1.5e-7, "1.5e-007"}, {12345678901.0, "1.23456789e+010"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, formatXmlNumber(c.value));
    }
}

TEST(XmlValues, loadXmlDocumentNeedsTheRootAll)
{
    TempFolder folder("xmlvalues");
    folder.write("good.xml", "<?xml version=\"1.0\" ?><All><A value=\"1\"/></All>");
    // Well formed, but its root is not All, so it is refused like the unclosed and the absent
    // file.
    folder.write("other.xml", "<?xml version=\"1.0\" ?><Mission><A value=\"1\"/></Mission>");
    folder.write("broken.xml", "<All><A>");
    TiXmlDocument good, other, broken, missing;
    TiXmlElement* root = loadXmlDocument(folder.path("good.xml"), good);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(1, readXmlChildInt(root, "A", 0));
    EXPECT_EQ(nullptr, loadXmlDocument(folder.path("other.xml"), other));
    EXPECT_EQ(nullptr, loadXmlDocument(folder.path("broken.xml"), broken));
    EXPECT_EQ(nullptr, loadXmlDocument(folder.path("missing.xml"), missing));
}

namespace
{
// Keeps the lines logged while it lives.
class LogLines : public LogSink
{
public:
    // Remembers the sink it replaces and puts it back at the end, so these objects may be nested
    // if they are destroyed in reverse order.
    LogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~LogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int) override { lines.push_back(line); }
    bool contains(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};
}

// The parser recurses per element and trusts a UTF-8 lead byte's length: such
// files are refused or mended before it sees them.
TEST(XmlValues, loadXmlDocumentSurvivesDeepNestingAndFaultyCharacters)
{
    TempFolder folder("xmlvalues_hostile");
    std::string deep = "<All>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    folder.write("deep.xml", deep);
    // A lead byte announcing three more bytes right before the end.
    folder.write("cut.xml", "<All><A value=\"x\"/></All>\xF0");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    folder.write("faulty.xml", "<All><Name value=\"a\xFF" "b\"/></All>");
    // A character reference that runs over a quote and the nesting behind it.
    std::string hidden = "<All><A>&#x<q v=\"x41;";
    // TinyXML takes a reference up to its semicolon, so the quote before x41 opens nothing and the
    // 40000 elements are real nesting. A depth count that saw a tag in <q would take that quote as
    // the start of a value and lose its place.
    for (int i = 0; i < 40000; ++i)
        hidden += "<object name=\"a\">";
    folder.write("hidden.xml", hidden);
    TiXmlDocument deepDocument, cutDocument, faultyDocument, hiddenDocument;
    EXPECT_EQ(nullptr, loadXmlDocument(folder.path("deep.xml"), deepDocument));
    {
        LogLines log;
        EXPECT_EQ(nullptr, loadXmlDocument(folder.path("hidden.xml"), hiddenDocument));
        // Null alone would prove little, as the unclosed elements make a parse fail too. The
        // logged line shows that the file was turned away before parsing, 40000 levels being far
        // above 256.
        EXPECT_TRUE(log.contains("WARNING: In function loadXmlDocument: '" + folder.path("hidden.xml") +
                                 "' refused unparsed: elements nested deeper than 256 levels"));
    }
    TiXmlElement* cut = loadXmlDocument(folder.path("cut.xml"), cutDocument);
    ASSERT_NE(nullptr, cut);
    EXPECT_STREQ("x", cut->FirstChildElement("A")->Attribute("value"));
    TiXmlElement* faulty = loadXmlDocument(folder.path("faulty.xml"), faultyDocument);
    ASSERT_NE(nullptr, faulty);
    // FF cannot occur in UTF-8. It is replaced by the three bytes of U+FFFD, and the characters on
    // both sides are kept.
    EXPECT_STREQ("a\xEF\xBF\xBD" "b", faulty->FirstChildElement("Name")->Attribute("value"));
}

TEST(XmlValues, loadXmlDocumentReadsResourcesFromArchives)
{
    TempFolder folder("xmlvalues_res");
    QMArchiveWriter writer;
    // Stored with a folder and capitals, yet asked for below as m1.xml: resource names are bare
    // and match in any case.
    writer.addData("Missions/M1.xml", "<All><Name value=\"Midway\"/></All>");
    ASSERT_TRUE(writer.write(folder.path("a.qma")));
    QMArchiveFactory factory;   // outlives the engine, whose archive manager destroys archives through it
    HeadlessEngine engine;
    // Must come before the archive is added, since the type QMA is looked up among the registered
    // factories.
    Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(folder.path(), "QMA"));
    TiXmlDocument document, missing;
    EXPECT_EQ("Midway", readXmlChildString(loadXmlDocument("res://m1.xml", document), "Name", ""));
    // A name that no archive holds gives null, just like a missing file on disk.
    EXPECT_EQ(nullptr, loadXmlDocument("res://M2.xml", missing));
}
