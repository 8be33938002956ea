// The text beside the information panel: what it says of a ship or an
// aircraft, what an enemy ship hides until a scout is near, and when the
// text control is written.

#include "TLUIUnitInfoText.h"

#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLMen.h"
#include "SLPersonManager.h"
#include "TLCannonUnit.h"
#include "TLUIUnitBar.h"
#include "UnitBarFixture.h"

#include "OgreExt/GuiManager.h"
#include <QMGuiCtrls/CMultiStringGuiElement.h>
#include <QMGuiCtrls/ElementFactory.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The text control of the game with its caption writes counted.
class CountingText : public QM::CMultiStringGuiElement
{
public:
    // The name serves as a template argument of the element factory and is also what getTypeName
    // returns. The two must agree, or the engine would look for another factory when it destroys
    // the element.
    static constexpr char TypeName[] = "CountingMultiString";
    using QM::CMultiStringGuiElement::CMultiStringGuiElement;
    // The engine destroys an element through its type's factory.
    const Ogre::String& getTypeName() const override
    {
        // The name is returned by reference, so the string has to outlive the call.
        static const Ogre::String name(TypeName);
        return name;
    }
    void setCaption(const Ogre::DisplayString& text) override
    {
        // Counted before the text is passed on and without comparing it, so writing the same text
        // twice counts as two.
        ++writes;
        QM::CMultiStringGuiElement::setCaption(text);
    }
    int writes = 0;
};

// A person's one-line name is the key itself, so a title reads
// "<rank key> <person>".
class PersonNames : public SLLevelHost
{
public:
    // The host is installed for the whole process as long as this object lives. The destructor
    // takes it out again, so that no later test reaches a destroyed object.
    PersonNames() { SLLevelHost::install(this); }
    ~PersonNames() override { SLLevelHost::install(nullptr); }
    StringW getTextString(const std::string& key) const override { return utf8ToUtf16(key); }
};

// The expected texts carry the text keys in angle brackets where the game would have words. This
// one is the entire text of an enemy ship without a scout, so an equal comparison also proves that
// nothing else was told.
const std::u16string NEED_SCOUT = u"<IDS_NEED_SCOUT_TO_INFO1>\n<IDS_NEED_SCOUT_TO_INFO2>";

// Nearly all tests here build the text directly through textOf and compare it. The one about
// writes goes through the bar and a counting control, since when to write is decided there and not
// in the builder.
class TLUIUnitInfoTextTest : public UnitBarFixture
{
protected:
    // The icon name is what makes a template a scout's. An aircraft that is given no template
    // counts as another class.
    TLUIUnitInfoTextTest() { scoutInfo.Icon = "Scout"; }
    std::u16string textOf(TLUnit& unit, bool debugControls = false, bool accounted = false)
    {
        StringW text;
        bool keepScroll = false;
        // The builder returns whether it wrote a text for this kind of unit, so textOf is meant
        // for ships and aircraft. The scroll flag is required by the call but not checked here.
        EXPECT_TRUE(buildUnitInfoText(unit, {debugControls, accounted}, text, keepScroll));
        return text;
    }
    // An aircraft of the scout class (the local side's unless told).
    TLAirUnit& scout(const std::string& name, const Ogre::Vector3& at, std::int32_t player = 0)
    {
        TLAirUnit& plane = aircraft(name, player, 0);
        plane.setTemplateParams(&scoutInfo);
        plane.setPosition(at);
        return plane;
    }
    // A torpedo tube mounted on the ship, reloaded.
    TLCannonUnit& tube(TLShip& ship, const std::string& name)
    {
        // The reference handed to the manager keeps the gun alive, which is why the plain pointer
        // can still be used after it and returned.
        auto* gun = new TLCannonUnit(name, makeObjectAttribute("InfoTube"), unitRoot);
        manager->add(TLUnitRef(gun));
        gun->mCanThrowTorpedo = true;
        gun->mFireRange = 4500.5f;
        // The range line shows mFireRange, 4500.5, and not this value.
        gun->mMaxFireDist = -1.0f;
        // Nothing left to wait for, which the text gives as "0 (100%)".
        gun->TimeToReloadTorpedo = 0;
        ship.addSubUnit(gun);
        return *gun;
    }
    // Puts the counting control where the bar looks for its text. It must be called before the
    // first update whose writes are to be counted.
    CountingText& textControl()
    {
        auto& gui = OgreExt::GuiManager::getSingleton();
        // The factory has to be known before an element of its type can be created by name.
        gui.addGuiElementFactory(new ElementFactory<CountingText, CountingText::TypeName>());
        auto* made = dynamic_cast<CountingText*>(
            gui.createGuiElement(CountingText::TypeName, TLUIUnitBar::MORE_UNIT_INFO_TEXT)->getOverlayElement());
        static_cast<Ogre::OverlayContainer*>(element(TLUIUnitBar::MORE_UNIT_INFO)->getOverlayElement())->addChild(made);
        // The text is not written while its panel is hidden, so the panel is opened here.
        element(TLUIUnitBar::MORE_UNIT_INFO)->getOverlayElement()->show();
        return *made;
    }

