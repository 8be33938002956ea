#pragma once

#include <vector>

// The families of tactical script functions.  Each family binds the callbacks
// of its names when it is built; a name whose family has not bound it is left
// out of the registration, so a script sees no function rather than one that
// does nothing.
enum class TLScriptFamily
{
    Facade,
    Units,
    SendToPoint,
    Selection,
    BattleFlow,
    Interface,
    Hooks,
    Mission,
    Camera,
    UnitBehaviour,
    Environment,
    Terrain,
    PlaneFormations,
    Airstrips,
    Editor,
    Debug,
};

// One global of the tactical level: its name, the help text the console shows
// beside it (empty: the name alone), the family that implements it and the
// shape its arguments are checked against (ScriptArgs; "-" for none).  A name
// is bound with its shape: an empty one, left unchecked, is reported.
struct TLScriptRegistration
{
    const char* name;
    const char* help;
    TLScriptFamily family;
    const char* args = "";
};

// Every global of the tactical level in registration order; "hide_all" among
// them is the one plain global that stays after the level has gone.
const std::vector<TLScriptRegistration>& getTacticLevelRegistrations();
// The globals added in editor mode, in registration order.
const std::vector<TLScriptRegistration>& getEditorRegistrations();
