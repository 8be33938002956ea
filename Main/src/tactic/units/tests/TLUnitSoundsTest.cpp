/*
 * Checks which sounds a TLUnit asks its host for when it leaves an aircraft, and how loud a rifle
 * is by its calibre. The fixture installs its own host over the one of WeaponsFixture. A test
 * writes sound names and attenuations into that host's tree, calls the unit, and compares what the
 * host recorded: placed holds the 3D sounds, the inherited sounds list those without a position.
 */
#include "TLUnit.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The level's sounds as a unit plays them: at a place or without one.
class SoundsTestHost : public WeaponsTestHost
{
public:
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override
    {
        // Only name and volume are kept, so a case compares as a plain list of pairs; where a
        // sound was placed is not checked here.
        placed.push_back({name, volume});
        (void)position;
        (void)looping;
        return 7;
    }
    int getMyPlayerNum() const override { return myPlayer; }

    std::vector<std::pair<std::string, float>> placed;
    int myPlayer = 1;
};

class TLUnitSoundsTest : public WeaponsFixture
{
protected:
    TLUnitSoundsTest()
    {
        // The host needs its parent node before it is installed, since units reach it through
        // TLUnitHost from then on.
        sounds.parent = unitRoot;
        TLUnitHost::install(&sounds);
    }
    // The member sounds dies before the base fixture does, so the base's host goes back in first;
    // otherwise the installed pointer would dangle while the base tears down.
    ~TLUnitSoundsTest() override { TLUnitHost::install(&weapons); }

    // Walks a dotted path from the config root and creates each level that is missing, so later
    // calls can share the upper levels.
    ObjectAttributeRef configNode(const std::string& dotted)
    {
        ObjectAttributeRef node = sounds.config;
        std::size_t begin = 0;
        while (begin <= dotted.size())
        {
            // The last part has no dot after it, so find gives npos and min cuts it to the length.
            // For "A.B" the parts end at 1 and 3, then begin becomes 4 and the loop stops.
            const std::size_t end = std::min(dotted.find('.', begin), dotted.size());
            node = getChildObject(node, dotted.substr(begin, end - begin), true);
            begin = end + 1;
        }
        return node;
    }
    void nameDropSounds()
    {
        const ObjectAttributeRef names = configNode("Loader.Media.SoundFX.DropObject");
        for (const char* kind : {"Missile", "Torpedo", "Bomb"})
            writeChildValue<StringAttribute>(names, kind, std::string("drop_") + kind);
        for (const char* nation : {"USA", "Japan"})
            writeChildValue<StringAttribute>(configNode(std::string("Loader.Media.SoundFX.") + nation + ".Plane.Pilots"),
                                             "Bomb_swoop", std::string(nation) + "_swoop");
        // Only the torpedo gets an attenuation; missile and bomb have none and so show the default
        // volume of 1.
        writeChildValue<FloatAttribute>(configNode("Loader.Media.TacticLevelAttenuations.DropObject"), "Torpedo", 0.4);
    }
    // A registered aircraft, flown by a player when asked.
    TLUnit& makeAircraft(const std::string& name, bool playerFlown)
    {
        // A test may build several aircraft, and they share this one template.
        if (TLUnitManager::getTemplateInfo("ds_plane") == nullptr)
            defineTemplate("ds_plane", "");
        const std::uint32_t flown = playerFlown ? std::uint32_t(TLUnit::UF_PLAYER_FLOWN) : 0u;
        TLUnit& plane = makeOwner(name, "ds_plane", TLUnit::UF_IS_PLANE | flown);
        manager->add(owners.back());
        return plane;
    }

    SoundsTestHost sounds;
};
}

