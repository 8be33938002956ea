/*
 * Checks who hears a radio transmission, with which powers a formation transmits, and when
 * transmitting gives it away. A test writes radio values into a ship model, places formations of
 * that model through RadioWorld and then asks one of them. canHearRadio is tried with chosen
 * powers and getRadioPowers with two unlike ships, while checkRadioInterception covers the whole
 * path from a sender to enemy formations or bases that may hear it. Its result is read from the
 * sender's visibility, which goes from 0 to 1.
 */
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr std::uint8_t RADIO_USA = 0;
constexpr std::uint8_t RADIO_JAPAN = 1;

// Formations on the small map with both players; the radios of the unit
// models are set per test.
struct RadioWorld : SLFormationMapWorld
{
    RadioWorld()
    {
        ai = makeFormationTestPlayers(*this);
        // The tests work out the power needed from distance, map scale and sensitivity alone, so
        // they rely on this factor being 1.
        host.setFloat("StrategLevel.Misc.KRadioRange", 1.0);
    }
    ~RadioWorld()
    {
        // The formations belong to the base class and would by default outlive ai, because derived
        // members are destroyed first. Resetting them here makes them go while the players still
        // exist.
        formations.reset();
        ai.reset();
    }
    RadioWorld(const RadioWorld&) = delete;
    RadioWorld& operator=(const RadioWorld&) = delete;

    // Changes the model, not one ship, so all ships of that model in a test share these values.
    // The tests call it before they create the ships.
    void setRadio(const std::string& model, float powerHF, float sensitivityHF, float powerVHF,
                  float sensitivityVHF)
    {
        const ObjectAttributeRef modification = node("Ships." + model + ".Prototype");
        writeChildValue<FloatAttribute>(modification, "RadioPowerHF", powerHF);
        writeChildValue<FloatAttribute>(modification, "RadioSensitivityHF", sensitivityHF);
        writeChildValue<FloatAttribute>(modification, "RadioPowerVHF", powerVHF);
        writeChildValue<FloatAttribute>(modification, "RadioSensitivityVHF", sensitivityVHF);
    }
    SLFormation& ships(float x, float y, std::uint8_t player, std::initializer_list<const char*> models)
    {
        // The order matters: the ships are added first so that setPlayerId at the end hands them
        // to the player together with the formation.
        SLFormation& made = placed(x, y, player);
        for (const char* model : models)
            made.addUnit(unit(std::string("Ships.") + model), false);
        made.updateParams();
        made.setPlayerId(player);
        return made;
    }
    // The squared distance over the map scale, as the radio reckons it.
    float reach(float distance) const { return distance * distance / (map->getScale() * map->getScale()); }

    std::unique_ptr<SLMainAI> ai;
};

struct HearingCase
{
    const char* what;
    float distance;
    float sensitivity;
    float powerHFShare;
    float powerVHFShare;
    bool heard;
};
}

