/*
 * Exercises QMArchive as an Ogre archive: loading a folder of .qma files, finding and reading
 * entries, refusing damaged files and serving scripts to Ogre's resource groups. Most tests pack
 * small files into a TempFolder with QMArchiveWriter, load the folder and compare names and bytes.
 * Damaged files are put together byte by byte with header() and entry() instead, as the writer
 * would not produce them. Loading is all or nothing: one bad file leaves no entries behind, not
 * even those of good files.
 */
#include "QMArchive.h"

#include "HeadlessEngine.h"
#include "OgreExt/ResourceLookup.h"
#include "QMArchiveWriter.h"
#include "TempFolder.h"

#include <OgreExt/DataChunk.h>
#include <OgreExt/Exception.h>
#include <OgreFontManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreArchiveManager.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Entries are written in the order given, which matters where two of them share a bare name.
void pack(const TempFolder& folder, const std::string& file,
          const std::vector<std::pair<std::string, std::string>>& entries)
{
    QMArchiveWriter writer;
    for (const auto& [name, bytes] : entries)
        writer.addData(name, bytes);
    ASSERT_TRUE(writer.write(folder.path(file)));
}

std::string read(const QMArchive& archive, const std::string& name)
{
    // A failed read is recorded with the entry's name but does not stop the test, so the caller's
    // comparison still runs.
    OgreExt::DataChunk chunk;
    EXPECT_TRUE(archive.fileRead(name, chunk)) << name;
    return std::string(reinterpret_cast<const char*>(chunk.getPtr()), chunk.size());
}

// Loads and expects engine exception `number` whose description begins with `prefix`.
void expectLoadFails(QMArchive& archive, int number, const std::string& description)
{
    // Description and source are compared whole, so a change of wording in the loader shows up
    // here.
    try
    {
        OgreExt::ScopedSilentMode quiet;
        archive.load();
        ADD_FAILURE() << "loaded";
    }
    catch (const Ogre::Exception& e)
    {
        EXPECT_EQ(number, OgreExt::exceptionNumber(e));
        EXPECT_EQ(description, e.getDescription());
        EXPECT_EQ("QMArchive::load", e.getSource());
    }
    // Holds for entries of files read before the failing one too: the count must be back at zero.
    EXPECT_EQ(0u, archive.entryCount());
    EXPECT_FALSE(archive.isLoaded());
}

// Builds the nine bytes that open an archive: three of signature, two of version and four of entry
// count, the numbers in little-endian order.
std::string header(std::uint16_t version, std::uint32_t count)
{
    std::vector<std::uint8_t> bytes{'Q', 'M', 'A'};
    appendLE16(bytes, version);
    appendLE32(bytes, count);
    return std::string(bytes.begin(), bytes.end());
}

// One directory record takes ten bytes besides the name: two for the name's length and four each
// for size and offset. For a.txt that makes 15.
std::string entry(const std::string& name, std::uint32_t size, std::uint32_t offset)
{
    std::vector<std::uint8_t> bytes;
    QMArchiveEntry(name, size, offset).write(bytes);
    return std::string(bytes.begin(), bytes.end());
}
}

TEST(QMArchive, laterFilesWinAndKeysAreBareLowerCaseNames)
{
    TempFolder folder("qma_win");
    pack(folder, "a.qma", {{"Textures/Sky.dds", "from a"}, {"Meshes/Ship.mesh", "ship"}});
    // Sky.dds is also in a.qma under another folder, and x.txt occurs twice within this file. In
    // both cases the later one has to win.
    pack(folder, "b.qma", {{"Other/Sky.dds", "from b"}, {"x.txt", "first"}, {"dir/X.TXT", "second"}});
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    EXPECT_TRUE(archive.isLoaded());
    EXPECT_EQ("from b", read(archive, "sky.dds"));
    EXPECT_EQ("second", read(archive, "x.txt"));
    EXPECT_EQ("ship", read(archive, "SHIP.MESH"));
    EXPECT_TRUE(archive.exists("ship.mesh"));
    // The folder part is dropped when the key is made but not when a name is looked up, so the
    // full stored path finds nothing.
    EXPECT_FALSE(archive.exists("Meshes/Ship.mesh"));
    OgreExt::DataChunk chunk;
    EXPECT_FALSE(archive.fileRead("Meshes/Ship.mesh", chunk));
    EXPECT_FALSE(archive.open("missing.bin"));
    // Each entry is listed as stored and then in lower case, ordered by the lower-case key. Only
    // the winning spelling of a duplicate appears, here X.TXT.
    EXPECT_EQ((Ogre::StringVector{"Ship.mesh", "ship.mesh", "Sky.dds", "sky.dds", "X.TXT", "x.txt"}), *archive.list());
    EXPECT_FALSE(archive.isCaseSensitive());
}

