#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include "OgreExt/ActionListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SLBase;
class SLMen;
class SLZone;

// A battle fought for a base: the base's building records and dry store of
// ammunition, which the units read and change, the people that bombardment
// and destroyed buildings kill, and the landing party's pool.  A campaign
// battle stands for a real base of the strategic level (its men, its zone's
// population, its records written back at the end); a planner battle has a
// base of a given size and defenders of its own.  The tactical level makes
// at most one per battle and offers it to the rest.  Every draw is of the
// synchronised stream.  The landing window's buttons act on this machine
// alone, so they are refused while a network client exists.  Main thread
// only.
class TLBattleOnBase : public OgreExt::ActionListener
{
public:
    static constexpr const char* OVERLAY = "TL/BattleBase";
    static constexpr const char* SEND_BUTTON = "TL/BattleBase/SendDesant";
    static constexpr const char* RETURN_BUTTON = "TL/BattleBase/ReturnDesant";
    static constexpr const char* ENEMY_LIST = "TL/BattleBase/EnemyPeople";
    static constexpr const char* MY_LIST = "TL/BattleBase/MyPeople";
    static constexpr const char* REASON_TEXT = "TL/BattleBase/CannotSendReason";
    // Logic steps between two full updates, less two: the countdown runs
    // from this value to below 0.
    static constexpr std::int32_t FULL_UPDATE_RELOAD = 50;
    // Kinds of men (SLMen's indices).
    static constexpr int SEAMEN = 0;
    static constexpr int PILOTS = 1;
    static constexpr int SOLDIERS = 2;
    static constexpr int ENGINEERS = 3;

    // Hides the landing window and its landing zone on the map and the
    // minimap.  A seized base is the local side's own, and nothing opens or
    // closes the window for it any more: the seizure hides it this way.
    static void hideWindowAndZone();
    // Whether a battle of the level's mode offers the landing window: a
    // plain battle, or the planner's battle for a base, which exists for
    // this fight (its capture task is won only by a seizure).
    static bool offersLandingWindow(std::int32_t battleMode, const TLBattleOnBase* battle);

    // What the landing window shows after its last refresh.
    struct WindowState
    {
        std::vector<StringW> enemyRows;
        std::vector<StringW> myRows;
        StringW reason;
        bool canSend = false;
        bool canReturn = false;
    };

    // What a campaign battle works on, looked up once: the base (null when
    // the campaign knows no such base), its men and its zone (both may be
    // null), the records the campaign handed over, and the base's owner.
    struct Campaign
    {
        SLBase* base = nullptr;
        SLMen* men = nullptr;
        std::shared_ptr<SLZone> zone;
        ObjectAttributeRef buildings;
        ObjectAttributeRef ammoStore;
        std::int32_t owner = -1;
    };

    // The campaign's base `baseId`; `basePlayer` owns it when the campaign
    // does not know the base, which is then logged and has no zone.
    TLBattleOnBase(std::int32_t baseId, const ObjectAttributeRef& buildings, const ObjectAttributeRef& ammoStore,
                   std::int32_t basePlayer);
    explicit TLBattleOnBase(const Campaign& campaign);
    // A planner battle: `basePlayer`'s base of `baseSize`; its defenders
    // start empty.
    TLBattleOnBase(std::int32_t basePlayer, std::int32_t baseSize);
    ~TLBattleOnBase() override;
    TLBattleOnBase(const TLBattleOnBase&) = delete;
    TLBattleOnBase& operator=(const TLBattleOnBase&) = delete;

    // Campaign battles only: a burst of `weightKg` kills people of the zone
    // and men of the base outside shelter.
    void applyExplosionCasualties(float weightKg);
    // A building of the kind ("kind" or "kind.record") was destroyed: the
    // men it housed die, of its own kind of men first.
    void applyBuildingCasualties(const std::string& path);
    // Records are addressed "kind.record"; any other path does nothing.
    void setBuildingHealth(const std::string& path, float health);
    bool removeBuildingRecord(const std::string& path);
    // Rounds of the ammunition in the store; 0 without store or entry.
    std::int32_t getBaseAmmoAmount(const std::string& ammo) const;
    // Takes `count` rounds (negative: gives them back); the "Amount" left.
    std::int32_t takeBaseAmmo(const std::string& ammo, std::int32_t count);

