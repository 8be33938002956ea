/*
 * Builds the network scoreboard from live counters and writes it into four parallel lists, one
 * text per player in each. Data runs one way: rowOf() gathers a player's values, buildRows() sorts
 * the rows, and refresh() compares them with what the lists hold and rewrites these only on a
 * difference. show() goes through refresh() before it makes the overlay visible. The row index
 * ties the four lists together, so they are cleared and filled as one.
 */
#include "TLFragsWindow.h"

#include "Log.h"
#include "TLUIHost.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <string>

TLFragsWindow* theTLFragsWindow = nullptr;

namespace
{
StringW decimal(long long value) { return utf8ToUtf16(std::to_string(value)); }

class ListBoxColumn : public TLFragsColumn
{
public:
    explicit ListBoxColumn(QM::CListBoxGuiElementNew* list) : mList(list) {}
    std::vector<StringW> getItems() const override
    {
        std::vector<StringW> items;
        // A column whose list was not found reads as empty and ignores writes, so the window still
        // works with part of its overlay absent.
        if (mList != nullptr)
            mList->getAllCaptions(&items);
        return items;
    }
    void clear() override
    {
        if (mList != nullptr)
            mList->removeAll();
    }
    void append(const StringW& item) override
    {
        if (mList != nullptr)
            mList->addItem(item);
    }

private:
    // Not owned and never deleted here, so the list must outlive the column.
    QM::CListBoxGuiElementNew* mList;
};

QM::CListBoxGuiElementNew* findList(const char* name)
{
    OgreExt::GuiElement* element = Ogre::OverlayManager::getSingletonPtr() != nullptr
                                       ? OgreExt::GuiManager::getSingleton().findGuiElement(name)
                                       : nullptr;
    // The cast gives null both for an absent element and for one of another type, so one test and
    // one log line cover both.
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(element);
    if (list == nullptr)
        logError("TLFragsWindow::TLFragsWindow", std::string("no list box '") + name + "'");
    return list;
}

TLFragsWindow::Columns listBoxColumns()
{
    TLFragsWindow::Columns columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = std::make_unique<ListBoxColumn>(findList(TLFragsWindow::COLUMN_NAMES[i]));
    return columns;
}

// With three humans in a cooperative game, players 0, 1 and 2 take name, frags and deaths from
// seats 0, 2 and 3, while team and ping are asked for by the unshifted index. Without a host the
// name stays empty; without a unit manager both counters are 0.
TLFragsRow rowOf(int player)
{
    const TLUnitHost* host = TLUnitHost::get();
    // The computer plays side 1 of a cooperative game: the humans after the
    // first play, are named and keep their score one place further on.
    const int seat = host != nullptr && host->isCooperativeGame() && player >= 1 ? player + 1 : player;
    TLFragsRow row;
    // Teams count from 0 but are shown from 1, so team 0 reads "(1)".
    if (host != nullptr)
        row.name = host->getPlayerName(seat, false) + u" (" + decimal(host->getPlayerTeam(player) + 1LL) + u")";
    row.frags = theTLUnitManager != nullptr ? theTLUnitManager->getFrags(seat) : 0;
    row.deaths = decimal(theTLUnitManager != nullptr ? theTLUnitManager->getDeaths(seat) : 0);
    row.ping = decimal(TLUIHost::get().getPlayerPing(player));
    return row;
}
}

TLFragsWindow::TLFragsWindow() : TLFragsWindow(listBoxColumns()) {}

TLFragsWindow::TLFragsWindow(Columns columns) : mColumns(std::move(columns)) { theTLFragsWindow = this; }

TLFragsWindow::~TLFragsWindow()
{
    hide();
    // A newer window may already have taken the pointer in its constructor; deleting the older one
    // must not clear it.
    if (theTLFragsWindow == this)
        theTLFragsWindow = nullptr;
}

// Looked up by name at every call and not cached, so no pointer to a destroyed overlay is kept.
Ogre::Overlay* TLFragsWindow::getOverlay() const
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    return overlays != nullptr ? overlays->getByName(OVERLAY) : nullptr;
}

bool TLFragsWindow::isShown() const
{
    const Ogre::Overlay* overlay = getOverlay();
    return overlay != nullptr && overlay->isVisible();
}

void TLFragsWindow::show()
{
    refresh();
    Ogre::Overlay* overlay = getOverlay();
    if (overlay != nullptr && !overlay->isVisible())
        overlay->show();
}

void TLFragsWindow::hide()
{
    Ogre::Overlay* overlay = getOverlay();
    if (overlay != nullptr && overlay->isVisible())
        overlay->hide();
}

std::vector<TLFragsRow> TLFragsWindow::buildRows()
{
    const int count = TLUIHost::get().getPlayerCount();
    std::vector<std::pair<int, TLFragsRow>> indexed;
    for (int player = 0; player < count; ++player)
        indexed.emplace_back(player, rowOf(player));
    // The index settles ties, so the order is the same at every call and equal rows do not swap
    // places. Frags of 3, 5 and 3 for players 0, 1 and 2 give the order 1, 2, 0.
    std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) {
        if (a.second.frags != b.second.frags)
            return a.second.frags > b.second.frags;
        return a.first > b.first;
    });
    std::vector<TLFragsRow> rows;
    for (auto& [player, row] : indexed)
    {
        (void)player;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool TLFragsWindow::showsRows(const std::vector<TLFragsRow>& rows) const
{
    std::array<std::vector<StringW>, 4> shown;
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = mColumns[i]->getItems();
    if (shown[0].size() != rows.size())
        return false;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        const TLFragsRow& row = rows[r];
        const StringW wanted[4] = {row.name, decimal(row.frags), row.deaths, row.ping};
        // A column shorter than the rows counts as different, so with one list absent refresh()
        // rewrites the others at every call while there are players.
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (r >= shown[i].size() || shown[i][r] != wanted[i])
                return false;
    }
    return true;
}

bool TLFragsWindow::refresh()
{
    const std::vector<TLFragsRow> rows = buildRows();
    if (showsRows(rows))
        return false;
    for (const std::unique_ptr<TLFragsColumn>& column : mColumns)
        column->clear();
    for (const TLFragsRow& row : rows)
    {
        mColumns[0]->append(row.name);
        mColumns[1]->append(decimal(row.frags));
        mColumns[2]->append(row.deaths);
        mColumns[3]->append(row.ping);
    }
    return true;
}