    TLUnitTemplateInfo scoutInfo;
};
}

TEST_F(TLUIUnitInfoTextTest, anOwnShipTellsSpeedDefencesRangesSensorsCrewAndOrder)
{
    TorpedoTestShip& own = ship("own", 0);
    // A speed of 0.1 reads 18 and one of 0.2 reads 36 further down, so the shown value is 180
    // times the stored one while the multiplier is 1.
    own.CurSpeed = 0.1f;
    own.SpeedMultiplierByHealthAndProf = 1.0f;
    panelHost.campaignTexts["IDS_SeamenShort"] = u"Seamen";
    own.Men = std::make_unique<SLMen>();
    own.Men->addMen(0, 0, 5, 0.5f);
    // The text is compared as a whole, which also fixes the order of the lines, the comma left
    // behind the last crew entry and the missing line break at the end.
    EXPECT_EQ(u"<IDS_ADD_INFO_SPEED> 18 <IDS_KPH>\n"
              u"<IDS_ADD_INFO_AA_VITALITY> 100%\n"
              u"<IDS_ADD_INFO_FIRE_RANGE> 2000<IDS_ADD_INFO_METERS>\n"
              u"<IDS_ADD_INFO_ARMOR> 0\n"
              u"<IDS_ADD_INFO_SONARS> <IDS_NO_IN_INFO>\n"
              u"<IDS_ADD_INFO_RADARS> <IDS_NO_IN_INFO>\n"
              u"<IDS_CREW_INFO> Seamen:5, \n"
              u"<IDS_ADD_INFO_ORDER> <IDS_ADD_INFO_STAY>",
              textOf(own));
    // Standing, escorting and turning on the spot.
    own.ProtectedUnit = "someone";
    own.Flags |= TLUnit::UF_TURN_IN_PLACE;
    // The order line is the last and has no line break after it, so what follows the last break is
    // exactly that line. The further orders are added to the standing one and do not replace it.
    const std::u16string text = textOf(own);
    EXPECT_EQ(u"<IDS_ADD_INFO_ORDER> <IDS_ADD_INFO_STAY>, <IDS_ADD_INFO_PROTECTION>, <IDS_ADD_INFO_ROTATING>",
              text.substr(text.rfind(u'\n') + 1));
}

