// The information panel of a single selected unit.

#include "TLUIUnitBar.h"

#include "TLUnitTemplateInfo.h"
#include "UnitBarFixture.h"

#include "OgreExt/GuiManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Each test places units, puts one of them in the panel and then reads the overlay elements back
// by name, so what is checked is the state of the elements and not an intermediate value. The
// element names and row heights used here have to match the panel's layout.
class TLUIUnitInfoTest : public UnitBarFixture
{
protected:
    // The pictures a unit or an ammunition kind without a file of its own
    // shows.
    TLUIUnitInfoTest()
    {
        // Ogre throws when a material is created under a name that is already taken, so a material
        // left from earlier is kept as it is.
        for (const char* material : {"TL/Icon/Unit/XXX", "TL/Icon/Ammo/XXX"})
            if (!Ogre::MaterialManager::getSingleton().resourceExists(material))
                Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
    }
    // The unit alone selected, its panel filled.
    void showAlone(const std::string& name)
    {
        // The selection has to come first, because the fill takes its values from the selected
        // unit.
        select({name});
        bar->update(true);
    }
    // The element is dereferenced without a check, so the name must be one that exists at that
    // moment; a test that destroys an element must not ask for its caption afterwards.
    static std::string caption(const std::string& name) { return utf16ToUtf8(element(name)->getCaptionW()); }
    static Ogre::OverlayElement& part(const std::string& name) { return *element(name)->getOverlayElement(); }
    // The row's red or green bar: the local bar's element of that template.
    static OgreExt::GuiElement* rowBar(const char* kind, float y)
    {
        // With "Red" for the kind this gives "TL/UnitInfo/UnitHealthRedButton". The health,
        // ammunition and fuel rows share the two templates, so the template tells the colour but
        // not the row.
        const std::string templateName = std::string("TL/UnitInfo/UnitHealth") + kind + "Button";
        auto& info = static_cast<Ogre::OverlayContainer&>(part(TLUIUnitBar::UNIT_INFO));
        for (const auto& child : info.getChildren())
        {
            const Ogre::OverlayElement* source = child.second->getSourceTemplate();
            // The row is told by its top edge: 15 is health, 28 ammunition and 41 fuel. The small
            // tolerance spares the search an exact comparison of floats. An element made without a
            // template has no source, hence the null check before its name is read.
            if (child.first.find("_UnitBar0") != std::string::npos && source != nullptr &&
                source->getName() == templateName && std::fabs(child.second->getTop() - y) < 0.01f)
                return element(child.first);
        }
        return nullptr;
    }
    // A copy of the values taken at one moment. It does not follow the bars, so it has to be read
    // again after another update.
    struct Row
    {
        std::string hint;
        bool redShown;
        float redLeft, redWidth, greenWidth;
    };
    // Reads both bars of the row at height y and checks on the way what holds for every row: the
    // two bars carry the same hint, and the green one is visible and starts at 149.
    static Row row(float y)
    {
        OgreExt::GuiElement* red = rowBar("Red", y);
        OgreExt::GuiElement* green = rowBar("Green", y);
        EXPECT_NE(nullptr, red);
        EXPECT_NE(nullptr, green);
        // EXPECT lets the test run on, so a missing bar must be caught here before it is
        // dereferenced. The empty row returned then fails the caller's comparison of the hint.
        if (red == nullptr || green == nullptr)
            return {};
        EXPECT_EQ(red->getToolTip(), green->getToolTip());
        EXPECT_TRUE(green->getOverlayElement()->isVisible());
        // The green bar grows to the right from 149 and the whole row is 59 wide, so its right end
        // lies at 208. That is where the red bar starts when nothing is missing.
        EXPECT_FLOAT_EQ(149.0f, green->getOverlayElement()->getLeft());
        return {utf16ToUtf8(red->getToolTip()), red->getOverlayElement()->isVisible(),
                red->getOverlayElement()->getLeft(), red->getOverlayElement()->getWidth(),
                green->getOverlayElement()->getWidth()};
    }

    RecordingLogSink logged;
};
}

