#pragma once

#include <string>
#include <utility>

class TLUnit;

// A flight model: turns an aircraft's controls into motion.  One object per
// model for the whole battle, shared by every aircraft that flies it; the
// aircraft's own values live in the unit.  Units keep plain pointers to the
// model; whoever registers the models owns them.  Main thread only.
class TLDynamicModel
{
public:
    explicit TLDynamicModel(std::string name) : mName(std::move(name)) {}
    virtual ~TLDynamicModel() = default;
    TLDynamicModel(const TLDynamicModel&) = delete;
    TLDynamicModel& operator=(const TLDynamicModel&) = delete;

    virtual const std::string& getName() const { return mName; }
    // One logic step of `dt` seconds for the aircraft.
    virtual void updateUnit(TLUnit* unit, float dt) = 0;

private:
    const std::string mName;
};
