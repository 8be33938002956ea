/*
 * Checks how the distances to a cyclone and to the clouds become a WeatherInfluence record, wind
 * and rain strengths, and a written report. The distances enter through setWeather, or as a
 * weather index through the network description, and the module keeps the resulting record, which
 * its speed, fire, wave and visibility factors then reflect. The record is also tested alone, for
 * saving, loading and wording. Several tests install process-wide pointers (the unit host, the
 * level host, the particle scene manager) and must clear them again before the objects behind them
 * are gone.
 */
#include "TacticLevelModule.h"

#include "MessageBox.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLZone.h"
#include "TLBattleOnBase.h"
#include "TLEnvironmentTestSupport.h"
#include "TLModuleServices.h"
#include "TLPlaneUnitData.h"
#include "TLSynchroString.h"
#include "TLUnit.h"
#include "TLWeather.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TreeValues.h"
#include "WeatherInfluence.h"

#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreParticleSystemManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Compares the stored bytes rather than the values, so a last-digit difference that
// EXPECT_FLOAT_EQ would forgive fails here. It also tells 0.0 from -0.0, which == does not.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The values are picked to suffer from careless printing: 24.999998f is the float just below 25
// and 1.4999999f the one just below 1.5, so six significant digits would turn them into 25 and
// 1.5. One third has no finite decimal form, and 3.4028235e38f is the largest finite float.
WeatherInfluence oddRecord()
{
    WeatherInfluence record;
    record.distCyclone = 24.999998f;
    record.distCloud = 1.0e-7f;
    record.airCoefVelocity = 0.6f;
    record.shipCoefVelocity = 0.65f;
    record.airCoefAccuracy = 1.0f / 3.0f;
    record.shipCoefAccuracy = 0.35625f;
    record.shipCoefAngles = 1.4999999f;
    record.airCoefVisibility = 0.75f;
    record.shipCoefVisibility = 3.4028235e38f;
    record.infoWeather = u"Wetter \u00fcber der K\u00fcste: \u96e8\nWind";
    return record;
}

// Uses EXPECT throughout, so one run reports each field that differs instead of stopping at the
// first. A field added to the record needs its line here, or a loss of it goes unnoticed.
void expectSame(const WeatherInfluence& expected, const WeatherInfluence& actual)
{
    EXPECT_TRUE(sameBits(expected.distCyclone, actual.distCyclone));
    EXPECT_TRUE(sameBits(expected.distCloud, actual.distCloud));
    EXPECT_TRUE(sameBits(expected.airCoefVelocity, actual.airCoefVelocity));
    EXPECT_TRUE(sameBits(expected.shipCoefVelocity, actual.shipCoefVelocity));
    EXPECT_TRUE(sameBits(expected.airCoefAccuracy, actual.airCoefAccuracy));
    EXPECT_TRUE(sameBits(expected.shipCoefAccuracy, actual.shipCoefAccuracy));
    EXPECT_TRUE(sameBits(expected.shipCoefAngles, actual.shipCoefAngles));
    EXPECT_TRUE(sameBits(expected.airCoefVisibility, actual.airCoefVisibility));
    EXPECT_TRUE(sameBits(expected.shipCoefVisibility, actual.shipCoefVisibility));
    EXPECT_EQ(expected.infoWeather, actual.infoWeather);
}
}