TEST_F(TLUIUnitInfoTest, healthAndFuelNeverReadBelowOnePercentAndReadFullAbove98)
{
    // Green is 59 times the fraction and red takes the rest: 0.5 gives 29.5 of green and puts red
    // at 149 + 29.5 = 178.5. The label is rounded apart from the widths: 0.003 reads 1% over a
    // green bar of 0.177, and 0.995 reads 100% with red hidden although its width is still set to
    // 0.295. At 0.98 itself the row is not yet full.
    const struct
    {
        float fraction;
        const char* percent;
        bool redShown;
        float redLeft, redWidth, greenWidth;
    } cases[] = {{1.0f, "100%", false, 208.0f, 0.0f, 59.0f},    {0.995f, "100%", false, 207.705f, 0.295f, 58.705f},
                 {0.003f, "1%", true, 149.177f, 58.823f, 0.177f}, {0.5f, "50%", true, 178.5f, 29.5f, 29.5f},
                 {0.98f, "98%", true, 206.82f, 1.18f, 57.82f}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        const std::string name = "h" + std::to_string(n++);
        TLUnit& unit = unitOf(name, "A");
        // A maximum other than 100 keeps health points and percent apart: half of 200 is 100
        // points, yet the row must read 50%.
        unit.setMaxHealth(200.0f);
        unit.setHealthFraction(c.fraction);
        unit.FuelPercent = c.fraction;
        showAlone(name);
        // Fuel gets the same fraction as health, so one table of expected values serves both rows.
        for (const auto& [y, label] : {std::pair<float, const char*>{15.0f, "IDS_HEALTH_LEVEL"}, {41.0f, "IDS_FUEL_LEVEL"}})
        {
            SCOPED_TRACE(label);
            const Row shown = row(y);
            EXPECT_EQ("<" + std::string(label) + "> " + c.percent, shown.hint);
            EXPECT_EQ(c.redShown, shown.redShown);
            EXPECT_NEAR(c.redLeft, shown.redLeft, 0.001f);
            EXPECT_NEAR(c.redWidth, shown.redWidth, 0.001f);
            EXPECT_NEAR(c.greenWidth, shown.greenWidth, 0.001f);
        }
    }
}

TEST_F(TLUIUnitInfoTest, theAmmunitionRowReadsZeroWhenNearlyEmptyAndFullForShipsWithoutAccounting)
{
    // 4 rounds of 1000 are 0.4 percent and read 0%, without the lower limit of 1% that health and
    // fuel have; green is 59 * 0.004 = 0.236. The ship without accounting reads 100% and hides
    // red, yet its green bar keeps the width of the true half. 15 rounds of 10 are held at the
    // full 59. The last case must end at 100%, since the ground unit below is compared with it.
    const struct
    {
        const char* what;
        bool aircraft;
        bool accounted;
        std::int32_t rounds, fullLoad;
        const char* percent;
        bool redShown;
        float greenWidth;
    } cases[] = {
        {"an aircraft nearly out", true, false, 4, 1000, "0%", true, 0.236f},
        {"an aircraft half full", true, false, 5, 10, "50%", true, 29.5f},
        {"a ship without accounting", false, false, 5, 10, "100%", false, 29.5f},
        {"a ship with accounting", false, true, 5, 10, "50%", true, 29.5f},
        {"a ship over its load", false, true, 15, 10, "100%", false, 59.0f},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = "m" + std::to_string(n++);
        TLUnit& unit = c.aircraft ? static_cast<TLUnit&>(aircraft(name, 0, 0)) : unitOf(name, "A");
        unit.getAmmo()->availableBombs = {{"shell", c.rounds}};
        unit.getAmmo()->MaximumAvailableBombsCount = c.fullLoad;
        // The setting belongs to the host and outlives the case, so it is written anew for each
        // one.
        panelHost.ammunitionAccounted = c.accounted;
        showAlone(name);
        const Row shown = row(28.0f);
        EXPECT_EQ(std::string("<IDS_AMMO_LEVEL> ") + c.percent, shown.hint);
        EXPECT_EQ(c.redShown, shown.redShown);
        EXPECT_NEAR(c.greenWidth, shown.greenWidth, 0.001f);
        // The two widths add up to 59 even where the red bar is hidden.
        EXPECT_NEAR(59.0f - c.greenWidth, shown.redWidth, 0.001f);
    }
    // A unit of neither kind leaves the row as the last fill left it.
    TLUnitRef ground(new TLUnit("ground", makeObjectAttribute("InfoGround"), unitRoot));
    // This unit is built by hand and not by the fixture's helpers, so its flags and its player are
    // set here before it is selected.
    ground->Flags |= TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
    ground->PlayerID = 0;
    // One round of 100 would read 1%, so a row that still says 100% cannot have been filled from
    // this unit.
    ground->getAmmo()->availableBombs = {{"shell", 1}};
    ground->getAmmo()->MaximumAvailableBombsCount = 100;
    manager->add(ground);
    showAlone("ground");
    const Row kept = row(28.0f);
    EXPECT_EQ("<IDS_AMMO_LEVEL> 100%", kept.hint);
    EXPECT_NEAR(59.0f, kept.greenWidth, 0.001f);
}

