#pragma once

// The strategist's map made ready for captures: cruisers with room for 500
// passengers, base sites in zones, owned bases with defenders, formations
// of two levels, engineers aboard and ashore, and a message log.

#include "SLAITaskTestWorld.h"

#include "SLBase.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLZoneCaptureTask.h"

#include <memory>
#include <string>

constexpr int CAPTURE_SOLDIERS = 2;
constexpr int CAPTURE_ENGINEERS = 3;
constexpr std::int32_t CRUISER_PASSENGERS = 500;

struct CaptureWorld : StrategistTaskWorld
{
    explicit CaptureWorld(int bands = 4)
        : StrategistTaskWorld(bands), log(new RecordingMessageList()),
          messages(std::unique_ptr<RecordingMessageList>(log), std::make_unique<RecordingMessageList>())
    {
        writeChildValue<IntegerAttribute>(node("Ships.Cruiser"), "Passengers", CRUISER_PASSENGERS);
        host.specTexts["IDS_MSG_OnZoneAlreadyCapturedByEnemy"] = u"%par1% is the enemy's; %par2% turns back";
        host.specTexts["IDS_MSG_OnCannotBuildBaseByMoney"] = u"No money for %name%";
    }
    SLZone& zone(std::int32_t id) const { return *zones->getZone(id); }
    // The zone's base site at the point, the zone owned by `owner` (255:
    // free) without a base.
    void site(std::int32_t zoneId, float x, float y, std::uint8_t owner = 255)
    {
        siteAt(zoneId, x, y);
        zone(zoneId).setPlayer(owner);
    }
    // The zone's base at the point, of `owner`, with `defenders` men.
    SLBase& ownedBase(std::int32_t zoneId, float x, float y, std::uint8_t owner, std::int32_t defenders = 0)
    {
        siteAt(zoneId, x, y);
        zone(zoneId).createBaseFromConfig();
        zone(zoneId).setPlayer(owner);
        SLBase& made = *bases->getBase(zone(zoneId).getBaseId());
        made.setOwner(owner);
        if (defenders > 0)
            made.getMen().addMen(CAPTURE_SOLDIERS, 0, defenders, 0.5f);
        return made;
    }
    // A root of two levels: an empty formation over a ready cruiser's.
    SLFormation& group(float x, float y, std::uint8_t player)
    {
        SLFormation& child = force(x, y, player, 1);
        SLFormation& root = at(x, y, player);
        root.attachChild(&child);
        root.updateParams();
        return root;
    }
    void addMen(const SLFormation& formation, int kind, std::int32_t count)
    {
        get(formation.getAllUnits().front())->getMen().addMen(kind, 0, count, 0.5f);
    }
    std::int32_t menAboard(const SLFormation& formation, int kind, int level = -1) const
    {
        SLMen pool;
        formation.collectMen(pool);
        return level < 0 ? pool.getKindCount(kind) : pool.getMen(kind, level);
    }
    // The formation lies on the base.
    void onBase(SLFormation& formation, const SLBase& base) { formation.setBaseId(base.getId()); }
    bool logged(const std::u16string& text) const
    {
        for (const RecordingMessageList::Line& line : log->lines)
            if (line.text == text)
                return true;
        return false;
    }

    RecordingMessageList* log;
    SLMessageManager messages;
};
