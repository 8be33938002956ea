#pragma once

#include "SLBaseFlagElement.h"

#include <memory>
#include <string>

class SLBase;
class SLBaseInfoManager;

// The flag above a base on the strategic map: the base's name and its
// numbers of ships and aircraft, exact for the user's bases and as a range
// for the others (as wide as the information manager's estimation error).
// Its lower edge stands on the base's point on the screen.  The information
// manager owns the flags; a flag without an element (no screen) keeps its
// state and draws nothing.  Main thread only.
class SLBaseFlag
{
public:
    static constexpr const char* NAME_PATH = "/BaseName";
    static constexpr const char* SHIPS_PATH = "/BaseShipsCount";
    static constexpr const char* AIRPLANES_PATH = "/BaseAirplanesCount";
    // Room beside a count for its icon, and around the widest text.
    static constexpr float COUNT_ICON_ROOM = 17.0f;
    static constexpr float BORDER_ROOM = 6.0f;

    SLBaseFlag(const SLBase& base, const SLBaseInfoManager& manager, std::unique_ptr<SLBaseFlagElement> element);
    SLBaseFlag(const SLBaseFlag&) = delete;
    SLBaseFlag& operator=(const SLBaseFlag&) = delete;

    // Shown, placed and refilled.
    void show();
    void hide();
    bool isShown() const { return mShown; }
    void place();
    void refill();
    const SLBase& getBase() const { return mBase; }
    SLBaseFlagElement* getElement() const { return mElement.get(); }

    // A count as the flag writes it: exact while `error` is 0 (within 0.001),
    // else "low-high" with the range's shares of the number.
    static std::string formatCount(std::int32_t count, float error, float lowShare, float highShare);

private:
    float fillCount(const char* path, std::int32_t count, float error);

    const SLBase& mBase;
    const SLBaseInfoManager& mManager;
    std::unique_ptr<SLBaseFlagElement> mElement;
    bool mShown = false;
};
