/*
 * Checks that updating an enemy formation shows its marker while the host reports that all is
 * seen, and that lying on a base overrides this.
 */
#include "SLFormation.h"

#include "SLFormationManager.h"
#include "SLMarkerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct AllSeeingCase
{
    const char* what;
    bool allSeeing;
    bool onBase;
    bool shown;
};
}

TEST(SLFormationAllSeeing, everyFormationAtSeaShowsItsMarkerWhileAllIsSeen)
{
    const AllSeeingCase cases[] = {
        {"at sea, all seen", true, false, true},
        {"at sea, seen as usual", false, false, false},
        {"on a base, all seen", true, true, false},
    };
    for (const AllSeeingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkerBoard board;
        board.host.allSeeing = c.allSeeing;
        board.host.params = makeObjectAttribute("GameParams");
        const ObjectAttributeRef type =
            getChildObject(getChildObject(board.host.params, "Formations", true), "Division_usa", true);
        writeChildValue<StringAttribute>(type, "FishType", "Surface");
        SLFormationManager manager;
        SLFormation& enemy = *manager.createEmptyFormation(type);
        enemy.setPlayerId(1);
        enemy.setPosition(200.0f, 200.0f);
        // Showing and hiding once leaves a marker that exists but is not visible. After that only
        // the update can make it visible, which is what the last check reads.
        enemy.show();
        enemy.hide();
        ASSERT_NE(nullptr, enemy.getFish());
        enemy.setBaseId(c.onBase ? 0 : -1);

        enemy.update();

        EXPECT_EQ(c.shown, enemy.getFish()->isVisible());
    }
}
