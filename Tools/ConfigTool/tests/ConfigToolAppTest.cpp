/*
 * Runs the whole tool against real files in a temporary folder and checks which config it loads,
 * what it saves, and what it reports on failure. A test first writes a current or a defaults file,
 * then calls run(), whose callback works the dialog and picks the closing button, and finally
 * reads the files and the recorded message boxes. The app is given just the bin folder as its
 * base, so the config folder beside it has to be found from there. Message boxes collect in the
 * fixture across runs, so loops that expect an exact number clear them before each case.
 */
#include "ConfigToolApp.h"

#include "ConfigTestSupport.h"
#include "QMCC.h"
#include "QMConfigPS.h"
#include "QmccTreeFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

namespace
{
// Has the same keys as CURRENT_XML but a different value for each, so one value shows which file
// was loaded: 17 ships means the defaults, 23 the current config.
const char* const DEFAULTS_XML = R"(<?xml version="1.0" standalone="yes" ?>
<root>
  <object name="Config">
    <object name="TLevel">
      <integer name="MaxShipsInPlacer" value="17" />
      <float name="ParticleSystemsEmission" value="0.75" />
      <boolean name="ShowShadows" value="false" />
    </object>
  </object>
</root>
)";

// In double arithmetic 0.57 * 10000 falls just below 5700, so code that truncates instead of
// rounding would turn this emission into 0.5699.
const char* const CURRENT_XML = R"(<?xml version="1.0" standalone="yes" ?>
<root>
  <object name="Config">
    <object name="TLevel">
      <integer name="MaxShipsInPlacer" value="23" />
      <float name="ParticleSystemsEmission" value="0.57" />
      <boolean name="ShowShadows" value="true" />
    </object>
  </object>
</root>
)";

std::string readBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string rather than an error, so callers can
    // compare a missing file with empty text. Binary mode keeps the bytes exact.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The uncompressed text of a gzip file.
std::string readGzipText(const std::string& path)
{
    std::string text;
    // zlib also passes uncompressed files through unchanged, so getting text back does not prove
    // that the file was compressed. Tests that care about this check the first two bytes.
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[4096];
    int count = 0;
    // gzread gives 0 at the end and a negative number on an error. Both stop the loop, so a
    // damaged file yields the text read so far.
    while ((count = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    gzclose(file);
    return text;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // the tool can read it at once. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fails every write after leaving a broken file where it was told to write.
class FailingTreeFile : public QmccTreeFile
{
public:
    // Overrides saving alone; loading is inherited, so the dialog still opens normally. The tree
    // is ignored, and the fragment left behind lets a test see whether the caller cleans up.
    bool save(const std::string& path, const AttributeRef&) override
    {
        writeBytes(path, "<?xml ver");
        return false;
    }
};

class ConfigToolAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs an application object before any widget is built, so this comes ahead of every
        // dialog.
        testApplication();
        ASSERT_TRUE(mRoot.isValid());
        // The two folders are siblings: base is what the app receives, while configFolder is where
        // the tests put files and look for results.
        base = mRoot.path().toStdString() + "/bin";
        configFolder = mRoot.path().toStdString() + "/config";
        std::filesystem::create_directories(base);
        std::filesystem::create_directories(configFolder);
    }

    std::string currentPath() const { return configFolder + "/currentcfg.xgz"; }
    std::string defaultsPath() const { return configFolder + "/gamecfg.xml"; }

    // Runs the tool; `act` works the dialog and names the button that closes it.
    int run(const std::function<QDialogButtonBox::StandardButton(QMConfigPS&)>& act, ConfigTreeFile* files = nullptr)
    {
        // Each call builds a new app, so nothing but the files and the fakes carries over from one
        // run to the next. Passing no writer selects the real one.
        ConfigToolApp app(base, fakes.services(files ? files : &qmccFiles));
        // Counts how often the dialog was requested. The count stays 0 when the config cannot be
        // read, and that is how tests detect that no dialog appeared.
        int sheets = 0;
        app.run([&](QMConfigPS& sheet) {
            ++sheets;
            const QDialogButtonBox::StandardButton button = act(sheet);
            // Clicking the real button takes the dialog through its own accept or reject path
            // without a modal loop. The button named by the callback must exist in the box, since
            // button() returns null for one that does not.
            control<QDialogButtonBox>(&sheet, "buttons")->button(button)->click();
            return sheet.result();
        });
        return sheets;
    }

    // Removes the folder and everything in it when the fixture is destroyed, so each test starts
    // with no config files.
    QTemporaryDir mRoot;
    std::string base;
    std::string configFolder;
    FakeServices fakes;
    QmccTreeFile qmccFiles;
};

// The result is null if the file cannot be restored, so callers assert on it before looking up
// values.
ObjectAttributeRef readBack(const std::string& path)
{
    return ObjectAttributeRef(QMCC::restoreObject(path));
}
}

