// The data-tree file forms of QMCC: XML, gzip, stream, includes, merging and "res://".
#include "QMCC.h"

#include "LogLinesSink.h"
#include "ResourceProvider.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Answers from a map of resource names to their copies instead of real archives. readResource
// gives the last copy and returns false for an unknown name or an empty list, while readAllCopies
// gives the whole list, so a test can tell plain loading from merging. The throws flag affects
// readAllCopies alone.
struct FakeProvider : ResourceProvider
{
    std::map<std::string, std::vector<std::string>> copies;   // archive order
    bool throws = false;
    bool readResource(const std::string& name, std::string& bytes) override
    {
        const auto it = copies.find(name);
        if (it == copies.end() || it->second.empty())
            return false;
        bytes = it->second.back();
        return true;
    }
    std::vector<std::string> readAllCopies(const std::string& name) override
    {
        if (throws)
            throw std::runtime_error("archive vanished");
        const auto it = copies.find(name);
        return it == copies.end() ? std::vector<std::string>() : it->second;
    }
};

// Gives each test a directory, a log sink and a resource provider of its own. Tests write their
// input with writeFile or writeGz, call QMCC, and then compare both the tree and the warnings
// collected in the sink.
class QMCCFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests apart, also when several processes run them
        // at the same time.
        dir = fs::temp_directory_path() / ("qmcc_" + std::to_string(::getpid()) + "_"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        setLogSink(&sink);
        setResourceProvider(&provider);
    }
    void TearDown() override
    {
        // The registered sink and provider are members of this fixture, so both pointers have to
        // be withdrawn before it is destroyed. Otherwise a later log call or resource lookup would
        // reach a dead object.
        setLogSink(nullptr);
        setResourceProvider(nullptr);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void writeFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    void writeGz(const std::string& name, const std::string& text) const
    {
        // Mode "wb9" writes gzip at the highest compression level. The stream is complete only
        // after gzclose, which flushes what is buffered and adds the trailer.
        gzFile f = gzopen(path(name).c_str(), "wb9");
        gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
        gzclose(f);
    }
    // Compares whole lines, with the WARNING prefix and the function name, so a changed wording
    // makes the check fail.
    bool logged(const std::string& line) const
    {
        return std::find(sink.lines.begin(), sink.lines.end(), line) != sink.lines.end();
    }

    fs::path dir;
    LogLinesSink sink;
    FakeProvider provider;
};

// A tree with one child of every type, a nested object and text that needs escaping.
ObjectAttributeRef sampleTree()
{
    ObjectAttributeRef root = makeObjectAttribute("Config");
    // Passing true creates the child, which a fresh root does not have yet.
    auto loader = getChildObject(root, "Loader", true);
    getChildAttribute<StringAttribute>(loader, "InitScript", true)->setValue("init.lua & <\"more\">\n'x'");
    getChildAttribute<IntegerAttribute>(root, "Count", true)->setValue(-42);
    getChildAttribute<FloatAttribute>(root, "Speed", true)->setValue(1e6);
    getChildAttribute<BooleanAttribute>(root, "On", true)->setValue(true);
    getChildAttribute<WideStringAttribute>(root, "Title", true)->setValue(u"Gr\u00fc\u00dfe");
    // The leading zero byte would cut the blob to nothing in a form that handled it as a C string,
    // and 255 covers the top of the byte range.
    const unsigned char bytes[] = {0, 1, 2, 255};
    getChildAttribute<BinaryAttribute>(root, "Blob", true)->setValue(ByteBufferRef(new ByteBuffer(bytes, 4)));
    getChildAttribute<StringAttribute>(root, "Utf8", true)->setValue("\xC3\xA9t\xC3\xA9");
    return root;
}