// Sensitivity acts as a threshold: the power needed is the squared scaled distance times the
// sensitivity, so a larger value hears less. Zero does not mean perfect hearing but no receiver at
// all, as the last row shows with power 5 at distance 0. The first row shows that power equal to
// the need is enough, since both are 0.
TEST(SLFormationRadio, aReceiverHearsWhatItsSensitivityBringsInRange)
{
    // Powers are given as shares of what reaches exactly that far.
    const HearingCase cases[] = {
        {"power 0 right here", 0.0f, 2.0f, 0.0f, 0.0f, true},
        {"power 0 a little away", 10.0f, 2.0f, 0.0f, 0.0f, false},
        {"HF power just enough", 100.0f, 2.0f, 1.01f, 0.0f, true},
        {"HF power just short", 100.0f, 2.0f, 0.99f, 0.0f, false},
        {"VHF power just enough", 100.0f, 2.0f, 0.0f, 1.01f, true},
        {"a receiver without sensitivity", 0.0f, 0.0f, 5.0f, 5.0f, false},
    };
    for (const HearingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RadioWorld world;
        // Only the HF sensitivity is filled in; the row with VHF power alone is measured against
        // it as well.
        world.setRadio("Cruiser", 0.0f, c.sensitivity, 0.0f, 0.0f);
        SLFormation& listener = world.ships(100.0f, 100.0f, RADIO_USA, {"Cruiser"});
        // The least power heard at this distance. For distance 100 and sensitivity 2 it is 20000
        // divided by the squared map scale, and the rows try 1.01 and 0.99 times that.
        const float edge = world.reach(c.distance) * c.sensitivity;
        // With distance or sensitivity 0 the edge is 0 and every share of it would be 0 too.
        // Taking the share of 1 instead lets the receiver without sensitivity face a real power of
        // 5.
        const float powerHF = c.powerHFShare * (edge > 0.0f ? edge : 1.0f);
        const float powerVHF = c.powerVHFShare * (edge > 0.0f ? edge : 1.0f);

        EXPECT_EQ(c.heard, listener.canHearRadio(Ogre::Vector2(100.0f + c.distance, 100.0f), powerHF, powerVHF));
    }
}

TEST(SLFormationRadio, aFormationWithoutUnitsHearsNothing)
{
    RadioWorld world;
    SLFormation& empty = world.placed(100.0f, 100.0f, RADIO_USA);
    EXPECT_FALSE(empty.canHearRadio(Ogre::Vector2(100.0f, 100.0f), 100.0f, 100.0f));
}

// Each band picks its own ship, by power divided by sensitivity and not by plain power. For HF the
// cruiser's 10 / 2 = 5 beats the carrier's 12 / 4 = 3, so the answer is 10 although 12 is larger.
// For VHF the carrier's 8 / 2 = 4 beats the cruiser's 3 / 1 = 3.
TEST(SLFormationRadio, theTransmittersAreTheUnitsWithTheBestPowerForTheirSensitivity)
{
    RadioWorld world;
    world.setRadio("Cruiser", 10.0f, 2.0f, 3.0f, 1.0f);
    world.setRadio("Carrier", 12.0f, 4.0f, 8.0f, 2.0f);
    SLFormation& formation = world.ships(100.0f, 100.0f, RADIO_USA, {"Cruiser", "Carrier"});
    SLFormation& silent = world.placed(100.0f, 100.0f, RADIO_USA);
    float powerHF = -1.0f;
    float powerVHF = -1.0f;

    formation.getRadioPowers(powerHF, powerVHF);
    EXPECT_FLOAT_EQ(10.0f, powerHF);
    EXPECT_FLOAT_EQ(8.0f, powerVHF);

    // The variables still hold 10 and 8 here, so this shows that a formation without units writes
    // zeros and does not leave its arguments untouched.
    silent.getRadioPowers(powerHF, powerVHF);
    EXPECT_FLOAT_EQ(0.0f, powerHF);
    EXPECT_FLOAT_EQ(0.0f, powerVHF);
}

namespace
{
struct InterceptionCase
{
    const char* what;
    float listenerY;
    std::uint8_t listenerOwner;
    bool listenerOnBase;
    bool senderOnBase;
    std::int32_t listeners;
    std::int32_t detection;
};
}