TEST_F(TLUnitSoundsTest, aReleaseSoundsByWhatLeavesAndWhoDropsIt)
{
    nameDropSounds();
    defineProjectile("ds_bomb");
    // The projectile's IsTorpedo, not its template name, is what differs from the bomb.
    defineProjectile("ds_torpedo").IsTorpedo = true;
    TLUnit& human = makeAircraft("human", true);
    TLUnit& computer = makeAircraft("computer", false);
    struct Case
    {
        const char* label;
        const char* templateName;
        std::uint32_t flags;
        TLUnit* thrower;
        std::int32_t country;
        std::vector<std::pair<std::string, float>> placed;
        std::vector<std::pair<std::string, float>> plain;
    };
    // The missile flag wins over a torpedo template. A torpedo sounds even without a thrower,
    // while a bomb needs a player-flown one. Country 1 picks the USA call and country 2 the
    // Japanese one, both at 0.5.
    const Case cases[] = {
        {"a missile, whatever its template", "ds_torpedo", TLUnit::UF_MISSILE, &human, 1, {{"drop_Missile", 1.0f}}, {}},
        {"a torpedo", "ds_torpedo", 0, nullptr, 1, {{"drop_Torpedo", 0.4f}}, {}},
        {"a bomb of the player's aircraft", "ds_bomb", 0, &human, 1, {{"drop_Bomb", 1.0f}}, {{"USA_swoop", 0.5f}}},
        {"a Japanese pilot's call", "ds_bomb", 0, &human, 2, {{"drop_Bomb", 1.0f}}, {{"Japan_swoop", 0.5f}}},
        {"a bomb of an AI aircraft", "ds_bomb", 0, &computer, 1, {}, {}},
        {"a bomb without thrower", "ds_bomb", 0, nullptr, 1, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Both lists grow with each call, so they start empty for each case.
        sounds.placed.clear();
        sounds.sounds.clear();
        TLUnit& dropped = makeOwner("dropped", c.templateName, c.flags, Ogre::Vector3(5, 6, 7));
        dropped.Country = c.country;
        dropped.setUnitWhoThrowBomb(c.thrower);
        EXPECT_EQ(Ogre::Vector3(5, 6, 7), dropped.addDropUnitSpecialEffect(&dropped));
        EXPECT_EQ(c.placed, sounds.placed);
        EXPECT_EQ(c.plain, sounds.sounds);
    }
    TLUnit& any = makeOwner("any", "ds_bomb", 0);
    // A null unit yields the zero vector and no sound. The last case above left placed empty, so
    // it needs no clearing here.
    EXPECT_EQ(Ogre::Vector3::ZERO, any.addDropUnitSpecialEffect(nullptr));
    EXPECT_TRUE(sounds.placed.empty());
}

TEST_F(TLUnitSoundsTest, anotherMachinesPlayerDropsSilentlyHere)
{
    nameDropSounds();
    defineProjectile("dm_bomb");
    TLUnit& human = makeAircraft("human", true);
    // The aircraft is still player-flown, but the local player is no longer number 1.
    sounds.myPlayer = 3;
    TLUnit& dropped = makeOwner("dropped", "dm_bomb", 0);
    dropped.setUnitWhoThrowBomb(&human);
    dropped.addDropUnitSpecialEffect(&dropped);
    EXPECT_TRUE(sounds.placed.empty());
    // The thrower is remembered by name, so the silence does not come from a missing thrower.
    EXPECT_EQ(human.Name, dropped.UnitWhoThrowBomb);
}

TEST_F(TLUnitSoundsTest, aGunFiresAsLoudAsItsCalibreAllows)
{
    const ObjectAttributeRef rifles = getChildObject(sounds.gameParams, "Rifles", true);
    struct Case
    {
        const char* label;
        double calibre;  // < -1: no key
        bool node;
        double medium;   // < 0: no key
        float volume;
    };
    // The steps lie at 80 and between 120 and 200, then again below 500. The Medium key changes
    // only the medium step: 80 gives 0.5 with it, 120 gives 0.9 without it, and 200 stays at 0.9
    // either way.
    const Case cases[] = {
        {"small", 79.9, true, 0.5, 0.7f},
        {"medium from 80", 80.0, true, 0.5, 0.5f},
        {"medium without its key", 120.0, true, -1.0, 0.9f},
        {"big", 200.0, true, 0.5, 0.9f},
        {"torpedo sized", 500.0, true, 0.5, 0.7f},
        {"calibre 0", 0.0, true, 0.5, 1.0f},
        {"no calibre", -2.0, true, 0.5, 1.0f},
        {"without the node", 120.0, false, 0.5, 1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh config per case keeps the Guns node of an earlier case from reaching the one
        // without it.
        sounds.config = makeObjectAttribute("Config");
        if (c.node)
        {
            const ObjectAttributeRef guns = configNode("Loader.Media.TacticLevelAttenuations.Guns");
            if (c.medium >= 0.0)
                writeChildValue<FloatAttribute>(guns, "Medium", c.medium);
        }
        // The rifles node is shared by all cases, so each takes a new name and never meets an
        // earlier calibre.
        const std::string rifle = "gv_rifle" + std::to_string(index++);
        const ObjectAttributeRef entry = getChildObject(rifles, rifle, true);
        if (c.calibre > -1.0)
            writeChildValue<FloatAttribute>(entry, "Caliber", c.calibre);
        EXPECT_FLOAT_EQ(c.volume, TLUnit::getGunSoundVolume(rifle));
    }
    EXPECT_FLOAT_EQ(1.0f, TLUnit::getGunSoundVolume("gv_unknown"));
}