TEST(WeatherInfluence, aSavedRecordLoadsBackBitForBitThroughTheFile)
{
    const WeatherInfluence saved = oddRecord();
    // The same method saves and loads, chosen by its flag, so it works on a copy and the const
    // original stays as the yardstick.
    WeatherInfluence source = saved;
    ObjectAttributeRef section = makeObjectAttribute("WeatherInfluence");
    ASSERT_TRUE(source.serialize(section, false));
    const std::string text = QMCC::saveTreeToText(section);
    detachTree(section);
    const AttributeRef read = QMCC::parseText(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(ATTR_OBJECT, read->typeCode());
    const ObjectAttributeRef loaded(read);
    // The type must survive the text as well as the value: loading ignores a key of the wrong
    // type, and the field would then quietly keep its default.
    EXPECT_EQ(ATTR_FLOAT, loaded->getChild("ShipCoefAccuracy")->typeCode());
    EXPECT_EQ(ATTR_WIDESTRING, loaded->getChild("InfoWeather")->typeCode());
    // Starts from the defaults, which differ from the odd values, so a match can only have come
    // out of the text.
    WeatherInfluence fresh;
    ASSERT_TRUE(fresh.serialize(loaded, true));
    expectSame(saved, fresh);
    detachTree(loaded);
}

TEST(WeatherInfluence, aSectionWithoutSomeKeysKeepsTheirFieldsAndAWrongTypeIsIgnored)
{
    const AttributeRef tree = QMCC::parseText("<?xml version=\"1.0\" ?><root><object name=\"WeatherInfluence\">"
                                              "<float name=\"AirCoefVelocity\" value=\"0.7\" />"
                                              "<string name=\"ShipCoefAngles\" value=\"huge\" />"
                                              "</object></root>");
    ASSERT_TRUE(tree);
    WeatherInfluence record;
    // Loading succeeds although one key has the wrong type and others are absent: 0.7 is taken,
    // "huge" leaves the angles at 1, and the cyclone distance keeps its default of -0.1. Only the
    // null section at the end makes it return false.
    ASSERT_TRUE(record.serialize(ObjectAttributeRef(tree), true));
    EXPECT_FLOAT_EQ(0.7f, record.airCoefVelocity);
    EXPECT_FLOAT_EQ(1.0f, record.shipCoefAngles);
    EXPECT_FLOAT_EQ(-0.1f, record.distCyclone);
    EXPECT_TRUE(record.infoWeather.empty());
    detachTree(tree);
    EXPECT_FALSE(record.serialize(ObjectAttributeRef(), true));
}

TEST(WeatherInfluence, theReportNamesPlaceRainAndWindInItsFixedShape)
{
    // Stands in for the string table by wrapping the key in angle brackets, so the expected text
    // shows which keys were looked up. The place has no brackets because it is inserted as it is
    // given.
    const auto tr = [](const std::string& key) { return utf8ToUtf16("<" + key + ">"); };
    EXPECT_EQ(u"<IDS_MAP>: Midway\n\n<IDS_WEATHER>\n<IDS_RAIN>: 2 (<IDS_RAIN_MINI>)\n"
              u"<IDS_WIND>: 10 (<IDS_WIND_SUPER_BIG>)\n",
              composeWeatherReport(u"Midway", 2, 10, tr));
    // The pairs sit on both sides of the steps between words: 2 and 3, 5 and 6, 7 and 8. A
    // negative strength reads as none.
    const struct
    {
        int strength;
        const char* word;
    } words[] = {{-1, "NONE"}, {0, "NONE"}, {1, "MINI"}, {2, "MINI"}, {3, "MEDIUM"}, {5, "MEDIUM"},
                 {6, "BIG"},   {7, "BIG"},  {8, "SUPER_BIG"}, {10, "SUPER_BIG"}};
    for (const auto& w : words)
        EXPECT_STREQ(w.word, WeatherStrength::word(w.strength)) << w.strength;
}

namespace
{
// The campaign's string table as the test gives it.
class TestCampaignTexts : public SLLevelHost
{
public:
    // Installs itself for as long as the object lives, so a test declares it as a local before the
    // first setWeather. The square brackets of getString mark a place name that came through this
    // table.
    TestCampaignTexts() { SLLevelHost::install(this); }
    ~TestCampaignTexts() override { SLLevelHost::install(nullptr); }
    StringW getString(const std::string& key) const override { return u"[" + utf8ToUtf16(key) + u"]"; }
};

class TacticLevelWeatherTest : public TacticLevelEnvironmentTest
{
protected:
    // Runs before the base fixture's destructor, so the weather object goes while the module still
    // exists. The run settings are reset through a static call and would not go with the object.
    ~TacticLevelWeatherTest() override
    {
        weather.reset();
        TLWeather::resetRunSettings();
    }
    const WeatherInfluence& record() { return module().getWeatherInfluence(); }
    // Builds the expectation with the same composer and texts as the module, so these tests check
    // which place, rain and wind arrive. The shape of the report is pinned by its own test with
    // literal text.
    StringW expectedReport(const StringW& place, int rain, int wind)
    {
        return composeWeatherReport(place, rain, wind, getTacticLevelText);
    }
    // A null argument leaves its key out of the section altogether, which is a different case from
    // an empty value.
    void handOver(const char* map, const char* baseName)
    {
        ObjectAttributeRef common = makeObjectAttribute("CommonInfo");
        if (map != nullptr)
            writeChildValue<StringAttribute>(common, "Map", map);
        if (baseName != nullptr)
            writeChildValue<StringAttribute>(common, "BaseName", baseName);
        module().setBattleInfo(common);
    }

    // Never passed to the module, yet setWeather changes its wind and rain. Tests that leave it
    // empty still get a record and a report.
    std::unique_ptr<TLWeather> weather;
};
}

TEST_F(TacticLevelWeatherTest, theDistancesGiveTheRecordTheRainAndTheWind)
{
    struct Case
    {
        float a, b;
        float airSpeed, shipSpeed, shipAccuracy, angles, visibility;
        int wind, rain;   // -1: left as they were
        bool rainSwitch;
    };
    // In the first row a cyclone at 25 and clouds at 15 give wind 5 and rain 2, cut aircraft speed
    // to 0.6 and turn the rain switch on. At 0 and 0 both strengths reach 10 and visibility falls
    // to 0.
    const Case cases[] = {
        {25, 15, 0.6f, 0.65f, 0.35625f, 1.0f, 0.75f, 5, 2, true},
        {60, 30, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, false},
        {0, 0, 0.6f, 0.65f, 0.2f, 1.5f, 0.0f, 10, 10, true},
        {40, -1, 0.8f, 0.85f, 0.8f, 1.0f, 1.0f, 2, 0, false},   // only the clouds missing: clear
        {-1, -1, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1, -1, false},  // neither: no weather at all
        {NAN, NAN, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1, -1, false},
    };
    TLUnitHost::install(&module());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        weather = std::make_unique<TLWeather>();
        // No row yields 7.5 or 6.5, so finding them afterwards proves that setWeather left the
        // wind and the rain alone.
        weather->setWindStrength(7.5f);
        weather->setRainIntensity(6.5f, false);
        module().setWeather(c.a, c.b, false, false, -1);
        EXPECT_FLOAT_EQ(c.airSpeed, module().getAircraftSpeedWeatherFactor());
        EXPECT_FLOAT_EQ(c.shipSpeed, module().getShipSpeedWeatherFactor());
        EXPECT_FLOAT_EQ(c.shipAccuracy, module().getWeatherFireFactor());
        EXPECT_FLOAT_EQ(c.angles, module().getWaveWeatherFactor());
        EXPECT_FLOAT_EQ(c.visibility, module().getAircraftVisibilityFactor());
        EXPECT_FLOAT_EQ(c.visibility, module().getShipVisibilityFactor());
        // Holds in every row: the weather lowers the ships' accuracy here but not the aircraft's.
        EXPECT_FLOAT_EQ(1.0f, record().airCoefAccuracy);
        // Rows without either distance, NaN included, must leave the record at its defaults, with
        // -0.1 for both distances and no report.
        if (c.wind < 0)
        {
            EXPECT_FLOAT_EQ(-0.1f, record().distCyclone);
            EXPECT_FLOAT_EQ(-0.1f, record().distCloud);
            EXPECT_TRUE(record().infoWeather.empty());
            EXPECT_FLOAT_EQ(7.5f, weather->getWindStrength());
            EXPECT_FLOAT_EQ(6.5f, weather->getRainIntensity());
            continue;
        }
        // When just one distance is missing it is recorded as 10000, far enough to have no effect,
        // while the other still counts: 40 and -1 give wind 2 and rain 0.
        EXPECT_FLOAT_EQ(c.a < 0 ? 10000.0f : c.a, record().distCyclone);
        EXPECT_FLOAT_EQ(c.b < 0 ? 10000.0f : c.b, record().distCloud);
        EXPECT_FLOAT_EQ(static_cast<float>(c.wind), weather->getWindStrength());
        EXPECT_FLOAT_EQ(static_cast<float>(c.rain), weather->getRainIntensity());
        // The sun hides while the rain switch is on, whether or not this
        // machine could make the rain's particles.
        EXPECT_EQ(c.rainSwitch, module().isSunHidden());
        EXPECT_EQ(expectedReport(StringW(), c.rain, c.wind), record().infoWeather);
        weather.reset();
        // Undoes a sun hidden by this row; otherwise the clear row after the rainy one would find
        // it still hidden.
        module().showSun();
    }
    TLUnitHost::install(nullptr);
}