// Equal structure, names, types and text forms.
void expectSameTree(const AttributeRef& expected, const AttributeRef& actual)
{
    ASSERT_TRUE(actual);
    EXPECT_EQ(expected->getName(), actual->getName());
    // Equal type codes are needed before the casts below, which treat both nodes as objects once
    // the expected one is.
    ASSERT_EQ(expected->typeCode(), actual->typeCode());
    if (expected->typeCode() != ATTR_OBJECT)
    {
        EXPECT_EQ(expected->toString(), actual->toString()) << expected->getName();
        return;
    }
    const auto& a = static_cast<const ObjectAttribute&>(*expected).children();
    const auto& b = static_cast<const ObjectAttribute&>(*actual).children();
    // The loop tests only the expected side for its end, so unequal sizes must stop here or j
    // would run past its container.
    ASSERT_EQ(a.size(), b.size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        expectSameTree(i->second, j->second);
}

// Returns the decompressed bytes as they are, including zero bytes, which a restored tree would
// not show.
std::string readGzRaw(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    std::string out;
    char buffer[4096];
    int got;
    // gzread returns 0 at the end of the data and -1 on an error, and both end the loop.
    while ((got = gzread(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, got);
    gzclose(f);
    return out;
}

// Wraps a body in the declaration and a root element. The tree that QMCC returns is the first
// object below that root, not the root itself.
std::string doc(const std::string& body)
{
    return "<?xml version=\"1.0\" standalone=\"yes\" ?><root>" + body + "</root>";
}
}

// Saves one tree in four ways and reads each back through the matching entry point, restoreObject
// for files and parseText for the stream. The empty sink at the end shows that none of the forms
// needs a warning.
TEST_F(QMCCFileTest, roundTripsThroughEveryForm)
{
    const ObjectAttributeRef tree = sampleTree();
    ASSERT_TRUE(QMCC::saveTree(path("plain.xml"), tree));
    ASSERT_TRUE(QMCC::saveTree(path("library.xml"), tree, false, true));
    ASSERT_TRUE(QMCC::saveTree(path("packed.xgz"), tree, true));
    expectSameTree(tree, QMCC::restoreObject(path("plain.xml")));
    expectSameTree(tree, QMCC::restoreObject(path("library.xml")));
    expectSameTree(tree, QMCC::restoreObject(path("packed.xgz")));
    std::stringstream stream;
    ASSERT_TRUE(QMCC::saveTreeToStream(stream, tree));
    expectSameTree(tree, QMCC::parseText(stream.str()));
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(QMCCFileTest, compressedFormEndsWithZeroByte)
{
    ASSERT_TRUE(QMCC::saveTree(path("c.xgz"), sampleTree(), true));
    const std::string raw = readGzRaw(path("c.xgz"));
    ASSERT_FALSE(raw.empty());
    // The zero byte is part of the decompressed content, behind the XML text. Code that reads such
    // a file has to cope with it.
    EXPECT_EQ('\0', raw.back());
    EXPECT_EQ(0u, raw.find("<?xml version=\"1.0\" standalone=\"yes\" ?>"));
    std::ifstream in(path("c.xgz"), std::ios::binary);
    // Looks at the file without zlib: 0x1f is the first byte of the gzip signature.
    EXPECT_EQ(0x1f, in.get());   // really gzip, not plain text
}

TEST_F(QMCCFileTest, clearedSaveFlagDropsTheSubtree)
{
    ObjectAttributeRef tree = sampleTree();
    // The flag is cleared on the parent only, yet Loader is gone together with its InitScript
    // child, while its sibling Count is still written.
    getChildObject(tree, "Loader", false)->setSave(false);
    ASSERT_TRUE(QMCC::saveTree(path("t.xml"), tree));
    const ObjectAttributeRef back(QMCC::restoreObject(path("t.xml")));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->getChild("Loader"));
    EXPECT_TRUE(back->getChild("Count"));
}

// Each case creates one file and asks for it under a name that may differ. For "b.dat" with the
// list "xml, xgz" the extension is replaced, b.xml does not exist, and b.xgz is read although it
// holds plain text. The last case shows that blanks, tabs and line ends around a list item do not
// count.
TEST_F(QMCCFileTest, fallsBackToGzipNameAndExtensions)
{
    const std::string text = doc("<object name=\"T\"><integer name=\"I\" value=\"7\"/></object>");
    struct Case { std::string file; bool gz; std::string asked; std::string extensions; };
    const Case cases[] = {
        {"only.xml.gz", true, "only.xml", ""},       // step 2: name + ".gz"
        {"packed.xml", true, "packed.xml", ""},      // step 1 reads gzip under the plain name
        {"b.xgz", false, "b.dat", "xml, xgz"},        // step 3: the extension list
        {"e.xml", false, "e", "\txml\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        c.gz ? writeGz(c.file, text) : writeFile(c.file, text);
        const ObjectAttributeRef tree(QMCC::restoreObject(path(c.asked), c.extensions));
        ASSERT_TRUE(tree);
        EXPECT_EQ("7", tree->getChild("I")->toString());
    }
    // The names that failed before the right one was found leave no warning behind.
    EXPECT_TRUE(sink.lines.empty());
}

// A character reference runs to the first ';' behind it, over the quote that
// seems to open in front of forty thousand levels: text, file and compressed
// file are each refused with a line that says why.
TEST_F(QMCCFileTest, nestingBehindACharacterReferenceIsRefusedWithALineInEveryForm)
{
    for (const char* reference : {"&#x<q v=\"x41;", "&#<q v=\"#65;"})
    {
        SCOPED_TRACE(reference);
        // The elements are never closed. The refusal has to come from the depth check before
        // parsing, as the expected "refused unparsed" text says, and not from a parser that meets
        // the missing end tags.
        std::string text = "<?xml version=\"1.0\" ?><root><object name=\"A\">" + std::string(reference);
        for (int i = 0; i < 40000; ++i)
            text += "<object name=\"a\">";
        writeFile("hidden.xml", text);
        writeGz("hiddengz.xml", text);
        // Each reference is counted alone, so the lines of the previous round have to go first.
        sink.lines.clear();
        EXPECT_FALSE(QMCC::parseText(text));
        EXPECT_FALSE(QMCC::restoreObject(path("hidden.xml")));
        EXPECT_FALSE(QMCC::restoreObject(path("hiddengz.xml")));
        const std::string why = "refused unparsed: elements nested deeper than 256 levels";
        EXPECT_TRUE(logged("WARNING: In function QMCC::parseText: Text " + why));
        EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: XML file '" + path("hidden.xml") +
                           "' is not a data tree: " + why));
        EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: XML file '" + path("hiddengz.xml") +
                           "' is not a data tree: " + why));
        // One line for each of the three calls: the refusal is not followed by a second complaint
        // from the parser.
        EXPECT_EQ(3u, sink.lines.size());
    }
}

