/*
 * Checks how a template record is filled from a small parameter file and how the unit manager
 * keeps such records by template name. The first tests write a file and load it straight into a
 * TLUnitTemplateInfo, looking at defaults, derived values and number conversion, and at files that
 * fail to load. The later ones go through TLUnitManager, where a name is resolved to a file, read
 * once and then answered from the stored record. The fixture supplies the folder for the files and
 * the log that is searched for messages.
 */
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using TLUnitTemplateInfoTest = UnitManagerFixture;

// Loads a record from a file with these children of "All".
TLUnitTemplateInfo loaded(const std::string& fileName, const std::string& children)
{
    // The file has to be written before the load, and a later call with the same name would
    // replace it. A failed load is reported but doesn't stop the test, so the caller still gets a
    // record to check.
    UnitManagerFixture::writeParams(fileName, children);
    TLUnitTemplateInfo info;
    EXPECT_TRUE(info.load((UnitManagerFixture::folder() / fileName).string()));
    return info;
}
}

// Each row pairs the children of a file with a check on the loaded record, so a new rule needs
// just a new row. The names show up in the trace when a check fails.
TEST_F(TLUnitTemplateInfoTest, valuesAfterLoadingSmallFiles)
{
    struct Case
    {
        const char* name;
        const char* children;
        std::function<void(const TLUnitTemplateInfo&)> check;
    };
    const Case cases[] = {
        {"bomb speed doubles", "<BombThrowSpeed value=\"-150\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(-300.0f, i.BombThrowSpeed); }},
        {"bomb speed missing", "",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(-400.0f, i.BombThrowSpeed); }},
        {"torpedo thrower ranges", "<TorpedoThrowSpeed value=\"5\"/><FireRangeMin value=\"50\"/>",
         [](const TLUnitTemplateInfo& i) {
             // With a TorpedoThrowSpeed but no FireRange, both ranges are set for a torpedo
             // thrower: the file's minimum of 50 is replaced by 400.
             EXPECT_EQ(2000.0f, i.FireRange);
             EXPECT_EQ(400.0f, i.FireRangeMin);
         }},
        {"gun ranges", "<FireRangeMin value=\"50\"/>",
         [](const TLUnitTemplateInfo& i) {
             // Without a FireRange of its own the record gets 1000 and 5, so a FireRangeMin that
             // stands alone is ignored.
             EXPECT_EQ(1000.0f, i.FireRange);
             EXPECT_EQ(5.0f, i.FireRangeMin);
         }},
        {"own ranges", "<FireRange value=\"700\"/><FireRangeMin value=\"50\"/>",
         [](const TLUnitTemplateInfo& i) {
             // Once FireRange is given, both numbers are taken as written, including the minimum
             // of 50 that the two rows above lose.
             EXPECT_EQ(700.0f, i.FireRange);
             EXPECT_EQ(50.0f, i.FireRangeMin);
         }},
        {"class defence", "<Icon value=\"linkor\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(10.0f, i.DefenceKoef); }},
        {"own defence", "<Icon value=\"linkor\"/><DefenceKoef value=\"4\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(4.0f, i.DefenceKoef); }},
        {"unknown class", "<Icon value=\"Barge\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(1.0f, i.DefenceKoef); }},
        {"resting wave", "<ShipWaveMaxDY value=\"1.0\"/>",
         [](const TLUnitTemplateInfo& i) {
             // The resting values follow from the moving wave when the file leaves them out: a
             // ShipWaveMaxDY of 1.0 gives half of it, 0.5, for the resting height.
             EXPECT_EQ(0.5f, i.ShipWaveMaxDYStay);
             EXPECT_FLOAT_EQ(0.015f, i.ShipWaveMaxDXStay);
         }},
        {"numbers and booleans in number", "<Force number=\"2.5\"/><CanSmoke number=\"1\"/><TorpedoCount number=\"4\"/>",
         [](const TLUnitTemplateInfo& i) {
             // Numbers, booleans and integers may also stand in the "number" attribute; the next
             // row shows that strings there are passed over and the defaults stay.
             EXPECT_EQ(2.5f, i.Force);
             EXPECT_TRUE(i.CanSmoke);
             EXPECT_EQ(4, i.TorpedoCount);
         }},
        {"strings not in number", "<Icon number=\"Scout\"/><BombUnitName number=\"x\"/>",
         [](const TLUnitTemplateInfo& i) {
             EXPECT_EQ("Fighter", i.Icon);
             EXPECT_EQ("bomb_Jap_GP200", i.BombUnitName);
         }},
        {"selection count truncates", "<SndSelCount value=\"3.7\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(3, i.SndSelCount); }},
        {"selection count past the integer range", "<SndSelCount value=\"1e30\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(2147483647, i.SndSelCount); }},
        {"selection count below the integer range", "<SndSelCount value=\"-1e30\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(-2147483647 - 1, i.SndSelCount); }},
        {"selection count that is no number", "<SndSelCount value=\"nan\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(0, i.SndSelCount); }},
        {"empty value keeps default", "<MaxHeight value=\"\"/><Icon value=\"\"/>",
         [](const TLUnitTemplateInfo& i) {
             // An empty value counts as no value, so the number doesn't turn into 0 and the string
             // doesn't turn empty.
             EXPECT_EQ(100.0f, i.MaxHeight);
             EXPECT_EQ("Fighter", i.Icon);
         }},
        {"house health without key", "",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(0.0f, i.HouseHealth); }},
        {"vector with a missing part", "<FrontWheelOffset x=\"1\" z=\"2\"/>",
         [](const TLUnitTemplateInfo& i) { EXPECT_EQ(Ogre::Vector3(1, 0, 2), i.FrontWheelOffset); }},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The running index gives each case its own file, from info_case_0.xml on, so no case
        // reads what another one wrote.
        c.check(loaded("info_case_" + std::to_string(index++) + ".xml", c.children));
    }
}

TEST_F(TLUnitTemplateInfoTest, aFileThatCannotBeReadFails)
{
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before load() opens the file.
    std::ofstream(folder() / "info_malformed.xml") << "<All><Icon value=\"Scout\"></All";
    std::ofstream(folder() / "info_other_root.xml") << "<Other><Icon value=\"Scout\"/></Other>";
    for (const char* file : {"info_malformed.xml", "info_other_root.xml", "info_absent.xml"})
    {
        TLUnitTemplateInfo info;
        EXPECT_FALSE(info.load((folder() / file).string())) << file;
        // A failed load must leave the default icon in place, even though two of the files contain
        // "Scout".
        EXPECT_EQ("Fighter", info.Icon);
    }
}

TEST_F(TLUnitTemplateInfoTest, basicParametersAreReadOncePerTemplate)
{
    writeParams("BpCruiser.xml", "<Icon value=\"Cruiser\"/>");
    EXPECT_TRUE(TLUnitManager::initBasicParamsForUnitFromFile("BpCruiser", ""));
    const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo("BpCruiser");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("Cruiser", info->Icon);
    // The file is changed after the first read. If the second call read it again, the icon would
    // become "Scout"; the same pointer and an unchanged log show that the stored record was used.
    writeParams("BpCruiser.xml", "<Icon value=\"Scout\"/>");
    const std::size_t lines = world.log.lines.size();
    EXPECT_TRUE(TLUnitManager::initBasicParamsForUnitFromFile("BpCruiser", ""));
    EXPECT_EQ(info, TLUnitManager::getTemplateInfo("BpCruiser"));
    EXPECT_EQ("Cruiser", info->Icon);
    EXPECT_EQ(lines, world.log.lines.size());
    // An empty template name is refused instead of entering a record.
    EXPECT_FALSE(TLUnitManager::initBasicParamsForUnitFromFile("", ""));
}

TEST_F(TLUnitTemplateInfoTest, theTemplatesFileNameIsTheSecondChoice)
{
    // No file is written here under the template's own name, so the name stored in its QMU
    // parameter has to lead to bp_fighter.xml. The weight of 7 differs from the default of 100 and
    // so proves that this file was read.
    host.gameParams->getOrCreateByPath(AttributePath("Airplanes.BpFighter.QMU"), ATTR_STRING)->fromString("bp_fighter");
    writeParams("bp_fighter.xml", "<Icon value=\"Fighter\"/><Weight value=\"7\"/>");
    EXPECT_TRUE(TLUnitManager::initBasicParamsForUnitFromFile("BpFighter", ""));
    EXPECT_EQ(7.0f, TLUnitManager::getTemplateInfo("BpFighter")->Weight);
}

TEST_F(TLUnitTemplateInfoTest, aMalformedFileStillEntersADefaultRecord)
{
    std::ofstream(folder() / "BpBroken.xml") << "<All><Weight value=\"7\"/";
    // Success here means that a record exists, not that the file was readable: the weight stays at
    // the default of 100 although the text holds a 7.
    EXPECT_TRUE(TLUnitManager::initBasicParamsForUnitFromFile("BpBroken", ""));
    EXPECT_EQ(1, world.log.countContaining("Set default basic params for template BpBroken"));
    const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo("BpBroken");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(100.0f, info->Weight);
    EXPECT_TRUE(TLUnitManager::initBasicParamsForUnitFromFile("BpBroken", ""));
    // The count stays at one because the second call finds the default record and doesn't try the
    // broken file again.
    EXPECT_EQ(1, world.log.countContaining("Set default basic params for template BpBroken"));
}
