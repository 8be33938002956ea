#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class SLFishIcons;
class SLFishInfo;
class SLFishPanel;

// Owns the screen panels of the formation markers, an info panel and an
// icons panel per marker id, and the two switches that show each kind for
// all markers at once (the map's options "FishFlagsOpt" and "FishIconsOpt").
// The marker manager owns it; the markers make their panels and have them
// shown, hidden and destroyed; the module moves them after every camera
// move.  While it lives `theSLFishInfoManager` reaches it.  Main thread only.
class SLFishInfoManager
{
public:
    enum PanelKind : std::int32_t
    {
        PK_INFO = 0,
        PK_ICONS = 1
    };
    // Whether switching acts on the other players' panels instead of the
    // local player's: in debug mode while the left Control key is held.
    using OtherSideQuery = std::function<bool()>;

    SLFishInfoManager();
    ~SLFishInfoManager();
    SLFishInfoManager(const SLFishInfoManager&) = delete;
    SLFishInfoManager& operator=(const SLFishInfoManager&) = delete;

    // Made when missing, hidden while its switch is off.
    SLFishInfo* getInfo(std::int32_t markerId);
    SLFishIcons* getIcons(std::int32_t markerId);
    void removePanels(std::int32_t markerId);
    // Both switches off, every panel destroyed.
    void clear();

    void setShown(bool on, std::int32_t kind);
    bool isInfoShown() const { return mInfoShown; }
    bool isIconsShown() const { return mIconsShown; }

    // The shown panels follow their markers; with `refresh` their contents
    // are computed again, and a panel whose formation has gained its first
    // units appears.
    void updateInfos(bool refresh);
    void updateIcons(bool refresh);
    void updateAll(bool refresh);

    void setOtherSideQuery(OtherSideQuery query) { mOtherSide = std::move(query); }

private:
    template <class Panel>
    void applyShown(std::map<std::int32_t, std::unique_ptr<Panel>>& panels, bool on);
    template <class Panel>
    static void updatePanels(std::map<std::int32_t, std::unique_ptr<Panel>>& panels, bool refresh);
    bool isOnSide(const SLFishPanel& panel, bool otherSide) const;

    std::map<std::int32_t, std::unique_ptr<SLFishInfo>> mInfos;
    std::map<std::int32_t, std::unique_ptr<SLFishIcons>> mIcons;
    bool mInfoShown = false;
    bool mIconsShown = false;
    OtherSideQuery mOtherSide;
};

extern SLFishInfoManager* theSLFishInfoManager;
