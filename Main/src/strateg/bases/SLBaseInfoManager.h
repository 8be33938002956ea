#pragma once

#include "SLBaseFlagElement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class SLBase;
class SLBaseFlag;

// The bases' information on the strategic map: one flag per base, shown and
// hidden by groups of bases as the map's options ask, kept over the bases'
// points as the camera moves and refilled when what lies on a base changes.
// For the bases of other players it knows how far the user's side may be
// wrong about their numbers: less for bases near the user's own and for a
// while after a battle there.  The base manager makes one and deletes it;
// while it lives `theSLBaseInfoManager` reaches it.  Main thread only.
class SLBaseInfoManager
{
public:
    enum What : std::int32_t
    {
        FLAGS = 0,
        ICONS = 1
    };
    // Groups of bases: every base, the user's bases, the others.
    enum Group : std::int32_t
    {
        ALL_BASES = 1,
        USER_BASES = 2,
        OTHER_BASES = 4
    };
    static constexpr const char* CONFIG_NODE = "StrategLevel.Strategist";
    static constexpr const char* FLAG_PREFIX = "BaseFlag_";
    // Makes the element a flag draws on; null gives a flag without one.
    using ElementFactory = std::function<std::unique_ptr<SLBaseFlagElement>(const std::string& name)>;

    // The estimation constants come from the configuration once, here.
    SLBaseInfoManager();
    ~SLBaseInfoManager();
    SLBaseInfoManager(const SLBaseInfoManager&) = delete;
    SLBaseInfoManager& operator=(const SLBaseInfoManager&) = delete;

    // The flags made from now on draw on this factory's elements (the
    // screen's overlay unless changed).
    void setElementFactory(ElementFactory factory) { mFactory = std::move(factory); }

    // A second flag of the same base replaces the first.
    SLBaseFlag& addFlag(const SLBase& base);
    SLBaseFlag* getFlag(std::int32_t baseId) const;
    // A base that goes takes its flag along.
    void removeFlag(std::int32_t baseId);
    // The numbers of what lies on the base changed.
    void refreshFlag(std::int32_t baseId);
    // The shown flags follow their bases on the screen; nothing while no
    // group is shown.
    void updatePositions();
    void show(std::int32_t what, std::int32_t group);
    void hide(std::int32_t what, std::int32_t group);
    // A base just founded shows its flag at once when the map's option
    // "BaseFlagsOpt" is on (a flag of no group shown yet).
    void showNewBase(std::int32_t baseId);
    // Every flag goes.
    void clear();

    std::int32_t getFlagGroups() const { return mFlagGroups; }
    std::int32_t getIconGroups() const { return mIconGroups; }
    // How far the user's side may be off the base's numbers, as a share of
    // them: 0 for the user's own bases.
    float getEstimationError(const SLBase& base) const;
    float getLowShare(float error) const { return 1.0f + error * mErrorLow; }
    float getHighShare(float error) const { return 1.0f + error * mErrorHigh; }

private:
    void readConstants();
    bool isInGroup(const SLBase& base, std::int32_t group) const;
    float distanceTerm(const SLBase& base) const;
    float battleTerm(const SLBase& base) const;

    std::map<std::int32_t, std::unique_ptr<SLBaseFlag>> mFlags;
    std::int32_t mFlagGroups = 0;
    std::int32_t mIconGroups = 0;
    float mErrorSpread = 0.0f;
    float mErrorLow = 0.0f;
    float mErrorHigh = 0.0f;
    std::int32_t mErrorDConst = 0;
    std::int32_t mErrorTConst = 0;
    ElementFactory mFactory;
};

extern SLBaseInfoManager* theSLBaseInfoManager;