TEST_F(TLUIUnitInfoTest, theFirstTwoAmmunitionKindsShowWithTheirCountsAndNoneWhenBothAreEmpty)
{
    TLAirUnit& plane = aircraft("p", 0, 0);
    // The kinds are held in a map and come in the order of their names, whatever order they are
    // written in here. A and B are therefore the first two, and C gets no slot. B shows its zero
    // because A still has rounds.
    plane.getAmmo()->availableBombs = {{"C", 1}, {"B", 0}, {"A", 2}};
    panelHost.campaign = true;
    showAlone("p");
    for (const auto& [slot, count] : {std::pair<const char*, const char*>{"Weapon1", "2"}, {"Weapon2", "0"}})
    {
        SCOPED_TRACE(slot);
        const std::string name = std::string("TL/Main/UnitInfo/") + slot;
        EXPECT_TRUE(visible(name));
        EXPECT_EQ(count, caption(name + "/Count"));
        EXPECT_EQ("TL/Icon/Ammo/XXX", part(name).getMaterialName()) << "a kind without a file shows the default";
        EXPECT_TRUE(part(name).isEnabled());
    }
    EXPECT_EQ("{A}", utf16ToUtf8(element("TL/Main/UnitInfo/Weapon1")->getToolTip()));
    EXPECT_EQ("{B}", utf16ToUtf8(element("TL/Main/UnitInfo/Weapon2")->getToolTip()));

    // C has five rounds, but the choice of the first two is made before the counts are looked at.
    // A and B are both empty, so both slots go and C does not move up.
    plane.getAmmo()->availableBombs = {{"A", 0}, {"B", 0}, {"C", 5}};
    bar->update(true);
    EXPECT_FALSE(visible("TL/Main/UnitInfo/Weapon1"));
    EXPECT_FALSE(visible("TL/Main/UnitInfo/Weapon2"));

    // One kind alone: the second slot stays hidden.
    plane.getAmmo()->availableBombs = {{"A", 3}};
    bar->update(true);
    EXPECT_TRUE(visible("TL/Main/UnitInfo/Weapon1"));
    EXPECT_FALSE(visible("TL/Main/UnitInfo/Weapon2"));
}

TEST_F(TLUIUnitInfoTest, aSlotWithoutItsCountIsReportedAndUsesUpItsKind)
{
    TLAirUnit& plane = aircraft("q", 0, 0);
    plane.getAmmo()->availableBombs = {{"A", 2}, {"B", 7}};
    // The count has to be gone before the panel is filled, so that the fill itself meets the gap.
    OgreExt::GuiManager::getSingleton().destroyGuiElement(element("TL/Main/UnitInfo/Weapon1/Count"));
    showAlone("q");
    // One report for one fill. Kind A is spent on the broken slot; were it carried over, the
    // second slot would read 2 and not 7.
    EXPECT_EQ(1, logged.countContaining("Oooops!!!"));
    EXPECT_TRUE(visible("TL/Main/UnitInfo/Weapon2"));
    EXPECT_EQ("7", caption("TL/Main/UnitInfo/Weapon2/Count")) << "the second slot takes the second kind";
}

TEST_F(TLUIUnitInfoTest, theTypeNamesTheUnitAndDebugControlsAppendItsOwnName)
{
    unitOf("Cruiser7", "A");
    showAlone("Cruiser7");
    EXPECT_EQ("Cruiser7", caption("TL/Main/UnitInfo/Type"));
    EXPECT_EQ("TL/Icon/Unit/XXX", part("TL/Main/UnitInfo/Icon").getMaterialName());
    panelHost.debugControls = true;
    bar->update(true);
    // In this fixture the type's text and the unit's own name are the same word, so the appended
    // name shows as a doubling.
    EXPECT_EQ("Cruiser7Cruiser7", caption("TL/Main/UnitInfo/Type"));
}

TEST_F(TLUIUnitInfoTest, aMissingTypeIsReportedAndTheRestIsFilled)
{
    TLUnit& unit = unitOf("t", "A");
    unit.setMaxHealth(100.0f);
    unit.setHealthFraction(0.5f);
    // The hull's damage cost its anti-aircraft guns; they are whole again.
    static_cast<TLShip&>(unit).AAVitality = 1.0f;
    unit.setFlags(TLUnit::UF_RETREATING);
    unit.ProfessionalismPercent = 1.0f;
    unit.Experience = 1.0f;
    OgreExt::GuiManager::getSingleton().destroyGuiElement(element("TL/Main/UnitInfo/Type"));
    showAlone("t");
    // The report must not end the fill: the checks below cover the health row, the status slots
    // and the stars, which have to be there without the type.
    EXPECT_EQ(1, logged.countContaining("Cannot find 'TL/Main/UnitInfo/Type' GUI element!"));
    EXPECT_EQ("<IDS_HEALTH_LEVEL> 50%", row(15.0f).hint);
    EXPECT_TRUE(visible("TL/Main/UnitInfo/Status1"));
    EXPECT_EQ("TL/Icon/UnitStatus/Retreating", part("TL/Main/UnitInfo/Status1").getMaterialName());
    EXPECT_FALSE(visible("TL/Main/UnitInfo/Status2"));
    EXPECT_TRUE(visible("TL/Main/UnitInfo/ExperienceStars"));
    EXPECT_EQ("SL/FishIcons_HStar3", part("TL/Main/UnitInfo/ExperienceStars").getMaterialName());
    // Professionalism stays at 1, so the low experience by itself is enough to take the stars
    // away.
    unit.Experience = 0.2f;
    bar->update(true);
    EXPECT_FALSE(visible("TL/Main/UnitInfo/ExperienceStars"));
}
