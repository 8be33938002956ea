#pragma once

#include "SLMapState.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>

class SLFormation;
class SLRoute;

// "FishSelected": one or more formations are selected.  A right click sends
// them to a point, a base, a battle, or against or beside another
// formation; with Shift it builds a route of legs for the one selected
// formation.  While a single formation that can take orders is selected,
// each frame previews the way it would go to the cursor, cut to its reach,
// with the distance in kilometres.
class SLFishSelectedState : public SLMapState
{
public:
    static constexpr const char* NAME = "FishSelected";
    // How the state was entered: after a selection frame, to open the
    // formation's popup, or by a plain click.
    static constexpr std::int32_t FRAME = 1;
    static constexpr std::int32_t POPUP = 2;
    static constexpr std::int32_t PLAIN = 3;
    static constexpr const char* MISC_INFO = "SL/Main/MiscInfo";

    // The formation of the marker (-1: none) joins the selection when it is
    // the local player's (or in debug mode); `deselectOthers` empties the
    // selection first.
    SLFishSelectedState(std::int32_t fishId, std::int32_t mode, bool deselectOthers);
    ~SLFishSelectedState() override;

    SLMapState* onEnter() override;
    SLMapState* update() override;
    std::string getName() const override { return NAME; }
    SLMapState* onRightRelease(float cx, float cy) override;
    SLMapState* onLeftPress(float cx, float cy) override;

    std::int32_t getMode() const { return mMode; }
    // The single selected formation the state took up; null for none or
    // when it is gone.
    SLFormation* getFormation() const;
    // Null until a single formation is taken up.
    const SLRoute* getPreview() const { return mPreview.get(); }

private:
    // The orders of a right click (SLFishSelectedOrders.cpp).
    bool isOutOfReach(SLFormation& formation, const Ogre::Vector2& point, bool routeMode);
    SLMapState* orderAgainstMarker(std::int32_t fishId, bool routeMode);
    void orderToPoint(const Ogre::Vector2& point, bool routeMode);
    void orderToBase(std::int32_t baseId, bool routeMode);
    // The frame's preview (SLFishSelectedPreview.cpp).
    bool isPreviewWanted(const SLFormation& formation) const;
    void showDistance(const SLFormation& formation, const Ogre::Vector2& cursor) const;
    void buildPreview(SLFormation& formation, const Ogre::Vector2& start, const Ogre::Vector2& cursor, float reach,
                      bool routeMode, bool motionAllowed);
    void colourPreview(SLFormation& formation, float reach);

    std::int32_t mMode;
    std::int32_t mFormationId = -1;
    std::unique_ptr<SLRoute> mPreview;
    bool mRouteBuilding = true;
    bool mShowRouteWithoutAlt = true;
};