TEST_F(TLUIUnitInfoTextTest, anEnemyShipIsDescribedOnlyNearAnOwnLivingScout)
{
    TorpedoTestShip& enemy = ship("enemy", 1);
    enemy.setPosition(Ogre::Vector3(1000, 0, 1000));
    EXPECT_EQ(NEED_SCOUT, textOf(enemy));
    // The reach is exclusive: 5999.9 reveals the ship and 6000 does not. A scout must also be
    // alive, in the battle, of the right class and on the local side; each later case breaks one
    // of these conditions at a distance of 100.
    const struct
    {
        const char* what;
        float distance;
        std::int32_t player;
        bool dead, inactive, bomber;
        bool reveals;
    } cases[] = {
        {"a scout just within reach", 5999.9f, 0, false, false, false, true},
        {"a scout at exactly 6000", 6000.0f, 0, false, false, false, false},
        {"a dead scout", 100.0f, 0, true, false, false, false},
        {"a scout out of the battle", 100.0f, 0, false, true, false, false},
        {"an own aircraft of another class", 100.0f, 0, false, false, true, false},
        {"the enemy's own scout", 100.0f, 1, false, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The scout hangs straight above the ship, which lies at height 0, so the distance is made
        // of height alone. A measure on the map only would give 0 and let the case at 6000 fail.
        TLAirUnit& plane = scout("s" + std::to_string(n++), Ogre::Vector3(1000, c.distance, 1000), c.player);
        plane.setDead(c.dead);
        if (c.inactive)
            plane.Flags |= TLUnit::UF_INACTIVE;
        if (c.bomber)
            plane.setTemplateParams(nullptr);
        const std::u16string text = textOf(enemy);
        EXPECT_EQ(c.reveals, text != NEED_SCOUT) << utf16ToUtf8(text);
        if (c.reveals)
        {
            EXPECT_EQ(std::u16string::npos, text.find(u"<IDS_ADD_INFO_ORDER>")) << "an enemy's orders stay unknown";
            // The units of earlier cases stay in the manager. A scout that reveals must die here,
            // or it would go on revealing the ship in the cases after it.
            plane.setDead(true);
        }
    }
    EXPECT_NE(NEED_SCOUT, textOf(enemy, true)) << "debug controls show every ship";
}

TEST_F(TLUIUnitInfoTextTest, torpedoLinesShowReloadOnlyForOwnShipsOrDebugAndCountOnlyWithAccounting)
{
    TorpedoTestShip& enemy = ship("t_enemy", 1);
    tube(enemy, "t_tube");
    // The text is cut into three pieces so that the reload lines can be left out. Finding the
    // first piece directly followed by the last proves that nothing stands between them.
    const std::u16string tubes = u"<IDS_ADD_INFO_TORPEDO_TUBES_COUNT> 1\n";
    const std::u16string reload = u"<IDS_ADD_INFO_TORPEDO_TUBES_RELOADED> 0 (100%)\n"
                                  u"<IDS_ADD_INFO_TORPEDO_ATTACK_STATUS> <IDS_ADD_INFO_TORPEDO_ATTACK_STATUS_ENABLED>\n";
    const std::u16string rest = u"<IDS_ADD_INFO_TORPEDO_TUBES_RANGE> 4500.5<IDS_ADD_INFO_METERS>\n"
                                u"<IDS_ADD_INFO_TORPEDOS_COUNT> -\n";
    EXPECT_NE(std::u16string::npos, textOf(enemy, true).find(tubes + reload + rest));
    // The same ship changes sides, so the difference in the text comes from the owner alone and
    // not from another tube or template.
    enemy.PlayerID = 0;
    EXPECT_NE(std::u16string::npos, textOf(enemy).find(tubes + reload + rest));
    enemy.PlayerID = 1;
    scout("t_scout", Ogre::Vector3::ZERO);
    EXPECT_NE(std::u16string::npos, textOf(enemy).find(tubes + rest)) << "a scout sees the tubes but not their reload";
    // Without accounting the count is a dash; with it the number is shown, here 0 because the ship
    // carries none.
    EXPECT_NE(std::u16string::npos, textOf(enemy, false, true).find(u"<IDS_ADD_INFO_TORPEDOS_COUNT> 0\n"));

    // Without tubes only a carrier counts its torpedoes.
    TorpedoTestShip& carrier = ship("carrier", 0, "Avianosec");
    // The count follows directly on the radar line, so no line about tubes has slipped in between.
    EXPECT_NE(std::u16string::npos, textOf(carrier).find(u"<IDS_ADD_INFO_RADARS> <IDS_NO_IN_INFO>\n"
                                                          u"<IDS_ADD_INFO_TORPEDOS_COUNT> -\n"));
    EXPECT_EQ(std::u16string::npos, textOf(carrier).find(u"TORPEDO_TUBES"));
    EXPECT_EQ(std::u16string::npos, textOf(ship("plain", 0)).find(u"TORPEDOS_COUNT"));
}

TEST_F(TLUIUnitInfoTextTest, antiAircraftStateReadsNoneFullOrItsShare)
{
    // 3 of 4 gives 75%, and 5 of 4 is held at 100%. A maximum of zero reads as no defence even
    // with a vitality of 2, so no division by zero reaches the text.
    const struct
    {
        float vitality, maximum;
        const char16_t* shown;
    } cases[] = {{0.0f, 4.0f, u"<IDS_NO_AA>"}, {3.0f, 4.0f, u"75%"}, {5.0f, 4.0f, u"100%"}, {0.0f, 0.0f, u"<IDS_NO_AA>"},
                 {2.0f, 0.0f, u"<IDS_NO_AA>"}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        TorpedoTestShip& own = ship("aa" + std::to_string(n++), 0);
        own.AAVitality = c.vitality;
        own.AAVitalityMax = c.maximum;
        // The line breaks on both sides make the match cover the complete line and not a part of a
        // longer one.
        EXPECT_NE(std::u16string::npos,
                  textOf(own).find(u"\n<IDS_ADD_INFO_AA_VITALITY> " + std::u16string(c.shown) + u"\n"));
    }
}

TEST_F(TLUIUnitInfoTextTest, aSubmarineTellsItsAirDepthAndTheWaterBelow)
{
    TorpedoTestShip& sub = ship("sub", 0, "Submarine");
    // Placed under water without crossing the surface, which would sink it.
    sub.getSceneNode()->setPosition(Ogre::Vector3(0, -40.5f, 0));
    sub.SubmarineUnderWaterHydrogenPercent = 0.42f;
    // The height of -40.5 is shown as a depth of 40, without sign and fraction. As long as the
    // host knows no ground here, the depth of the water reads as a word and not as a number.
    EXPECT_NE(std::u16string::npos, textOf(sub).find(u"<IDS_ADD_INFO_SUBMARINE_AIR> 42%\n"
                                                     u"<IDS_ADD_INFO_SUB_Y> 40<IDS_ADD_INFO_METERS>\n"
                                                     u"<IDS_ADD_INFO_SUB_Y_MAX> <IDS_ADD_INFO_SUB_Y_MAX_DEEP>"
                                                     u"<IDS_ADD_INFO_METERS>\n"));
    // The host gives the height of the sea floor, which is negative under water; the text turns
    // -300 into 300.
    panelHost.ground = [](float, float) { return -300.0f; };
    EXPECT_NE(std::u16string::npos, textOf(sub).find(u"<IDS_ADD_INFO_SUB_Y_MAX> 300<IDS_ADD_INFO_METERS>\n"));
    sub.PlayerID = 1;
    // Debug controls are needed to get a description of the enemy at all. With them the other
    // lines appear, so the missing air line is due to the owner and not to a missing scout.
    EXPECT_EQ(std::u16string::npos, textOf(sub, true).find(u"SUBMARINE_AIR")) << "only an own submarine tells its air";
}

TEST_F(TLUIUnitInfoTextTest, anAircraftTellsHeightSpeedFuelGunsAndItsOrder)
{
    TLAirUnit& plane = aircraft("plane", 0, 0);
    // The fraction is cut off and not rounded: 1500.7 reads 1500.
    plane.setPosition(Ogre::Vector3(0, 1500.7f, 0));
    plane.FuelPercent = 0.5f;
    plane.LandingStatus = 2;
    plane.setFlags(TLUnit::UF_RETREATING);
    EXPECT_EQ(u"<IDS_ADD_INFO_HEIGHT> 1500<IDS_ADD_INFO_METERS>\n"
              u"<IDS_ADD_INFO_SPEED> 0 <IDS_KPH>\n"
              u"<IDS_ADD_INFO_FUEL> 50%\n"
              u"<IDS_ADD_INFO_CANNON_COUNT> 0<IDS_ADD_INFO_COUNT>\n"
              u"<IDS_ADD_INFO_ORDER> <IDS_ADD_INFO_MOVE>, <IDS_ADD_INFO_LANDING>, <IDS_ADD_INFO_RETREATING>",
              textOf(plane));
}

TEST_F(TLUIUnitInfoTextTest, theControlIsWrittenOnlyWhenTheTextChangesAndNeverForOtherKinds)
{
    CountingText& control = textControl();
    TorpedoTestShip& own = ship("w_own", 0);
    select({"w_own"});
    bar->update(true);
    EXPECT_EQ(1, control.writes);
    const std::string first = control.getCaption();
    EXPECT_NE(std::string::npos, first.find("<IDS_ADD_INFO_FIRE_RANGE>"));
    // The bar may build the text again in each frame, but an equal text must not reach the
    // control.
    for (int frame = 0; frame < 5; ++frame)
        bar->update();
    EXPECT_EQ(1, control.writes) << "an unchanged text is not written again";
    own.CurSpeed = 0.2f;
    bar->update();
    EXPECT_EQ(2, control.writes);
    EXPECT_NE(std::string::npos, control.getCaption().find("<IDS_ADD_INFO_SPEED> 36 <IDS_KPH>"));

    // A unit of neither kind leaves the text; a hidden panel is not written.
    TLUnitRef ground(new TLUnit("w_ground", makeObjectAttribute("InfoGround"), unitRoot));
    ground->Flags |= TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
    ground->PlayerID = 0;
    manager->add(ground);
    select({"w_ground"});
    bar->update(true);
    // The ship's text stays in the control although another unit is now selected.
    EXPECT_EQ(2, control.writes);
    select({"w_own"});
    element(TLUIUnitBar::MORE_UNIT_INFO)->getOverlayElement()->hide();
    // A speed of 0.3 makes the text differ from the last one written, so the unchanged count can
    // only come from the hidden panel.
    own.CurSpeed = 0.3f;
    bar->update(true);
    EXPECT_EQ(2, control.writes);
}

// The campaign's persons aboard follow the crew count, under their heading
// and in name order, and come before the order line; a name the campaign
// does not know is left out.
TEST_F(TLUIUnitInfoTextTest, thePersonsAboardFollowTheCrewOfAShipAndOfAnAircraft)
{
    // Declared before the persons and therefore destroyed after them, so the names can be looked
    // up as long as the persons exist.
    const PersonNames names;
    const SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
        "<?xml version=\"1.0\" ?><root><object name=\"Persons\">"
        "<object name=\"Person_Halvard\"><string name=\"Rank\" value=\"IDS_Rank_Admiral\"/></object>"
        "<object name=\"Person_Norcott\"><string name=\"Rank\" value=\"IDS_Rank_Captain\"/></object>"
        "</object></root>")));
    // The order here is the reverse of the expected one, and an unknown name stands between the
    // two. The test thus fails if the record's order is kept or the unknown name is printed.
    const ObjectAttributeRef record(QMCC::parseText(
        "<?xml version=\"1.0\" ?><root><object name=\"Unit\"><object name=\"Persons\">"
        "<object name=\"Person_Norcott\"/><object name=\"Stranger\"/><object name=\"Person_Halvard\"/>"
        "</object></object></root>"));
    // A record that failed to parse would be empty and look like a unit without persons, so the
    // test stops here.
    ASSERT_TRUE(record);
    panelHost.campaignTexts["IDS_SeamenShort"] = u"Seamen";
    const std::u16string aboard = u"<IDS_CREW_INFO> Seamen:5, \n"
                                  u"<IDS_PERSONS_INFO>\n"
                                  u"IDS_Rank_Admiral Person_Halvard\n"
                                  u"IDS_Rank_Captain Person_Norcott\n"
                                  u"<IDS_ADD_INFO_ORDER> ";
    TorpedoTestShip& own = ship("own", 0);
    TLAirUnit& plane = aircraft("plane", 0, 0);
    // The casts give the list one element type, so that the same checks run over the ship and the
    // aircraft.
    for (TLUnit* unit : {static_cast<TLUnit*>(&own), static_cast<TLUnit*>(&plane)})
    {
        SCOPED_TRACE(unit->getNameRef());
        unit->Men = std::make_unique<SLMen>();
        unit->Men->addMen(0, 0, 5, 0.5f);
        unit->StrategicRecord = record;
        const std::u16string text = textOf(*unit);
        EXPECT_NE(std::u16string::npos, text.find(aboard)) << utf16ToUtf8(text);
        // Without persons the heading goes too.
        unit->StrategicRecord = ObjectAttributeRef();
        EXPECT_EQ(std::u16string::npos, textOf(*unit).find(u"<IDS_PERSONS_INFO>"));
        unit->StrategicRecord = record;
    }
    // An enemy ship hides its persons with the rest until a scout is near.
    TorpedoTestShip& enemy = ship("enemy", 1);
    enemy.StrategicRecord = record;
    // The aircraft above has no scout template, so it does not reveal this ship.
    EXPECT_EQ(NEED_SCOUT, textOf(enemy));
}
