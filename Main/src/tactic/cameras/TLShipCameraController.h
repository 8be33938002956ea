#pragma once

#include "ObjectAttribute.h"
#include "TLCameraController.h"
#include "TLUnitListener.h"
#include "TLUnitWatch.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TLGunAimIndicator;
class TLUnitCockpit;
class TLUnitCockpitManager;

// "CCShip": the view of a player who fights a ship from its anti-aircraft
// gun cockpits.  The keypad and the arrows switch between the guns, the
// mouse turns the turret, Space or the left button fires and R reloads; a
// row of buttons shows the ship's guns.  It also keeps, per player slot, the
// ship that player commands.  That table, which cockpit is active and which
// guns are dead are battle state: they change only through commands and in
// `processFrameEventEveryFrame`, which the battle runs once per logic step
// on every machine.  The picture, the buttons and the messages are the
// local player's.  Main thread only.
class TLShipCameraController : public TLCameraController
{
public:
    static constexpr const char* NAME = "CCShip";
    static constexpr int SLOT_COUNT = 9;
    // As cockpit id: the next (or previous) cockpit; as remembered id: none.
    static constexpr int NEXT_COCKPIT = 11;
    static constexpr int FIRST_GUN_ID = 12;
    static constexpr int LAST_GUN_ID = 20;
    // Dead cockpits one step removes at most, over all slots.
    static constexpr int MAX_REMOVALS = 20;

    TLShipCameraController(OgreExt::InputReader* input, Ogre::Camera* camera);
    ~TLShipCameraController() override;

    void _notifyActivated(bool activated) override;
    bool _preActivate() override { return true; }
    void processFrameEvent(const Ogre::FrameEvent& event) override;
    std::string getName() const override { return NAME; }
    void moveTo(float x, float y, float z) override;
    void setPosForNextFrame(const Ogre::Vector3& position) override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;

    // Slots outside 0..8 use entry 8.
    TLUnit* getUnitOfPlayer(int slot) const;
    void setUnitOfPlayer(int slot, TLUnit* unit);
    TLUnit* getLocalUnit() const;
    // Slots 0 to 8 holding a unit.
    int countUnits() const;
    // In a network battle, for a unit of the local side, the first slot
    // holding it; otherwise (and when none does) its owner.
    std::int32_t getShipPlayerSlot(const TLUnit& unit) const;

    // Makes the cockpit of `cockpitId` of the slot's unit active through the
    // cockpit command (NEXT_COCKPIT: the next one, or with `previous` the one
    // before); the new index, -1 when nothing changed.
    int setActiveCockpit(int slot, int cockpitId, bool previous);
    // The next cockpit of the slot's unit made current on this machine at
    // once, without a command: every machine does the same in the same step.
    int setNextActiveCockpitForced(int slot);
    // Once per logic step on every machine, after the units' update: dead
    // gun cockpits go and the next one takes over; a ship left without
    // cockpits is given back by its player's machine.
    void processFrameEventEveryFrame();

    // The receivers of the two commands, as every machine runs them.
    void setUnitFromNet(int player, const std::string& name);
    void handleReloadingFromNet(int slot);
    // The local player's reload, through the command in a network battle.
    void sendReload();

    void updateCockpitButtons() const;
    void updateActiveButton() const;
    // A battle loaded with this camera active: the local ship's cockpits
    // are built again and the remembered one made current, with no command.
    void restoreAfterLoad();

    // The id a slot remembers for the unit's cockpits; NEXT_COCKPIT when
    // none is remembered.
    int getPreviousCockpit(const TLUnitCockpitManager* cockpits) const;

    // The battle's ship camera; null without a manager or one registered.
    static TLShipCameraController* registered();
    static int clampSlot(int slot) { return slot < 0 || slot > 8 ? 8 : slot; }
    // The local player's slot.
    static int getLocalSlot();
    // Keypad digit 1..9 → cockpit id 12..20; -1 for any other digit.
    static int keypadCockpitId(int digit);
    // The inverse: the digit of a cockpit id, -1 outside 12..20.
    static int keypadDigitOf(int cockpitId);

    TLGunAimIndicator& getGunSight() const { return *mGunSight; }
    const ObjectAttributeRef& getIconTable() const { return mIcons; }

    bool IsInterfaceCompactMode = false;
    // The one key time of every ship camera, milliseconds of the tick clock.
    static std::uint32_t KeyTime;

private:
    // `PreviousCockpits`: the remembered cockpit id per cockpit manager.  An
    // entry goes with its unit.
    class PreviousCockpits : public TLUnitListener
    {
    public:
        ~PreviousCockpits() override { clear(); }
        void set(TLUnitCockpitManager* cockpits, int id);
        int get(const TLUnitCockpitManager* cockpits) const;
        bool has(const TLUnitCockpitManager* cockpits) const { return mIds.count(cockpits) != 0; }
        void clear();
        const std::map<const TLUnitCockpitManager*, int>& all() const { return mIds; }
        void onUnitRemoved(TLUnit* unit) override;

    private:
        std::map<const TLUnitCockpitManager*, int> mIds;
    };

    void activate(TLUnit* unit);
    void deactivate(TLUnit* unit);
    // Step 3 of a cockpit switch: the local view follows the new cockpit.
    void followCockpit(int slot, int index) const;
    void readKeys(TLUnit& unit);
    void workCockpit(TLUnit& unit, TLUnitCockpit& cockpit, float dx, float dy);
    // One slot of the step; false when the step's removals are used up.
    bool updateSlotCockpits(int slot, int& removals);
    void releaseSlot(int slot);
    bool hasDebugControls() const;

    std::array<TLUnitWatch, SLOT_COUNT> mUnits;
    // The unit of each slot whose release this machine has asked for.
    std::array<TLUnitWatch, SLOT_COUNT> mReleaseSent;
    ObjectAttributeRef mIcons;
    PreviousCockpits mPrevious;
    std::unique_ptr<TLGunAimIndicator> mGunSight;
};
