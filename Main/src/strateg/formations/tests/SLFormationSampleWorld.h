/*
 * Builds a whole game world for formation tests out of data files on disk. The parameter text goes
 * to the base fixture first, then come the configuration, an SLMainAI with two players and the
 * modifications each player's economist builds. Tests reach the players through ai and formations
 * through made(), and the destructor takes the parts down in a set order.
 */
#pragma once

// The shipped game parameters, configuration and modifications, with both
// players, their economists and a calendar of 1943: the computer player's
// units are made by type as in a campaign.

#include "QMCC.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLFormationTestSupport.h"
#include "SLMainAI.h"
#include "SLPlayer.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline std::string readShippedGameParams()
{
    // Binary mode keeps the bytes as stored. A file that does not open gives an empty string here,
    // with no error raised.
    std::ifstream in(std::string(QM_DATA_DIR) + "/arch0000/params/GameParams.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SLFormationSampleWorld : SLFormationTestWorld
{
    static constexpr std::uint8_t USA = 1;
    static constexpr std::uint8_t JAPAN = 2;

    SLFormationSampleWorld() : SLFormationTestWorld(readShippedGameParams())
    {
        host.config = ObjectAttributeRef(QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml"));
        ai = std::make_unique<SLMainAI>();
        ai->createPlayer("usa");
        ai->createPlayer("japan");
        ai->setMyPlayer("usa");
        const ObjectAttributeRef editor(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        for (std::uint8_t player : {std::uint8_t(0), std::uint8_t(1)})
            ai->getPlayer(player)->getEconomist().buildModifications(editor);
    }
    ~SLFormationSampleWorld()
    {
        // Members of this struct die before those of its base, so without this line ai would be
        // gone while the formations still lived.
        formations.reset();
        ai.reset();
    }
    SLFormationSampleWorld(const SLFormationSampleWorld&) = delete;
    SLFormationSampleWorld& operator=(const SLFormationSampleWorld&) = delete;

    // The id must belong to a living formation, as the pointer is dereferenced unchecked.
    SLFormation& made(std::int32_t id) const { return *formations->getFormation(id); }

    SLDateTime calendar{1, 6, 1943, 0, 0, 0};
    std::unique_ptr<SLMainAI> ai;
};