TEST_F(QMCCFileTest, missingFileNamesTheLastNameTried)
{
    struct Case { std::string extensions; std::string lastTried; };
    // With a list, the last name tried comes from its last extension. Without one it is the asked
    // name plus ".gz", and a list of nothing but separators counts as no list.
    const Case cases[] = {{"xml, xgz", "a.xgz"}, {"", "a.dat.gz"}, {" , ", "a.dat.gz"}};
    for (const Case& c : cases)
    {
        sink.lines.clear();
        EXPECT_FALSE(QMCC::restoreObject(path("a.dat"), c.extensions));
        // However many names were tried, the failure is reported once.
        ASSERT_EQ(1u, sink.lines.size());
        EXPECT_EQ("WARNING: In function QMCC::restoreObject: Cannot open XML file '" + path(c.lastTried) + "'!",
                  sink.lines[0]);
    }
}

TEST_F(QMCCFileTest, unreadableCompressedFileIsReported)
{
    // A gzip stream cut short: opens, then fails while reading.
    writeGz("cut.xgz", doc("<object name=\"T\">" + std::string(100000, ' ') + "</object>"));
    std::string bytes;
    {
        // The inner scope closes the input stream before the same file is written again below.
        std::ifstream in(path("cut.xgz"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Keeping the front half leaves the gzip header in place, so opening succeeds and the error
    // shows up only while reading.
    bytes.resize(bytes.size() / 2);
    writeFile("cut.xgz", bytes);
    EXPECT_FALSE(QMCC::restoreObject(path("cut.xgz")));
    EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: An error has occured while reading file."));
}

TEST_F(QMCCFileTest, parseTreeSkipsWhatItCannotRead)
{
    const std::string text = doc(
        "<object name=\"T\">"
        "<Integer name=\"Bad\" value=\"1\"/>"        // type names are case-sensitive
        "<integer name=\"Twice\" value=\"1\"/>"
        "<integer name=\"Twice\" value=\"2\"/>"      // the first of two is kept
        "<integer value=\"3\"/>"                     // no name
        "<string name=\"NoValue\"/>"
        "<!-- a note inside the record -->"        // neither a child nor a warning
        "<string name=\"Ok\" value=\"yes\"/>"
        "</object>");
    const ObjectAttributeRef tree(QMCC::parseText(text));
    ASSERT_TRUE(tree);
    // Five elements of the record could have become children, but only Twice and Ok do: one has an
    // unknown type, one no name and one no value.
    EXPECT_EQ(2u, tree->childCount());
    EXPECT_EQ("1", tree->getChild("Twice")->toString());
    EXPECT_EQ("yes", tree->getChild("Ok")->toString());
    EXPECT_TRUE(logged("WARNING: In function QMCC::parseTree: Cannot restore attribute from XML element <Integer>"));
    EXPECT_TRUE(logged("WARNING: In function QMCC::parseTree: Cannot restore attribute from XML element <integer>"));
    EXPECT_TRUE(logged("WARNING: In function QMCC::parseTree: Cannot restore attribute from XML element <string>"));
    // Three elements were unreadable, so three lines are expected. The second Twice is dropped
    // without a warning.
    EXPECT_EQ(3u, sink.lines.size());
}

// The name of the root does not matter, and a non-object in front of the first object is passed
// over. Text without an object, text that is not well-formed and empty text all give an empty
// reference.
TEST_F(QMCCFileTest, parseTextTakesTheFirstObjectUnderTheRoot)
{
    struct Case { std::string text; bool found; };
    const Case cases[] = {
        {"<anything><string name=\"S\" value=\"x\"/><object name=\"A\"/><object name=\"B\"/></anything>", true},
        {doc("<string name=\"S\" value=\"x\"/>"), false},
        {"<root><object name=\"A\">", false},                    // not well-formed
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const AttributeRef tree = QMCC::parseText(c.text);
        EXPECT_EQ(c.found, bool(tree));
        if (tree)
        {
            EXPECT_EQ("A", tree->getName());
        }
    }
    // parseText stays silent on these failures, whereas restoreObject reports a file that is not
    // well-formed.
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(QMCCFileTest, brokenUtf8IsReadAsReplacementCharacters)
{
    // A lead byte without its continuation must neither swallow the escape or
    // quote after it nor step past the end of the text.
    struct Case { std::string text; std::string name; std::string value; };
    // The bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character. In the third
    // case F0 9F starts a four-byte character that the ampersand cuts short, and the two bytes
    // together become one replacement.
    const Case cases[] = {
        {doc("<object name=\"A\"><string name=\"S\" value=\"x\xD1\"/></object>"), "S", "x\xEF\xBF\xBD"},
        {doc("<object name=\"A\"><string name=\"B\xD2&lt;\" value=\"v\"/></object>"), "B\xEF\xBF\xBD<", "v"},
        {doc("<object name=\"A\"><string name=\"S\" value=\"\xF0\x9F&amp;\"/></object>"), "S",
         "\xEF\xBF\xBD&"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        sink.lines.clear();
        const AttributeRef tree = QMCC::parseText(c.text);
        ASSERT_TRUE(tree);
        const auto* object = static_cast<const ObjectAttribute*>(tree.get());
        ASSERT_EQ(1u, object->children().size());
        EXPECT_EQ(c.name, object->children().begin()->second->getName());
        EXPECT_EQ(c.value, object->children().begin()->second->toString());
        // One warning for each text, including the third, where two bytes are broken.
        EXPECT_EQ(1u, sink.lines.size());
        // What a peer receives reads back as the same tree.
        const std::string written = QMCC::saveTreeToText(tree);
        expectSameTree(tree, QMCC::parseText(written));
    }
    // A lead byte as the very last byte of the text.
    EXPECT_FALSE(QMCC::parseText(doc("<object name=\"A\"/>") + "<\xD1"));
}

TEST_F(QMCCFileTest, notWellFormedFileIsReported)
{
    writeFile("broken.xml", "<root><object name=\"A\">");
    EXPECT_FALSE(QMCC::restoreObject(path("broken.xml")));
    ASSERT_EQ(1u, sink.lines.size());
    // Only the file name is looked for, so the rest of the message may change.
    EXPECT_NE(std::string::npos, sink.lines[0].find("broken.xml"));
}

// An include puts the object of the named file in its own place, so the value is reached as
// Inner.I. A file that cannot be opened costs only that child, and the outer tree still loads.
TEST_F(QMCCFileTest, includeReadsTheFileAsAChild)
{
    writeFile("inner.xml", doc("<object name=\"Inner\"><integer name=\"I\" value=\"5\"/></object>"));
    writeFile("outer.xml", doc("<object name=\"Outer\"><include file=\"" + path("inner.xml") + "\"/>"
                               "<include file=\"" + path("missing.xml") + "\"/></object>"));
    const ObjectAttributeRef tree(QMCC::restoreObject(path("outer.xml")));
    ASSERT_TRUE(tree);
    EXPECT_EQ("5", tree->findByPath("Inner.I")->toString());
    // The failed include gives two lines, first from the nested restoreObject that could not open
    // the file, then from parseTree, which got no child for the element.
    ASSERT_EQ(2u, sink.lines.size());
    EXPECT_EQ("WARNING: In function QMCC::restoreObject: Cannot open XML file '" + path("missing.xml.gz") + "'!",
              sink.lines[0]);
    EXPECT_EQ("WARNING: In function QMCC::parseTree: Cannot restore attribute from XML element <include>",
              sink.lines[1]);
}

TEST_F(QMCCFileTest, pipesAndFoldersAreNotRead)
{
    // A writer that hands a valid tree to whoever opens the pipe: a reader
    // that opened it would get a tree.  SIGPIPE is blocked in its thread, for
    // a reader that looks at the pipe and closes it again.
    const std::string pipe = path("pipe.xml");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Opening a pipe for writing blocks until some reader opens it, so this has to happen in a
    // thread of its own.
    std::thread writer([&pipe] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const std::string text = doc("<object name=\"Piped\"/>");
        // The write may fail when a reader has already closed the pipe; the result does not matter
        // to the test.
        [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
        ::close(fd);
    });
    fs::create_directories(path("folder.xml"));
    writeFile("outer.xml", doc("<object name=\"Outer\"><include file=\"" + pipe + "\"/>"
                               "<include file=\"" + path("folder.xml") + "\"/></object>"));

    const ObjectAttributeRef tree(QMCC::restoreObject(path("outer.xml")));
    // Lets the writer finish when the pipe was never opened.
    const int release = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // The non-blocking read end opened above has to exist before this join, or a writer still
    // waiting in open would never return. It is closed only after the join.
    writer.join();
    ::close(release);

    ASSERT_TRUE(tree);
    // Neither include became a child, so the tree the writer offers was not taken in.
    EXPECT_TRUE(tree->children().empty());
    EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: '" + pipe + "' is no regular file; it is not read"));
    EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: '" + path("folder.xml")
                       + "' is no regular file; it is not read"));
}

TEST_F(QMCCFileTest, includeCycleStopsWithWarning)
{
    writeFile("a.xml", doc("<object name=\"A\"><include file=\"" + path("b.xml") + "\"/></object>"));
    writeFile("b.xml", doc("<object name=\"B\"><integer name=\"I\" value=\"1\"/>"
                           "<include file=\"" + path("a.xml") + "\"/></object>"));
    const ObjectAttributeRef tree(QMCC::restoreObject(path("a.xml")));
    ASSERT_TRUE(tree);
    EXPECT_EQ("1", tree->findByPath("B.I")->toString());
    EXPECT_FALSE(tree->findByPath("B.A"));
    EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: '" + path("a.xml")
                       + "' includes itself; the include is left out"));
}

TEST_F(QMCCFileTest, resourceNamesGoThroughTheProvider)
{
    provider.copies["Game.xml"] = {doc("<object name=\"G\"><integer name=\"A\" value=\"1\"/></object>"),
                                   doc("<object name=\"G\"><integer name=\"A\" value=\"2\"/></object>")};
    // Without the merge flag the last copy in archive order is used, hence the value 2.
    const ObjectAttributeRef last(QMCC::restoreObject("res://Game.xml"));
    ASSERT_TRUE(last);
    EXPECT_EQ("2", last->getChild("A")->toString());

    EXPECT_FALSE(QMCC::restoreObject("res://Nothing.xml"));
    EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: Resource Nothing.xml is not found!"));
    sink.lines.clear();
    setResourceProvider(nullptr);
    // The third argument asks for merging. Without a provider the outcome is still the ordinary
    // "not found" line, not a crash.
    EXPECT_FALSE(QMCC::restoreObject("res://Game.xml", "", true));
    EXPECT_TRUE(logged("WARNING: In function QMCC::restoreObject: Resource Game.xml is not found!"));
}

// Speed is in both readable copies and ends as 5 from the later one. Armour exists only in the
// first and Crew only in the last, and both survive because nested objects are merged child by
// child.
TEST_F(QMCCFileTest, mergeLetsLaterCopiesWin)
{
    provider.copies["Units.xml"] = {
        doc("<object name=\"Units\"><object name=\"Tank\"><integer name=\"Speed\" value=\"3\"/>"
            "<integer name=\"Armour\" value=\"9\"/></object></object>"),
        "<root><object name=\"Units\">",   // a broken copy in between is skipped
        doc("<object name=\"Units\"><object name=\"Tank\"><integer name=\"Speed\" value=\"5\"/>"
            "<integer name=\"Crew\" value=\"4\"/></object></object>")};
    const ObjectAttributeRef tree(QMCC::restoreObject("res://Units.xml", "", true));
    ASSERT_TRUE(tree);
    EXPECT_EQ("5", tree->findByPath("Tank.Speed")->toString());
    EXPECT_EQ("9", tree->findByPath("Tank.Armour")->toString());
    EXPECT_EQ("4", tree->findByPath("Tank.Crew")->toString());
    // The one line belongs to the broken copy in the middle.
    EXPECT_EQ(1u, sink.lines.size());
}

// Here the broken copy comes first and the whole load fails, although a readable one follows; a
// broken copy behind a good one is merely skipped. An exception from the provider is caught inside
// restoreObject and ends in the same warning.
TEST_F(QMCCFileTest, mergeFailuresGiveTheLoadingWarning)
{
    provider.copies["Bad.xml"] = {"not xml", doc("<object name=\"B\"/>")};
    EXPECT_FALSE(QMCC::restoreObject("res://Bad.xml", "", true));
    provider.throws = true;
    EXPECT_FALSE(QMCC::restoreObject("res://Bad.xml", "", true));
    ASSERT_EQ(2u, sink.lines.size());
    for (const std::string& line : sink.lines)
        EXPECT_EQ("WARNING: In function QMCC::restoreObject: An error has occured while loading resource Bad.xml!",
                  line);
}

TEST_F(QMCCFileTest, mergeTreeReplacesOnlyWithTheFlag)
{
    for (bool replace : {false, true})
    {
        ObjectAttributeRef a(QMCC::parseText(doc("<object name=\"U\"><integer name=\"X\" value=\"1\"/>"
                                                  "<integer name=\"Leaf\" value=\"1\"/></object>")));
        ObjectAttributeRef b(QMCC::parseText(doc("<object name=\"U\"><integer name=\"X\" value=\"2\"/>"
                                                  "<object name=\"Leaf\"><integer name=\"Y\" value=\"2\"/>"
                                                  "</object></object>")));
        // The second tree is merged into the first. X exists in both, so it becomes 2 with the
        // flag and stays 1 without it.
        QMCC::mergeTree(a, b, replace);
        EXPECT_EQ(replace ? "2" : "1", a->getChild("X")->toString());
        // An object over a leaf is not defined: the leaf stays.
        EXPECT_EQ(ATTR_INTEGER, a->getChild("Leaf")->typeCode());
    }
}

// The directory runs up to and including the last separator, either kind of slash, and the
// extension starts at the last dot behind it. A dot in the directory part does not count, and
// ".hidden" is all extension. Joined together, the three parts give the path again.
TEST(QMCCSplitPath, splitsDirectoryNameAndExtension)
{
    struct Case { const char* path; const char* directory; const char* name; const char* extension; };
    const Case cases[] = {
        {"data/a.dat", "data/", "a", ".dat"},
        {"..\\data\\x/y.tar.gz", "..\\data\\x/", "y.tar", ".gz"},
        {"dir.v2/file", "dir.v2/", "file", ""},
        {"plain", "", "plain", ""},
        {"", "", "", ""},
        {".hidden", "", "", ".hidden"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string directory, name, extension;
        splitPath(c.path, &directory, &name, &extension);
        EXPECT_EQ(c.directory, directory);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.extension, extension);
        // Parts that are not wanted may be passed as null.
        splitPath(c.path, nullptr, &name, nullptr);
    }
}

TEST_F(QMCCFileTest, longFileNamesAreCut)
{
    // A single name of 600 characters is longer than common file systems allow, so opening it
    // fails.
    const std::string longName = path(std::string(600, 'n'));
    EXPECT_FALSE(QMCC::restoreObject(longName));
    ASSERT_EQ(1u, sink.lines.size());
    // The reported name is cut to 511 characters, which also removes the ".gz" at its end.
    const std::string expected = (longName + ".gz").substr(0, 511);
    EXPECT_EQ("WARNING: In function QMCC::restoreObject: Cannot open XML file '" + expected + "'!", sink.lines[0]);
}

// A bound leaf shows the current value of a struct member. detachTree freezes the leaves at the
// value they have at that moment, including those in nested objects, so the later changes to 7 and
// 9 no longer show.
TEST(QMCCDetachTree, boundLeavesStopFollowingTheirMembers)
{
    struct Unit { double speed = 1; int crew = 2; } unit;
    ObjectAttributeRef root = makeObjectAttribute("Unit");
    auto inner = getChildObject(root, "Inner", true);
    getChildAttribute<FloatAttribute>(root, "Speed", true)->bind(unit.speed, false);
    getChildAttribute<IntegerAttribute>(inner, "Crew", true)->bind(unit.crew, false);
    // This reference shares the holder with the Speed leaf and stays bound after the tree is
    // detached, which is why it shows 7 at the end.
    const AttributeRef shared = root->getChild("Speed")->share();
    EXPECT_EQ("1", root->getChild("Speed")->toString());
    detachTree(root);
    // An empty reference is accepted and does nothing.
    detachTree(AttributeRef());
    unit.speed = 7;
    unit.crew = 9;
    EXPECT_EQ("1", root->getChild("Speed")->toString());
    EXPECT_EQ("2", root->findByPath("Inner.Crew")->toString());
    SharedRef<FloatAttribute>(root->getChild("Speed"))->setValue(3);
    EXPECT_EQ("7", shared->toString());   // the leaf no longer shares a holder
    // Setting the detached leaf to 3 must not write through to the member.
    EXPECT_EQ(7, unit.speed);
}

namespace
{
// Gives well-formed text with the given number of objects inside each other. The root adds one
// more level, so a depth of 250 means 251 nested elements, just under the limit of 256.
std::string nested(int depth)
{
    std::string text = "<?xml version=\"1.0\" ?><root>";
    for (int i = 0; i < depth; ++i)
        text += "<object name=\"N\">";
    for (int i = 0; i < depth; ++i)
        text += "</object>";
    return text + "</root>";
}
}

TEST_F(QMCCFileTest, textNestedTooDeeplyIsRefusedInEveryForm)
{
    // Deep enough to overflow the stack in a recursive parser.
    const std::string deep = nested(50000);
    EXPECT_FALSE(QMCC::parseText(deep));
    writeFile("deep.xml", deep);
    EXPECT_FALSE(QMCC::restoreObject(path("deep.xml")));
    writeGz("deepgz.xml", deep);
    EXPECT_FALSE(QMCC::restoreObject(path("deepgz.xml")));
    // One line for each refusal: the text, the plain file and the compressed file.
    EXPECT_EQ(3u, sink.lines.size());

    // Real trees, a handful of levels deep, and ones near the limit still load.
    const AttributeRef fine = QMCC::parseText(nested(250));
    ASSERT_TRUE(fine);
    // Tags inside a comment or a quoted value are not elements and must not get in the way of
    // loading.
    EXPECT_TRUE(QMCC::parseText(doc("<!-- <a><b><c> --><object name=\"A\" note=\"<x>\"/>")));

    // Nesting hidden from a simple count of tags: end tags inside a declaration's
    // quoted value, inside a character the parser reads as one, or skipped
    // together with a stray quote.
    std::string hidden[3] = {"<root>", "<root>", "<root>"};
    for (int i = 0; i < 20000; ++i)
    {
        // Counting the quoted end tags would take two levels off for each one opened, so the count
        // would fall while the real depth grows to 20000.
        hidden[0] += "<?xml version=\"</a></a>\" ?><a>";
        // E2 leads a three-byte character. A parser that takes three bytes swallows the first two
        // characters of the end tag, so the level stays open although a simple count sees it
        // closed.
        hidden[1] += "<a>\xE2</a>";
        // The quote opened in one round is closed only by the one in the next, so a scan that
        // honours it would skip the element between them.
        hidden[2] += "<1 \"><a>";
    }
    for (const std::string& text : hidden)
        EXPECT_FALSE(QMCC::parseText(text));

    // A character cut short by the end of the text would be read past it.
    EXPECT_FALSE(QMCC::parseText("<root><object name=\"A\">\xE2"));
    // F0 announces four bytes and only two are there.
    EXPECT_FALSE(QMCC::parseText("<root><object name=\"\xF0\x9F"));

    // Markup cut short anywhere is left to the parser, which refuses it.
    for (const char* cut : {"<root><object", "<root><!-- open", "<root><![CDATA[ open", "<root><?pi", "<root></",
                            "<root><object name=\"open"})
    {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(QMCC::parseText(cut));
    }
}

// The file includes itself under eight spellings of one path. Cycle detection therefore cannot
// rest on comparing the names as written.
TEST_F(QMCCFileTest, includeCycleIsFoundUnderEverySpelling)
{
    fs::create_directories(dir / "sub");
    const std::string spellings[] = {"sub/self.xml", "sub//self.xml", "./sub/self.xml", "sub/./self.xml",
                                     "sub/../sub/self.xml", (dir / "sub/self.xml").string(),
                                     (dir / "sub//self.xml").string(), (dir / "./sub/self.xml").string()};
    std::string includes;
    for (const std::string& spelling : spellings)
        includes += "<include file=\"" + spelling + "\"/>";
    writeFile("sub/self.xml", doc("<object name=\"Self\">" + includes + "</object>"));
    const fs::path before = fs::current_path();
    // The relative name given to restoreObject needs this working directory. It is put back before
    // the assertions, because a failing ASSERT leaves the test at once and later tests would run
    // in the wrong place.
    fs::current_path(dir);
    const ObjectAttributeRef tree(QMCC::restoreObject("sub/self.xml"));
    fs::current_path(before);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->children().empty());
    // One cycle warning and one skipped child per spelling, nothing recursed.
    EXPECT_EQ(2 * std::size(spellings), sink.lines.size());
}

