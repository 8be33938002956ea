/*
 * Checks the map state that is entered when a zone is selected. Constructing it marks the zone as
 * the map's selection; onEnter() then highlights the drawing and, depending on mode, zone and
 * owner, asks for the base popup. A null result means the state stays, otherwise the next state is
 * returned. The test host records the popup requests and can make them fail.
 */
#include "SLZoneSelectedState.h"

#include "SLStartingState.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The local player usa owns Zone1 (its main zone) and Zone2, both home
// country with bases; Zone3 has neither owner nor base.
struct SelectedZoneWorld : ZoneTestWorld
{
    SelectedZoneWorld()
    {
        // Zone2 is made home country of the USA in the parameters before makeAll() runs, so the
        // world is built with the change.
        getChildAttribute<StringAttribute>(
            getChildObject(getChildObject(host.params, "Zones_arcade", false), "Zone2", false), "Metropoly", false)
            ->setValue("USA");
        host.setMapMeasures();
        map = std::make_unique<SLStrategMap>(nullptr, nullptr);
        makeAll();
        // The local player is named before init() runs.
        ai->setMyPlayer("USA");
        ai->init();
    }
    // A member of the derived struct, so the map is destroyed before the ZoneTestWorld it was
    // built on.
    std::unique_ptr<SLStrategMap> map;
};
}

// The foreign-zone row uses the same zone and mode as the home-country row and differs only in the
// owner. With a failing script the popup is still requested and the base still selected, but the
// state does not stay.
TEST(SLZoneSelectedState, theBasePopupOpensOnTheLocalPlayersZonesElseTheMapFallsBack)
{
    struct Case
    {
        const char* what;
        std::int32_t zone;
        std::int32_t mode;
        bool japanTakesZone2;
        bool popupOpens;
        const char* popup;   // null: none asked for
        bool stays;
    };
    const Case cases[] = {
        {"main zone", 0, 2, false, true, "sl_make_base_popup 011", true},
        {"other home-country zone", 1, 2, false, true, "sl_make_base_popup 111", true},
        {"zone without base", 2, 2, false, true, nullptr, false},
        {"foreign zone", 1, 2, true, true, nullptr, false},
        {"failing popup script", 0, 2, false, false, "sl_make_base_popup 011", false},
        {"highlight only", 0, 3, false, true, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh world for each row keeps the popup record and the selection from carrying over.
        SelectedZoneWorld world;
        if (c.japanTakesZone2)
            world.zones->getZone(1)->setPlayer(1);
        world.host.popupOpens = c.popupOpens;
        const auto drawing = std::make_shared<SLZoneDrawing>(c.zone);
        SLZoneSelectedState state(drawing, c.mode);
        EXPECT_EQ(c.zone, world.map->getSelectedZoneId());
        // The caller owns the returned state, so it is wrapped at once.
        std::unique_ptr<SLMapState> next(state.onEnter());
        EXPECT_TRUE(drawing->isSelected());
        EXPECT_EQ(c.stays, next == nullptr);
        if (next)
        {
            EXPECT_EQ(SLStartingState::NAME, next->getName());
        }
        EXPECT_EQ(c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{}, world.host.popups);
        if (c.popup)
        {
            EXPECT_EQ(world.zones->getZone(c.zone)->getBaseId(), world.map->getSelectedBaseId());
        }
    }
}

TEST(SLZoneSelectedState, leavingTheStateUnselectsTheZoneAndTheMapsSelection)
{
    SelectedZoneWorld world;
    // Zone 2 has no owner and no base, yet highlighting it works.
    const auto drawing = std::make_shared<SLZoneDrawing>(2);
    {
        SLZoneSelectedState state(drawing, SLZoneSelectedState::HIGHLIGHT);
        EXPECT_EQ(nullptr, state.onEnter());
        EXPECT_EQ("ZoneSelected", state.getName());
        std::unique_ptr<SLMapState> next(state.onLeftRelease(0, 0));
        ASSERT_TRUE(next);
        EXPECT_EQ(SLStartingState::NAME, next->getName());
    }
    // Checked after the block, when the state has been destroyed. The drawing outlives it through
    // the shared pointer, and -1 stands for no selected zone.
    EXPECT_FALSE(drawing->isSelected());
    EXPECT_EQ(-1, world.map->getSelectedZoneId());
}