TEST(QMArchive, entriesAtAnyOffsetAndOfSizeZeroAreRead)
{
    TempFolder folder("qma_offsets");
    // Asked of the system, because page size differs between machines and the layout below depends
    // on it.
    const long page = sysconf(_SC_PAGESIZE);
    std::string big(3 * page + 123, '\0');
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so data read
    // one byte too early or late compares unequal.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 256);
    // The second entry starts one byte past a page boundary; the last past several pages.
    const std::size_t directorySize = 9 + (7 + 10) + (7 + 10) + (9 + 10) + (8 + 10);
    pack(folder, "p.qma", {{"pad.bin", std::string(page + 1 - directorySize, 'p')},
                           {"big.bin", big}, {"empty.bin", ""}, {"tail.bin", "tail"}});
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    EXPECT_EQ(big, read(archive, "big.bin"));
    EXPECT_EQ("", read(archive, "empty.bin"));
    EXPECT_EQ("tail", read(archive, "tail.bin"));
    Ogre::DataStreamPtr stream = archive.open("Tail.bin");
    ASSERT_TRUE(stream);
    EXPECT_EQ("tail", stream->getAsString());
}

TEST(QMArchive, namesLikeContainTheLowerCasedPattern)
{
    TempFolder folder("qma_like");
    pack(folder, "a.qma", {{"GUI.st", ""}, {"Text/Missions.ST", ""}, {"first.str", ""}, {"readme.txt", ""}});
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    // The pattern may stand anywhere in the name, which is why first.str matches too. Results come
    // in lower case and sorted, without the stored spelling.
    EXPECT_EQ((Ogre::StringVector{"first.str", "gui.st", "missions.st"}), archive.getAllNamesLike("", ".ST"));
    // The first argument narrows the result to gui.st, whereas "./" below gives the same three
    // names as the first call.
    EXPECT_EQ((Ogre::StringVector{"gui.st"}), archive.getAllNamesLike("gui", ".st"));
    EXPECT_EQ((Ogre::StringVector{"first.str", "gui.st", "missions.st"}), archive.getAllNamesLike("./", ".st"));
}

TEST(QMArchive, findMatchesWildcardsWithoutRegardToCase)
{
    TempFolder folder("qma_find");
    pack(folder, "a.qma", {{"GUI/Main.Overlay", ""}, {"a.material", ""}, {"b.MATERIAL", ""}, {"c.fontdef", ""}});
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    // A name stored with capitals is returned in both spellings; a.material below is stored in
    // lower case already and comes back once.
    EXPECT_EQ((Ogre::StringVector{"Main.Overlay", "main.overlay"}), *archive.find("*.overlay"));
    EXPECT_EQ((Ogre::StringVector{"a.material", "b.MATERIAL", "b.material"}), *archive.find("*.MATERIAL"));
    // Scripts are parsed once each, under the name as stored.
    const Ogre::FileInfoListPtr infos = archive.findFileInfo("*.overlay");
    // Unlike find(), this gives a single record per entry; two spellings would make Ogre parse the
    // script twice and define its contents twice.
    ASSERT_EQ(1u, infos->size());
    EXPECT_EQ("Main.Overlay", infos->front().filename);
    EXPECT_EQ(&archive, infos->front().archive);
}

