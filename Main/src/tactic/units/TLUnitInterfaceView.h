#pragma once

class TLGroup;
class TLUnit;

// What the unit manager's command test reads of the battle's interface: the
// action panel and the unit bars.  The interface installs it once its panels
// exist; without one there is neither panel nor bar.  Main thread only.
class TLUnitInterfaceView
{
public:
    virtual ~TLUnitInterfaceView() = default;

    enum class ActionPanel
    {
        NONE,
        PLAIN,
        // The panel shows an airfield's group, whose planes anyone may send.
        WITH_AIRSTRIP_GROUP,
    };
    virtual ActionPanel getActionPanel() const = 0;
    // The unit the player's unit bar shows; null without bar or unit.
    virtual TLUnit* getUnitBarUnit(int player) const = 0;
    // An airstrip group was opened or closed for the local player: the
    // action panel shows its hangar while it stays open.
    virtual void onAirstripGroupChanged(TLGroup& group) const { (void)group; }

    // Not owned; null removes the view.
    static void install(const TLUnitInterfaceView* view) { msView = view; }
    static const TLUnitInterfaceView* get() { return msView; }

private:
    static inline const TLUnitInterfaceView* msView = nullptr;
};