// The sender is given away only if it is off its base and an enemy formation, also off its base,
// hears it. Two listeners in range still raise the visibility to 1, not 2.
TEST(SLFormationRadio, theFirstEnemyThatHearsGivesTheSenderAwayOnce)
{
    // In a mission detection is never lowered, so what was raised stays.
    const InterceptionCase cases[] = {
        {"an enemy close by", 110.0f, RADIO_USA, false, false, 1, 1},
        {"two enemies close by", 110.0f, RADIO_USA, false, false, 2, 1},
        {"an enemy far away", 2400.0f, RADIO_USA, false, false, 1, 0},
        {"an enemy on its base", 110.0f, RADIO_USA, true, false, 1, 0},
        {"a friend close by", 110.0f, RADIO_JAPAN, false, false, 1, 0},
        {"a sender on its base", 110.0f, RADIO_USA, false, true, 1, 0},
    };
    for (const InterceptionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RadioWorld world;
        world.host.missionMode = true;
        // A listener 10 units away needs 100 divided by the squared map scale, one 2300 units away
        // 5290000 divided by the same. The HF power of 1000 is meant to lie between the two.
        world.setRadio("Cruiser", 1000.0f, 1.0f, 0.0f, 1.0f);
        SLFormation& sender = world.ships(100.0f, 100.0f, RADIO_JAPAN, {"Cruiser"});
        // Base id 0 puts a formation on a base and -1 means it is on none; no base object is
        // needed for this.
        sender.setBaseId(c.senderOnBase ? 0 : -1);
        for (std::int32_t index = 0; index < c.listeners; ++index)
            world.ships(100.0f, c.listenerY, c.listenerOwner, {"Cruiser"}).setBaseId(c.listenerOnBase ? 0 : -1);

        sender.checkRadioInterception();

        EXPECT_EQ(c.detection, sender.getVisibleForEnemy());
    }
}

// No enemy formation is placed, so a raised visibility can only come from the base. It takes an
// enemy owner, a short distance and a station device whose sensitivity is not 0.
TEST(SLFormationRadio, anEnemyBaseWithARadioStationGivesTheSenderAway)
{
    struct Case { const char* what; std::uint8_t baseOwner; float baseY; const char* device; std::int32_t detection; };
    // In a mission detection is never lowered, so what was raised stays.
    const Case cases[] = {
        {"an enemy base close by", RADIO_USA, 110.0f, "Receiver", 1},
        {"an enemy base far away", RADIO_USA, 2400.0f, "Receiver", 0},
        {"a base of the sender", RADIO_JAPAN, 110.0f, "Receiver", 0},
        {"an enemy base whose receiver is deaf", RADIO_USA, 110.0f, "Deaf", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RadioWorld world;
        world.host.missionMode = true;
        world.setRadio("Cruiser", 1000.0f, 1.0f, 0.0f, 1.0f);
        // Two devices that differ only in sensitivity; the station below refers to one of them by
        // name.
        for (const auto& [name, sensitivity] : {std::pair<const char*, float>{"Receiver", 1.0f}, {"Deaf", 0.0f}})
        {
            const ObjectAttributeRef probe =
                getChildObject(getChildObject(world.host.params, "Probes", true), name, true);
            writeChildValue<FloatAttribute>(probe, "Frequency", 20.0f);
            writeChildValue<FloatAttribute>(probe, "Sensitivity", sensitivity);
        }
        float longitude = 0.0f;
        float latitude = 0.0f;
        // A base's place is configured in longitude and latitude, so the wanted map point has to
        // be converted back first.
        world.map->mapToGeo(Ogre::Vector2(100.0f, c.baseY), longitude, latitude);
        const ObjectAttributeRef config =
            getChildObject(getChildObject(world.host.params, "Bases", true), "Listener", true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
        // The manager is built on the Bases node after the Listener entry has its position, and
        // createBase then finds that entry by name.
        SLBaseManager bases(world.node("Bases"));
        SLBase& base = *bases.getBase(bases.createBase("Listener"));
        base.setOwner(c.baseOwner);
        const ObjectAttributeRef station =
            getChildObject(getChildObject(getChildObject(base.getBuildings(), "RadioStation", true), "Buildings", true),
                           "0", true);
        writeChildValue<StringAttribute>(station, "Device", c.device);
        SLFormation& sender = world.ships(100.0f, 100.0f, RADIO_JAPAN, {"Cruiser"});

        sender.checkRadioInterception();

        EXPECT_EQ(c.detection, sender.getVisibleForEnemy());
        // bases is declared after world and is destroyed before it. Dropping the formations here
        // makes them go before the base manager; the later reset in the destructor then finds
        // nothing left to do.
        world.formations.reset();
    }
}