TEST(QMArchive, folderWithoutArchivesLoadsEmpty)
{
    TempFolder folder("qma_empty");
    folder.write("notes.txt", "not an archive");
    // Writing the inner file creates sub.qma as a folder, so its name matches but it is no regular
    // file.
    folder.write("sub.qma/inner.qma", "a folder named like an archive is skipped");
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    EXPECT_TRUE(archive.isLoaded());
    EXPECT_EQ(0u, archive.entryCount());
}

TEST(QMArchive, pipeNamedLikeAnArchiveIsSkipped)
{
    TempFolder folder("qma_fifo");
    pack(folder, "a.qma", {{"good.txt", "good"}});
    const std::string pipe = folder.path("b.qma");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Held open for writing, so that a loader that opens the pipe fails the
    // test instead of waiting for ever.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    // On Linux, opening a pipe with O_RDWR succeeds without a partner, whereas O_WRONLY with
    // O_NONBLOCK fails as long as nobody reads.
    ASSERT_GE(writer, 0);
    QMArchive archive(folder.path(), "QMA");
    {
        OgreExt::ScopedSilentMode quiet;
        EXPECT_NO_THROW(archive.load());
    }
    ::close(writer);
    EXPECT_TRUE(archive.isLoaded());
    // The pipe is passed over without an exception, so the entries of a.qma stay available, unlike
    // with the damaged files in the next test.
    EXPECT_EQ("good", read(archive, "good.txt"));
}

