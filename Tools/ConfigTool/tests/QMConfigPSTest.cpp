/*
 * Runs the whole configuration dialog over a test tree with fake services: tab order, saving,
 * tooltips and the help key. Controls are fetched by name from the sheet, whichever page they are
 * on, and clicked or set; the tree and the list of opened documents then show the effect.
 */
#include "QMConfigPS.h"

#include "ConfigTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <fstream>

namespace
{
class QMConfigPSTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
    // Built anew with the fixture for each test, so documents opened in one test do not count in
    // another. It exists before SetUp runs.
    FakeServices fakes;
};
}

TEST_F(QMConfigPSTest, tabsInTheirOrder)
{
    QMConfigPS sheet(makeConfigTree(), fakes.services(), ".");
    EXPECT_EQ("Corvane configuration", sheet.windowTitle());
    QStringList texts;
    for (int i = 0; i < sheet.tabs()->count(); ++i)
        texts << sheet.tabs()->tabText(i);
    EXPECT_EQ((QStringList{"General", "Video", "Landscape", "Sea", "Sky", "Misc"}), texts);
    const QDialogButtonBox* buttons = control<QDialogButtonBox>(&sheet, "buttons");
    EXPECT_EQ(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, buttons->standardButtons());
    EXPECT_TRUE(control<QPushButton>(&sheet, "aboutButton"));
}

TEST_F(QMConfigPSTest, okWritesEveryPageCancelWritesNone)
{
    struct Case { QDialogButtonBox::StandardButton button; bool written; };
    for (const Case& c : {Case{QDialogButtonBox::Ok, true}, Case{QDialogButtonBox::Cancel, false}})
    {
        SCOPED_TRACE(c.written);
        const ObjectAttributeRef root = makeConfigTree();
        QMConfigPS sheet(root, fakes.services(), ".");
        control<QCheckBox>(&sheet, "shadows")->click();
        control<QCheckBox>(&sheet, "coastLine")->click();
        control<QCheckBox>(&sheet, "occlusion")->click();
        control<QCheckBox>(&sheet, "craters")->click();
        control<QComboBox>(&sheet, "fogType")->setCurrentIndex(2);
        control<QDialogButtonBox>(&sheet, "buttons")->button(c.button)->click();
        EXPECT_EQ(c.written ? QDialog::Accepted : QDialog::Rejected, sheet.result());
        // The tree starts with shadows, occlusion and craters on and the coast off, so each click
        // inverts its key: after Ok the first three are false and ShowCoast is true, after Cancel
        // the old values remain.
        EXPECT_EQ(!c.written, boolAt(root, "TLevel.ShowShadows"));
        EXPECT_EQ(c.written, boolAt(root, "TLevel.ShowCoast"));
        EXPECT_EQ(!c.written, boolAt(root, "TLevel.OcclusionTest"));
        EXPECT_EQ(!c.written, boolAt(root, "TLevel.ShowCraters"));
        EXPECT_EQ(c.written ? "Pixel Fog" : "Default",
                  stringAt(root, "Loader.Release.Direct3D9.RendererOptions.Preferred Fog Type"));
    }
}

TEST_F(QMConfigPSTest, tooltipsOnlyForRegisteredControls)
{
    QMConfigPS sheet(makeConfigTree(), fakes.services(), ".");
    EXPECT_EQ("Select the fog type.", control<QComboBox>(&sheet, "fogType")->toolTip());
    EXPECT_EQ("Leave craters after explosions.", control<QCheckBox>(&sheet, "craters")->toolTip());
    EXPECT_TRUE(control<QComboBox>(&sheet, "textureQuality")->toolTip().isEmpty());
    EXPECT_TRUE(control<QComboBox>(&sheet, "screenshotFormat")->toolTip().isEmpty());
}

TEST_F(QMConfigPSTest, helpOpensThePdfManualElseTheRtf)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The manual is looked for one folder above the given one, so a bin folder inside the
    // temporary one keeps the search within it.
    const std::string base = root.path().toStdString() + "/bin";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(base)));
    QMConfigPS sheet(makeConfigTree(), fakes.services(), base);
    QTest::keyClick(&sheet, Qt::Key_F1);
    // The temporary stream closes at the end of the statement, so the file is there for the second
    // key press. The first press found no PDF and opened the RTF path, although that file does not
    // exist either; the second press looks again.
    std::ofstream(root.path().toStdString() + "/Config.pdf") << "%PDF";
    QTest::keyClick(&sheet, Qt::Key_F1);
    ASSERT_EQ(2u, fakes.documents.opened.size());
    EXPECT_EQ(base + "/../Config.rtf", fakes.documents.opened[0]);
    EXPECT_EQ(base + "/../Config.pdf", fakes.documents.opened[1]);
}
