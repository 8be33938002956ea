#pragma once

#include "TextConvert.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ogre
{
class Overlay;
}

// One column of the scoreboard: a list box of the overlay in play.
class TLFragsColumn
{
public:
    virtual ~TLFragsColumn() = default;
    virtual std::vector<StringW> getItems() const = 0;
    virtual void clear() = 0;
    virtual void append(const StringW& item) = 0;
};

// One player's line of the scoreboard.
struct TLFragsRow
{
    std::int32_t frags = 0;
    StringW name;     // with the team in brackets
    StringW deaths;
    StringW ping;     // milliseconds
};

// The scoreboard of network games, "TL/Frags": every player with team,
// kills, deaths and ping, the best first, shown while the player holds Tab.
// The level makes it at every activation and deletes it at deactivation;
// one instance, reached through theTLFragsWindow.  It only reads counters,
// so showing it changes nothing peers compare.  Main thread only.
class TLFragsWindow
{
public:
    static constexpr const char* OVERLAY = "TL/Frags";
    static constexpr const char* COLUMN_NAMES[4] = {"TL/Frags/Main/Names/List", "TL/Frags/Main/Frags/List",
                                                    "TL/Frags/Main/Death/List", "TL/Frags/Main/Ping/List"};
    using Columns = std::array<std::unique_ptr<TLFragsColumn>, 4>;

    // Over the overlay's four list boxes; a missing one is logged and left
    // empty.
    TLFragsWindow();
    // Over the columns given, in the order of COLUMN_NAMES.
    explicit TLFragsWindow(Columns columns);
    // Hides the overlay when it shows.
    ~TLFragsWindow();
    TLFragsWindow(const TLFragsWindow&) = delete;
    TLFragsWindow& operator=(const TLFragsWindow&) = delete;

    // Brings the table up to date and shows the overlay.
    void show();
    void hide();
    bool isShown() const;

    // The players' rows, most frags first; of equal frags the higher player
    // index first.
    static std::vector<TLFragsRow> buildRows();
    // Rewrites the four columns unless they already show the rows; true
    // when it did.
    bool refresh();

private:
    Ogre::Overlay* getOverlay() const;
    bool showsRows(const std::vector<TLFragsRow>& rows) const;

    Columns mColumns;
};

extern TLFragsWindow* theTLFragsWindow;