TEST(QMArchive, badFilesStopLoadingAndLeaveTheArchiveEmpty)
{
    struct Case { const char* name; std::string bytes; std::string description; };
    // Sorts after a.qma, so good.txt has already been read when the failure comes and must be
    // dropped again.
    const std::string bad = "z.qma";
    // Each case breaks off at a later stage of reading. The name case announces 255 characters and
    // supplies three. The cut record keeps 9 of its 15 bytes: length, name and two of the eight
    // for size and offset. The last but one is a file of 9 + 15 + 10 = 34 bytes whose entry would
    // end at 30 + 10 = 40. An empty file fails earlier than the others, with a message about
    // mapping and not about the signature.
    const Case cases[] = {
        {"version 2", header(2, 0), "Unsupported archive version z.qma"},
        {"signature", "QMB" + header(1, 0).substr(3), "Bad archive signature z.qma"},
        {"too short for a signature", "QM", "Bad archive signature z.qma"},
        {"header cut", "QMA\x01", "Bad archive directory z.qma"},
        {"count past the end", header(1, 1000000), "Bad archive directory z.qma"},
        {"name past the end", header(1, 1) + std::string("\xff\x00", 2) + "abc", "Bad archive directory z.qma"},
        {"sizes cut", header(1, 1) + entry("a.txt", 1, 0).substr(0, 9), "Bad archive directory z.qma"},
        {"data past the end", header(1, 1) + entry("a.txt", 10, 30) + "0123456789",
         "Bad archive entry a.txt in z.qma"},
        {"empty file", "", "Cannot create file mapping for z.qma"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder("qma_bad");
        pack(folder, "a.qma", {{"good.txt", "good"}});
        folder.write(bad, c.bytes);
        QMArchive archive(folder.path(), "QMA");
        expectLoadFails(archive, 9, c.description);
    }
}

TEST(QMArchive, unlistableFolderThrowsSeven)
{
    TempFolder folder("qma_nofolder");
    QMArchive archive(folder.path("missing"), "QMA");
    // The path follows the text directly, with no space between, and the comparison is exact.
    expectLoadFails(archive, 7, "Cannot change folder to" + folder.path("missing"));
}

TEST(QMArchive, loadingLeavesTheWorkingDirectoryAlone)
{
    TempFolder folder("qma_cwd");
    pack(folder, "a.qma", {{"x", "y"}});
    // The working directory belongs to the whole process, so a loader that changed it would upset
    // relative paths elsewhere.
    const std::string before = std::filesystem::current_path().string();
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    EXPECT_EQ(before, std::filesystem::current_path().string());
}

TEST(QMArchive, writingIsRefused)
{
    TempFolder folder("qma_ro");
    pack(folder, "a.qma", {{"x", "y"}});
    QMArchive archive(folder.path(), "QMA");
    archive.load();
    EXPECT_TRUE(archive.isReadOnly());
    // Changing calls must throw and not be ignored, and the entry read below shows that the
    // contents are left as they were.
    EXPECT_THROW(archive.create("new.txt"), Ogre::Exception);
    EXPECT_THROW(archive.remove("x"), Ogre::Exception);
    EXPECT_EQ("y", read(archive, "x"));
}

TEST(QMArchive, scriptsInAnArchiveAreParsedByResourceGroupInitialisation)
{
    TempFolder folder("qma_scripts");
    // The extension in capitals checks that Ogre's search for *.material still finds the script.
    // The font's .ttf is not packed: parsing only declares the font, and its source is wanted on
    // loading.
    pack(folder, "scripts.qma",
         {{"Materials/Test.MATERIAL", "material Test/Red\n{\n technique\n {\n  pass\n  {\n   diffuse 1 0 0\n  }\n }\n}\n"},
          {"Fonts/Test.fontdef", "font Test/Font\n{\n type truetype\n source DejaVuSans.ttf\n size 16\n"
                                 " resolution 96\n}\n"},
          {"GUI/Test.overlay", "Test/Overlay\n{\n zorder 200\n container Panel(Test/Panel)\n {\n"
                               "  metrics_mode pixels\n  left 1\n  top 2\n  width 30\n  height 40\n }\n}\n"}});
    QMArchiveFactory factory;   // outlives the engine, whose archive manager destroys archives through it
    HeadlessEngine engine(true);
    Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.createResourceGroup("QmaTest");
    groups.addResourceLocation(folder.path(), "QMA", "QmaTest");
    // Ogre searches the group's locations for script patterns and parses the matches here, so the
    // location must have been added before, and the factory for QMA before that.
    groups.initialiseResourceGroup("QmaTest");

    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists("Test/Red", "QmaTest"));
    EXPECT_TRUE(Ogre::FontManager::getSingleton().resourceExists("Test/Font", "QmaTest"));
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("Test/Overlay");
    ASSERT_NE(nullptr, overlay);
    EXPECT_EQ(200u, overlay->getZOrder());
    EXPECT_TRUE(Ogre::OverlayManager::getSingleton().hasOverlayElement("Test/Panel"));
    // Found under the name as stored and in lower case, as scripts name textures.
    EXPECT_TRUE(groups.resourceExists("QmaTest", "test.material"));
    EXPECT_TRUE(groups.resourceExists("QmaTest", "Test.MATERIAL"));
    // This lookup returns the stored spelling, where QMArchive::getAllNamesLike returns lower
    // case.
    EXPECT_EQ((Ogre::StringVector{"Test.MATERIAL"}), OgreExt::getAllCommonNamesLike("", ".material"));
    groups.destroyResourceGroup("QmaTest");
}

TEST(QMArchive, readsWhatThePackerWritesFromAFolder)
{
    TempFolder source("qma_source");
    source.write("trees/Sample.xml", "<root/>");
    source.write("a/b/Deep.txt", "deep");
    source.write("empty.bin", "");
    // The archive goes to a second folder, so it cannot end up among the files being packed.
    TempFolder folder("qma_packed");
    QMArchiveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.addFolder(source.path(), &error)) << error;
    // The file is filled up to exactly this size, far more than the three entries need. The reads
    // below show that the filling does not disturb the directory or the data.
    const std::uint64_t padded = 5000000;
    ASSERT_TRUE(writer.write(folder.path("arch0000.qma"), padded, &error)) << error;
    EXPECT_EQ(padded, std::filesystem::file_size(folder.path("arch0000.qma")));

    QMArchive archive(folder.path(), "QMA");
    archive.load();
    EXPECT_EQ((Ogre::StringVector{"Deep.txt", "deep.txt", "empty.bin", "Sample.xml", "sample.xml"}), *archive.list());
    EXPECT_EQ("<root/>", read(archive, "sample.xml"));
    EXPECT_EQ("deep", read(archive, "Deep.txt"));
    EXPECT_EQ("", read(archive, "empty.bin"));
}