TEST_F(QMCCFileTest, restoreOpeningTooManyIncludesStops)
{
    // Each level includes the next one twice: 2^11 opens in all, no cycle.
    const int levels = 11;
    // Writes level0.xml to level10.xml. The last one holds an integer instead of includes, so the
    // chain ends there.
    for (int level = 0; level < levels; ++level)
    {
        const std::string next = path("level" + std::to_string(level + 1) + ".xml");
        const std::string body = level + 1 < levels
            ? "<include file=\"" + next + "\"/><include file=\"" + next + "\"/>"
            : std::string("<integer name=\"I\" value=\"1\"/>");
        writeFile("level" + std::to_string(level) + ".xml",
                  doc("<object name=\"L" + std::to_string(level) + "\">" + body + "</object>"));
    }
    // Passing the limit gives up the whole tree instead of returning a part of it.
    EXPECT_FALSE(QMCC::restoreObject(path("level0.xml")));
    // The limit is reported once, not again for each include that is being abandoned.
    EXPECT_EQ(1, std::count_if(sink.lines.begin(), sink.lines.end(), [](const std::string& line) {
        return line.find("more than 1000 includes") != std::string::npos;
    }));

    // A smaller tree of the same shape loads whole.
    sink.lines.clear();
    // From level 3 there are eight levels left, which makes 255 opens, well below 1000. The second
    // include of each pair brings a child of the same name and is dropped silently.
    const ObjectAttributeRef small(QMCC::restoreObject(path("level3.xml")));
    ASSERT_TRUE(small);
    EXPECT_TRUE(sink.lines.empty());
}
