#pragma once

#include "OgreExt/Math.h"
#include "TLGravityUnitController.h"
#include "TLUnitControllerManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The level as a dying unit sees it: what it says, which explosions it
// asks for and what it sends to the other machines, all recorded.
class DeathTestHost : public ManagerTestHost
{
public:
    bool isNetworkLogging() const override { return networkLogging; }
    void sendStateSynchroString(const std::string& text, const std::string& scope) override
    {
        synchro.push_back(text + scope);
    }
    StringW getPlayerName(int player, bool) const override { return utf8ToUtf16("P" + std::to_string(player)); }
    std::int32_t addBiologicalHit() override { return ++biologicalHits; }
    struct Message
    {
        StringW text;
        int lineId;
        Ogre::ColourValue colour;
    };
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        messages.push_back({text, lineId, colour});
    }
    void releasePlayerUnit(TLUnit* unit) override { released.push_back(unit); }
    void logUnitNetInfo(const TLUnit*, const std::string& text) override { netInfo.push_back(text); }
    // The statistics' losses as "unit name: cause".
    void recordUnitLoss(TLUnit& unit, std::int32_t cause) override
    {
        losses.push_back(unit.getName() + ": " + std::to_string(cause));
    }

    bool networkLogging = false;
    std::vector<std::string> synchro;
    std::int32_t biologicalHits = 0;
    std::vector<Message> messages;
    std::vector<TLUnit*> released;
    std::vector<std::string> netInfo;
    std::vector<std::string> losses;
};

// A unit manager and the "Gravity" controller, with the recording host
// installed in place of the manager tests' one.
class DeathFixture : public UnitManagerFixture
{
protected:
    DeathFixture()
    {
        TLUnitHost::install(&deathHost);
        // A unit's death is logged as news, which these tests read.
        world.log.setLowestLevel(1);
        make();
        controllers = std::make_unique<TLUnitControllerManager>();
        controllers->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        gravity = controllers->getController("Gravity").get();
    }
    ~DeathFixture() override
    {
        kept.clear();
        manager.reset();
        controllers.reset();
        TLUnitHost::install(&host);
    }

    // A registered unit of the player, at full health 100.
    TLUnit& living(const std::string& name, std::int32_t player, std::uint32_t flags = TLUnit::UF_UPDATEABLE)
    {
        const TLUnitRef made = unit(name, flags);
        made->setMaxHealth(100.0f);
        made->setPlayerId(player, false);
        manager->add(made);
        kept.push_back(made);
        return *made;
    }
    // Basic parameters kept by the fixture.
    TLUnitTemplateInfo& params(TLUnit& unit)
    {
        infos.emplace_back();
        unit.setTemplateParams(&infos.back());
        return infos.back();
    }
    // Positions the synchronised table so that its next draw is at least
    // `above` (or below `below`); the draws skipped are counted.
    static void seekDraw(bool high, float bound)
    {
        OgreExt::Math::buildRandTable(1);
        int skipped = 0;
        while ((high ? OgreExt::Math::UnitRandom() < bound : OgreExt::Math::UnitRandom() >= bound))
            ++skipped;
        OgreExt::Math::buildRandTable(1);
        for (int i = 0; i < skipped; ++i)
            OgreExt::Math::UnitRandom();
    }

    DeathTestHost deathHost;
    std::unique_ptr<TLUnitControllerManager> controllers;
    TLUnitController* gravity = nullptr;
    std::deque<TLUnitTemplateInfo> infos;
    std::vector<TLUnitRef> kept;
};
