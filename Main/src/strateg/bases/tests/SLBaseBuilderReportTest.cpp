/*
 * Draws the device exchange report in a real window and checks it from text to pixels. The fixture
 * opens the window, loads the dialog overlay and makes a cursor; the test exchanges devices with
 * the report switched on, splits the message box caption into lines, measures the dotted device
 * lines and counts pixels in the rendered picture. Without a window the test is skipped. Window
 * size, line template and the 300 pixel line width are shared by the checks and have to change
 * together.
 */
#include "SLBaseBuilder.h"

#include "MessageBox.h"
#include "SLBaseBuilderTestSupport.h"
#include "SampleGuiData.h"

#include <OgreExt/CursorOverlay.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace
{
// Widths are measured with this template, so the 300 pixel check holds only while the report lays
// its lines out with the same font metrics.
const char* const LINE_TEMPLATE = "SL/Templates/Arial12";

// The exchange report in a real window with the sample dialogs.
class SLBaseBuilderReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once and the test body does not run, but TearDown still does;
        // the cursor is then null, which reset() accepts.
        if (!window.available())
            GTEST_SKIP() << "no window";
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_DATA_DIR "/arch0000/gui/pictures",
                                                                       "FileSystem", "General");
        samplegui::load(window, {"Dialogs.overlay"});
        cursor = std::make_unique<OgreExt::CursorOverlay>();
    }
    void TearDown() override
    {
        // Repeats until no box is shown, since hiding one may bring up another. The boxes go
        // before the cursor is released.
        while (msgBoxShown())
            hideMessageBox();
        cursor.reset();
    }
    // Measures with a temporary text element made from the line template. The element has a fixed
    // name and must be destroyed before the next call, because expectDeviceLine measures twice in
    // a row.
    float lineWidth(const StringW& text)
    {
        auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(LINE_TEMPLATE, "", "T/Measure")
                ->getOverlayElement());
        Ogre::Real width = 0;
        Ogre::Real height = 0;
        area->getApproxTextBox(text, width, height);
        OgreExt::GuiManager::getSingleton().destroyGuiElement(area);
        return width;
    }
    // A device line: two spaces, the name, dots, the count, and no room for
    // one dot more in 300 pixels.
    void expectDeviceLine(const StringW& line, const StringW& name, const StringW& count)
    {
        // A fatal failure here leaves this helper only; the calling test goes on with its next
        // line.
        ASSERT_EQ(u"  " + name, line.substr(0, name.size() + 2));
        const StringW laidOut = line.substr(2);
        ASSERT_GT(laidOut.size(), name.size() + count.size());
        EXPECT_EQ(count, laidOut.substr(laidOut.size() - count.size()));
        // What lies between name and count must be dots alone. For "GunA" with count "2" the name
        // takes 4 characters and the count 1, so the dots are the size less 5, and the assertion
        // above guarantees at least one.
        const StringW dots = laidOut.substr(name.size(), laidOut.size() - name.size() - count.size());
        EXPECT_EQ(StringW(dots.size(), u'.'), dots);
        // Both widths leave out the two leading spaces: the line as laid out fits, and the same
        // line with one more dot does not.
        EXPECT_LE(lineWidth(laidOut), 300.0f);
        EXPECT_GT(lineWidth(name + dots + u"." + count), 300.0f);
    }

    // The image codecs read the picture and write the screenshot.
    static GuiTestWindow::Options windowOptions()
    {
        GuiTestWindow::Options options;
        options.width = 1024;
        options.height = 768;
        options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
        options.plugins = {"Codec_STBI"};
        return options;
    }

    // Members are destroyed in reverse order: the cursor goes before the window it belongs to, and
    // the world goes last.
    BuilderWorld world;
    GuiTestWindow window{windowOptions()};
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
};

// Keeps empty lines and whatever follows the last line break: "a\n\nb" gives "a", "" and "b", and
// an empty text gives one empty line. The report's blank lines can thus be checked by index.
std::vector<StringW> splitLines(const StringW& text)
{
    std::vector<StringW> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(u'\n'); end != StringW::npos; end = text.find(u'\n', start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}
}

TEST_F(SLBaseBuilderReportTest, theExchangeReportListsOldAndNewDevicesWithDottedCountsAndThePicture)
{
    SLBase& base = world.storeBase();
    BuilderWorld::addBuilding(base, "Artillery", "1", "Turrets.GunA");
    BuilderWorld::addBuilding(base, "Artillery", "2", "Turrets.GunA");
    ASSERT_EQ(3, BuilderWorld::store(base).addCount("Turrets", "GunB", 3));
    // The false lets the exchange happen and the true asks for the report. Two buildings hold GunA
    // and three GunB are in stock, so two are exchanged and both device lines show 2.
    ASSERT_TRUE(base.getBuilder().updateDevices("Artillery", false, true));
    ASSERT_TRUE(msgBoxShown());

    Ogre::OverlayElement* text = Ogre::OverlayManager::getSingleton().getOverlayElement("MsgBox/MultiString");
    const std::vector<StringW> lines = splitLines(
        OgreExt::GuiManager::getSingleton().getGuiElement("MsgBox/MultiString")->getCaptionW());
    // Fatal, because the checks below index up to lines[7].
    ASSERT_EQ(8u, lines.size());
    EXPECT_EQ(u"IDS_BuildingDeviceUpdate", lines[0]);
    EXPECT_EQ(u"", lines[1]);
    EXPECT_EQ(u"IDS_OldBuildingDevice", lines[2]);
    expectDeviceLine(lines[3], u"GunA", u"2");
    EXPECT_EQ(u"", lines[4]);
    EXPECT_EQ(u"IDS_NewBuildingDevice", lines[5]);
    expectDeviceLine(lines[6], u"GunB", u"2");
    // The closing line holds a single space, unlike the empty separators above.
    EXPECT_EQ(u" ", lines[7]);
    EXPECT_EQ("GUI/MessagePictures/MakeBuilding",
              Ogre::OverlayManager::getSingleton().getOverlayElement("MsgBox/Picture")->getMaterialName());

    window.render();
    const std::filesystem::path shot = std::filesystem::temp_directory_path() / "qm_builder_report.png";
    window.engine.window->writeContentsToFile(shot.string());
    EXPECT_TRUE(std::filesystem::exists(shot));
    // Derived positions are fractions of the screen, so they are multiplied by the 1024 by 768 set
    // in windowOptions().
    const int left = int(text->_getDerivedLeft() * 1024);
    const int top = int(text->_getDerivedTop() * 768);
    // The text lines are drawn, and the builder's picture (blue sky over a
    // red roof and a grey wall) beside them.
    EXPECT_GT(window.pixelsOf(Ogre::ColourValue::White, left, top, left + 300, top + 120), 50);
    EXPECT_GT(window.pixelsOf(Ogre::ColourValue(40 / 255.0f, 110 / 255.0f, 170 / 255.0f), 0, 0, 1024, 768), 100);
}