TEST_F(TacticLevelWeatherTest, theReportNamesTheOceanOrTheBaseOfTheBattle)
{
    TestCampaignTexts campaign;
    // The first row also carries a base name, to show that the ocean map takes precedence over it.
    // With neither key the place is empty, and so it is with no battle information at all.
    const struct
    {
        const char* map;
        const char* baseName;
        StringW place;
    } cases[] = {
        {"res://ocean.tlm", "Midway", getTacticLevelText("IDS_OCEAN")},
        {"res://midway.tlm", "Midway", u"[Midway]"},
        {nullptr, nullptr, StringW()},
    };
    for (const auto& c : cases)
    {
        handOver(c.map, c.baseName);
        module().setWeather(25, 15, false, false, -1);
        EXPECT_EQ(expectedReport(c.place, 2, 5), record().infoWeather) << (c.map ? c.map : "no map");
    }
    module().setBattleInfo(AttributeRef());
    module().setWeather(25, 15, false, false, -1);
    EXPECT_EQ(expectedReport(StringW(), 2, 5), record().infoWeather);
}

// A battle at a campaign base names the base's zone, whatever the common
// information says; a zone numbered below 1 names no place, and a base
// without a zone leaves the place to the common information.
TEST_F(TacticLevelWeatherTest, theReportOfABattleAtABaseNamesTheBasesZone)
{
    TestCampaignTexts campaign;
    const struct
    {
        const char* label;
        bool zone;
        std::int32_t zoneId;
        StringW place;
    } cases[] = {
        {"zone 3", true, 3, u"[Zone3]"},
        {"zone 12", true, 12, u"[Zone12]"},
        {"zone 0", true, 0, StringW()},
        {"a base without a zone", false, 0, u"[Midway]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Handed over for each row, so the map and base name are there to be used and the result
        // shows which source wins.
        handOver("res://midway.tlm", "Midway");
        TLBattleOnBase::Campaign base;
        if (c.zone)
            base.zone = std::make_shared<SLZone>(c.zoneId, makeObjectAttribute("Zone"));
        module().setBattleOnBase(std::make_unique<TLBattleOnBase>(base));
        module().setWeather(25, 15, false, false, -1);
        EXPECT_EQ(expectedReport(c.place, 2, 5), record().infoWeather);
        module().setBattleOnBase(nullptr);
    }
}

TEST_F(TacticLevelWeatherTest, unitsMoveAsTheRecordSaysAndPeersCompareIt)
{
    TLUnitHost::install(&module());
    SharedRef<TLUnit> fighter(
        new TLUnit("Fighter", makeObjectAttribute("Fighter_t"), module().getSceneManager()->getRootSceneNode()));
    fighter->Flags |= TLUnit::UF_IS_PLANE;
    fighter->PlaneData = new TLPlaneUnitData();
    fighter->PlaneData->setLinSpeed(100.0f, "test");
    const std::vector<TLUnit*> units{fighter.get()};
    TLSynchroState state;
    state.units = &units;
    // Builds the string anew at each call, so it picks up the current speed. The added space lets
    // " LSp = 60 " match even at the very end, and the spaces in the pattern keep 60 from matching
    // 600.
    const auto synchro = [&state] { return TLSynchroString::build("Weather", state) + " "; };
    EXPECT_NE(std::string::npos, synchro().find(" LSp = 100 ")) << synchro();
    module().setWeather(25, 15, false, false, -1);
    // The set speed stays 100; the aircraft factor of 0.6 is applied when the scaled speed is
    // read.
    EXPECT_FLOAT_EQ(60.0f, fighter->PlaneData->getScaledLinSpeed());
    EXPECT_NE(std::string::npos, synchro().find(" LSp = 60 ")) << synchro();
    // What a ship's speed is multiplied by in this weather.
    EXPECT_FLOAT_EQ(0.65f, TLUnitHost::get()->getShipSpeedWeatherFactor());
    fighter = SharedRef<TLUnit>();
    TLUnitHost::install(nullptr);
}

TEST_F(TacticLevelWeatherTest, theMessageBoxShowsTheReportOnlyWhenAsked)
{
    // Supplies the window that the message box code looks up by name, as no overlay file is loaded
    // by this test.
    GuiTestWindow::parse("MsgBox\n{\n zorder 500\n container Panel(MsgBox/Frame)\n {\n"
                         "  element TextArea(MsgBox/MultiString) { }\n  element Panel(MsgBox/Picture) { }\n"
                         "  container Panel(MsgBox/BackPanel)\n  {\n   element Button(MsgBox/OK) { }\n"
                         "   element Button(MsgBox/Yes) { }\n   element Button(MsgBox/No) { }\n"
                         "   element TextArea(MsgBox/Note) { }\n  }\n }\n}\n",
                         "weather_msgbox.overlay");
    // The third argument asks for the box; without it the record is still computed but nothing is
    // shown.
    module().setWeather(25, 15, false, false, -1);
    EXPECT_FALSE(msgBoxShown());
    module().setWeather(0, 0, true, false, -1);
    ASSERT_TRUE(msgBoxShown());
    EXPECT_EQ(expectedReport(StringW(), 10, 10),
              OgreExt::GuiManager::getSingleton().getGuiElement("MsgBox/MultiString")->getCaptionW());
    // Closes the box so that the last check can only see one opened by the call that follows.
    hideMessageBox();
    // Without distances there is nothing to report.
    module().setWeather(-1, -1, true, false, -1);
    EXPECT_FALSE(msgBoxShown());
}

namespace
{
const char* const RAIN_FOR_TESTS = "particle_system Rain\n{\n    material BaseWhiteNoLighting\n    quota 10\n"
                                   "    emitter Box\n    {\n        emission_rate 10\n    }\n}\n";

// The record a machine holds after it took the host's weather index.
WeatherInfluence recordForIndex(TacticLevelModule& level, int weatherIndex)
{
    NetGameDescription description;
    description.setGameType(NGT_PLANNER);
    description.setTimeOfDayIndex(0);
    description.setWeatherIndex(weatherIndex);
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    level.setNetworkInfo(info);
    OgreExt::ScopedSilentMode quiet;
    level.initFromNetworkInfo();
    // Returned by value, so the record of the first run survives when the second run overwrites
    // the module's own.
    return level.getWeatherInfluence();
}
}

// Peers compare what the record steers: a machine that cannot show the rain
// must hold the record of one that can.
TEST_F(TacticLevelWeatherTest, everyMachineHoldsTheSameRecordForANetworkWeatherWhetherItShowsRainOrNot)
{
    TacticLevelModule& level = module();
    TLUnitHost::install(&level);
    OgreExt::ParticleSystems::setSceneManager(level.getSceneManager());
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        Ogre::ParticleSystemManager& particles = Ogre::ParticleSystemManager::getSingleton();
        // Each pass ends up removing the template, so the next one has to parse it again.
        if (particles.getTemplate("Rain") == nullptr)
        {
            // The stream reads straight from the literal and does not free it; the cast is needed
            // only because the constructor takes a non-const pointer.
            Ogre::DataStreamPtr script(new Ogre::MemoryDataStream(const_cast<char*>(RAIN_FOR_TESTS),
                                                                  std::strlen(RAIN_FOR_TESTS)));
            particles.parseScript(script, Ogre::RGN_DEFAULT);
        }
        weather = std::make_unique<TLWeather>();
        const WeatherInfluence showing = recordForIndex(level, index);
        // The four indices put the clouds at 21, 14.5, 8 and 1.5, and rain is expected where that
        // lies below the limit.
        const bool rains = 21.0f - 6.5f * float(index) < WeatherStrength::CLOUD_DISTANCE_LIMIT;
        EXPECT_EQ(rains, weather->getRainSystem() != nullptr);
        // The rain system made from the template goes first, then the template, so the second run
        // has nothing to make rain from.
        weather.reset();
        particles.removeTemplate("Rain");
        weather = std::make_unique<TLWeather>();
        const WeatherInfluence blind = recordForIndex(level, index);
        EXPECT_EQ(nullptr, weather->getRainSystem());
        weather.reset();
        expectSame(showing, blind);
        WeatherInfluence fromDistances;
        // Computes the record straight from the distances the index stands for, 34.5 and 14.5 for
        // index 1, so two equally wrong network records would not pass.
        fromDistances.compute(51.0f - 16.5f * float(index), 21.0f - 6.5f * float(index), rains);
        EXPECT_TRUE(sameBits(fromDistances.shipCoefAccuracy, blind.shipCoefAccuracy));
        EXPECT_TRUE(sameBits(fromDistances.airCoefVelocity, blind.airCoefVelocity));
    }
    OgreExt::ParticleSystems::setSceneManager(nullptr);
    TLUnitHost::install(nullptr);
}