// Cancel must also leave the disk alone: loading from the defaults may not create a current config
// as a side effect.
TEST_F(ConfigToolAppTest, withoutCurrentConfigTheDefaultsAreShown)
{
    writeBytes(defaultsPath(), DEFAULTS_XML);
    int ships = 0;
    EXPECT_EQ(1, run([&](QMConfigPS& sheet) {
        ships = control<QSlider>(&sheet, "maxShips")->value();
        return QDialogButtonBox::Cancel;
    }));
    EXPECT_EQ(17, ships);
    EXPECT_FALSE(std::filesystem::exists(currentPath()));
    EXPECT_TRUE(fakes.messages.boxes.empty());
}

TEST_F(ConfigToolAppTest, currentConfigWinsInEveryForm)
{
    struct Case { const char* what; std::string file; bool compressed; };
    const Case cases[] = {
        {"plain xml under the name", currentPath(), false},
        {"gzip under the name", currentPath(), true},
        {"gzip with .gz appended", currentPath() + ".gz", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // OK in the previous case left a file under this name. Without the removal, the .gz case
        // would find that file as well as its own.
        std::filesystem::remove(currentPath());
        std::filesystem::remove(currentPath() + ".gz");
        writeBytes(defaultsPath(), DEFAULTS_XML);
        if (c.compressed)
            ASSERT_TRUE(QMCC::saveTree(c.file, QMCC::parseText(CURRENT_XML), true));
        else
            writeBytes(c.file, CURRENT_XML);
        int ships = 0;
        run([&](QMConfigPS& sheet) {
            ships = control<QSlider>(&sheet, "maxShips")->value();
            return QDialogButtonBox::Ok;
        });
        EXPECT_EQ(23, ships);
        // 1f 8b are the bytes that open a gzip file. Whichever form was read, the result goes to
        // the name without .gz, so even the plain XML case ends up compressed.
        EXPECT_EQ("\x1f\x8b", readBytes(currentPath()).substr(0, 2));   // rewritten compressed
    }
}

// Changes two of the three values (ships 17 to 31, shadows false to true) and leaves emission
// alone, so both edits and untouched values are checked in the saved file.
TEST_F(ConfigToolAppTest, okWritesTheChosenValuesForTheGame)
{
    writeBytes(defaultsPath(), DEFAULTS_XML);
    run([](QMConfigPS& sheet) {
        control<QSlider>(&sheet, "maxShips")->setValue(31);
        control<QCheckBox>(&sheet, "shadows")->click();
        return QDialogButtonBox::Ok;
    });
    const std::string bytes = readBytes(currentPath());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\x1f\x8b", bytes.substr(0, 2));
    const ObjectAttributeRef written = readBack(currentPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(31, intAt(written, "TLevel.MaxShipsInPlacer"));
    EXPECT_TRUE(boolAt(written, "TLevel.ShowShadows"));
    EXPECT_EQ(0.75, floatAt(written, "TLevel.ParticleSystemsEmission"));
    EXPECT_EQ(DEFAULTS_XML, readBytes(defaultsPath()));   // the defaults are never written
    EXPECT_FALSE(std::filesystem::exists(currentPath() + ".tmp"));
    EXPECT_TRUE(fakes.messages.boxes.empty());
}

// The emission passes through an integer slider even when nobody moves it: 0.57 becomes position
// 5700 and must come back as exactly 0.57, not 0.5699.
TEST_F(ConfigToolAppTest, untouchedOkKeepsValuesTheSlidersCannotTruncate)
{
    writeBytes(currentPath(), CURRENT_XML);
    run([](QMConfigPS&) { return QDialogButtonBox::Ok; });
    const ObjectAttributeRef written = readBack(currentPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(0.57, floatAt(written, "TLevel.ParticleSystemsEmission"));
}

// A preset changes the tree in memory as soon as it is clicked, so Cancel has to discard that
// tree. Comparing bytes also shows that the plain XML was not recompressed.
TEST_F(ConfigToolAppTest, cancelWritesNothingEvenAfterAPreset)
{
    writeBytes(currentPath(), CURRENT_XML);
    run([](QMConfigPS& sheet) {
        control<QRadioButton>(&sheet, "presetBestQuality")->click();
        return QDialogButtonBox::Cancel;
    });
    EXPECT_EQ(CURRENT_XML, readBytes(currentPath()));
}

// Neither file gives a usable config in these cases. The third one is well-formed XML, but has an
// integer where the config object is expected.
TEST_F(ConfigToolAppTest, unreadableConfigShowsTheErrorAndNoDialog)
{
    struct Case { const char* what; const char* current; const char* defaults; };
    const Case cases[] = {
        {"both missing", nullptr, nullptr},
        {"both malformed", "<root><object name=", "not xml at all"},
        {"no object under the root", "<root><integer name=\"A\" value=\"1\"/></root>", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(currentPath());
        std::filesystem::remove(defaultsPath());
        // A null text means that the file is not created at all, which is a different case from a
        // file with bad content.
        if (c.current)
            writeBytes(currentPath(), c.current);
        if (c.defaults)
            writeBytes(defaultsPath(), c.defaults);
        fakes.messages.boxes.clear();
        EXPECT_EQ(0, run([](QMConfigPS&) { return QDialogButtonBox::Ok; }));
        ASSERT_EQ(1u, fakes.messages.boxes.size());
        EXPECT_EQ("Failed to read the config!", fakes.messages.boxes[0].text);
        EXPECT_EQ("Error!", fakes.messages.boxes[0].caption);
        // The failed load must leave a broken file as it was found. For a missing file both sides
        // are empty.
        EXPECT_EQ(c.current ? std::string(c.current) : std::string(), readBytes(currentPath()));
    }
}

TEST_F(ConfigToolAppTest, failedWriteKeepsTheOldFile)
{
    struct Case { const char* what; bool blockTemporary; bool failingWriter; };
    const Case cases[] = {
        {"temporary file cannot be made", true, false},
        {"writer fails half-way", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeBytes(currentPath(), CURRENT_XML);
        // The first case leaves a directory here. It has to go, or the second case would fail for
        // the same reason and never test the writer.
        std::filesystem::remove_all(currentPath() + ".tmp");
        // A directory with the temporary file's name prevents a file from being opened there.
        if (c.blockTemporary)
            std::filesystem::create_directory(currentPath() + ".tmp");
        fakes.messages.boxes.clear();
        FailingTreeFile failing;
        run(
            [](QMConfigPS& sheet) {
                // Makes the tree differ from the disk, so the unchanged bytes below show that the
                // new values did not get through.
                control<QCheckBox>(&sheet, "shadows")->click();
                return QDialogButtonBox::Ok;
            },
            c.failingWriter ? &failing : nullptr);
        ASSERT_EQ(1u, fakes.messages.boxes.size());
        EXPECT_EQ("Failed to write to the config!", fakes.messages.boxes[0].text);
        EXPECT_EQ("Error!", fakes.messages.boxes[0].caption);
        EXPECT_EQ(CURRENT_XML, readBytes(currentPath()));
        // The blocking directory must survive, and the fragment from the failing writer must not
        // be left as a file.
        EXPECT_EQ(c.blockTemporary, std::filesystem::is_directory(currentPath() + ".tmp"));
        EXPECT_FALSE(std::filesystem::is_regular_file(currentPath() + ".tmp"));
    }
}

TEST_F(ConfigToolAppTest, commaDecimalLocaleDoesNotReachTheFile)
{
    // Copied into a string because the returned pointer refers to storage that a later setlocale
    // call may overwrite.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result leaves the locale unchanged, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    writeBytes(defaultsPath(), DEFAULTS_XML);
    QString caption;
    run([&](QMConfigPS& sheet) {
        control<QSlider>(&sheet, "hintDelay")->setValue(25);
        caption = control<QGroupBox>(&sheet, "hintDelayGroup")->title();
        // 6250 / 10000 is 0.625, which a double holds exactly. The key is written as text, where
        // this locale would otherwise put a comma.
        control<QSlider>(&sheet, "effectsQuality")->setValue(6250);
        return QDialogButtonBox::Ok;
    });
    const std::string text = readGzipText(currentPath());
    // Restored before the checks, because a failing ASSERT returns early and would leave the
    // German locale to later tests.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ("Hint delay (seconds):  2.5", caption);
    EXPECT_NE(std::string::npos, text.find("value=\"0.625\"")) << text;
    const ObjectAttributeRef written = readBack(currentPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(0.625, floatAt(written, "TLevel.ParticleSystemsEmission"));
}

// Checks the sample twice: first that each listed key exists with the expected type, then that a
// run with no edits saves the same tree.
TEST_F(ConfigToolAppTest, sampleConfigHoldsEveryKeyTheToolReads)
{
    struct Key { const char* path; int type; };
    const Key keys[] = {
        {"HintDelay", ATTR_FLOAT},
        {"Loader.CompressSave", ATTR_BOOLEAN},
        {"Loader.Media.StartUpVideoEnable", ATTR_BOOLEAN},
        {"Loader.Release.Direct3D9.RendererOptions.Anti aliasing", ATTR_STRING},
        {"Loader.Release.Direct3D9.RendererOptions.Preferred Fog Type", ATTR_STRING},
        {"Loader.Release.Direct3D9.RendererOptions.VSync", ATTR_STRING},
        {"Loader.ScreenshotFile", ATTR_STRING},
        {"Loader.TextureQuality", ATTR_INTEGER},
        {"MainMenu.BackMission", ATTR_BOOLEAN},
        {"TLevel.FireableTrees", ATTR_BOOLEAN},
        {"TLevel.LODFactor", ATTR_FLOAT},
        {"TLevel.MaxPlanesInPlacer", ATTR_INTEGER},
        {"TLevel.MaxShipsInPlacer", ATTR_INTEGER},
        {"TLevel.MouseSensitivity", ATTR_FLOAT},
        {"TLevel.OcclusionTest", ATTR_BOOLEAN},
        {"TLevel.ParticleSystemsEmission", ATTR_FLOAT},
        {"TLevel.PilotsVoicesEnabled", ATTR_BOOLEAN},
        {"TLevel.ReflectExplosionsAndOtherShit", ATTR_BOOLEAN},
        {"TLevel.ReflectLandscape", ATTR_BOOLEAN},
        {"TLevel.ReflectionTexH", ATTR_INTEGER},
        {"TLevel.ReflectionTexW", ATTR_INTEGER},
        {"TLevel.SFXBombUnitPathEnabled", ATTR_BOOLEAN},
        {"TLevel.SOFastUpdateEnabled", ATTR_BOOLEAN},
        {"TLevel.SOLODBias", ATTR_FLOAT},
        {"TLevel.SOLODSwitchingEnabled", ATTR_BOOLEAN},
        {"TLevel.ShowClouds", ATTR_BOOLEAN},
        {"TLevel.ShowCoast", ATTR_BOOLEAN},
        {"TLevel.ShowCraters", ATTR_BOOLEAN},
        {"TLevel.ShowShadows", ATTR_BOOLEAN},
        {"TLevel.ShowTrees", ATTR_BOOLEAN},
        {"TLevel.UnitDPortsEnabled", ATTR_BOOLEAN},
        {"TLevel.UseMultithreading", ATTR_BOOLEAN},
        {"TLevel.WaterTechnique", ATTR_INTEGER},
    };
    const ObjectAttributeRef sample(QMCC::restoreObject(QMCONFIG_SAMPLE_CONFIG));
    ASSERT_TRUE(sample);
    for (const Key& key : keys)
    {
        const AttributeRef found = sample->findByPath(AttributePath(key.path));
        // Has to be an ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(found) << key.path;
        EXPECT_EQ(key.type, found->typeCode()) << key.path;
    }

    std::filesystem::copy_file(QMCONFIG_SAMPLE_CONFIG, defaultsPath());
    bool optimal = false;
    EXPECT_EQ(1, run([&](QMConfigPS& sheet) {
        optimal = control<QRadioButton>(&sheet, "presetOptimalQuality")->isChecked();
        return QDialogButtonBox::Ok;
    }));
    EXPECT_TRUE(optimal);
    EXPECT_TRUE(fakes.messages.boxes.empty());
    const ObjectAttributeRef written = readBack(currentPath());
    ASSERT_TRUE(written);
    // Comparing the text of both trees covers every key in the sample, including those that no
    // control shows.
    EXPECT_EQ(QMCC::saveTreeToText(sample), QMCC::saveTreeToText(written));   // nothing drifts on OK
}