    SLBase* getBase() const { return mBase; }
    SLZone* getZone() const { return mZone.get(); }
    const ObjectAttributeRef& getBuildings() const { return mBuildings; }
    const ObjectAttributeRef& getAmmoStore() const { return mAmmoStore; }
    // The base's men in a campaign battle, the planner's defenders else;
    // null for a campaign base the campaign does not know.
    SLMen* getDefenders() const;
    SLMen& getLandingParty() const { return *mLandingParty; }
    bool isPlannerMode() const { return mPlannerMode; }
    std::int32_t getBaseLevel() const { return mBaseLevel; }
    std::int32_t getBaseOwner() const { return mBaseOwner; }
    std::int32_t getAttacker() const { return mAttacker; }
    bool isAshore() const { return mAshore; }
    bool isSeized() const { return mSeized; }
    // The forces changed: counted anew at the next refresh.
    bool isDirty() const { return mDirty; }
    void markDirty() { mDirty = true; }
    void clearDirty() { mDirty = false; }

    // A planner base's defenders from the map's buildings, at the
    // planner's experience for the owner's side.
    void fillPlannerDefenders();
    // One logic step: a fight exchange when `fightStep`, then the window
    // when the forces changed.
    void graphUpdate(bool fightStep);
    // The countdown of full updates: every 52nd step with a base battle
    // runs a fight exchange and a forced refresh.
    void stepCadence(std::int32_t& countdown);
    void fightStep();
    // The men each side may lose in one fight round.
    static std::int32_t getExchangeLimit(std::int32_t partyTotal, std::int32_t defendersTotal);
    // The attacker's soldiers in the landing zone go ashore.
    void sendLandingParty();
    void gatherLandingParty();
    void applyLandingLosses();
    // The survivors go back aboard the attacker's ships in the landing
    // zone that have room; the rest stay in the party.
    void returnLandingParty();
    void actionPerformed(OgreExt::ActionEvent* event) override;
    const WindowState& getWindowState() const { return mWindow; }
    // The playing landing or result sound; -1 when none.
    std::int32_t getSoundHandle() const { return mSoundHandle; }

    // The men a building of the kind houses ("Buildings.<kind>.Personal" of
    // the game parameters); -1 when the kind names none.
    static std::int32_t getPersonal(const std::string& kind);

private:
    void setOwner(std::int32_t owner);
    ObjectAttributeRef findRecord(const std::string& path) const;
    void killOfKind(SLMen& defenders, int kind, float share);
    void killEveryone(SLMen& defenders, float low, float high, float share);
    std::int32_t countHoused() const;
    void seize();
    void refreshWindow();
    // Counts the forces; the soldiers waiting in the zone join a party
    // ashore and a party ashore without soldiers is destroyed.
    WindowState computeWindow();
    StringW cannotSendReason(std::int32_t enemyUnits, std::int32_t ready) const;
    void showWindow() const;
    void listenToButtons(bool listen);
    // The sound stopped, the buttons let go, the window hidden.
    void closeWindow();
    void playLandingSound(bool on);
    void playResultSound(bool victory);
    void stopSound();

    SLBase* mBase = nullptr;
    std::shared_ptr<SLZone> mZone;
    SLMen* mBaseMen = nullptr;
    std::unique_ptr<SLMen> mLandingParty;
    std::unique_ptr<SLMen> mPlannerDefenders;
    ObjectAttributeRef mBuildings;
    ObjectAttributeRef mAmmoStore;
    bool mAshore = false;
    bool mDirty = true;
    std::int32_t mAttacker = 1;
    std::int32_t mBaseOwner = -1;
    bool mSeized = false;
    bool mPlannerMode = false;
    std::int32_t mBaseLevel = 0;
    std::int32_t mSoundHandle = -1;
    WindowState mWindow;
};
