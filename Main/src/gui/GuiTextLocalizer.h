#pragma once

#include "StringTable.h"

#include <string>

namespace Ogre
{
class Overlay;
class OverlayElement;
}

// Puts the player's language into overlays: every caption and tooltip that is
// a key of the GUI string table ("res://GUI.st", merged over all archives) is
// replaced by the table's text, so overlay scripts name keys and the table
// decides the words.  The application makes one at set-up and localises every
// overlay; dialogs ask it for their button captions.  Main thread only.
class GuiTextLocalizer
{
public:
    // Reads the table when the path is not empty.
    explicit GuiTextLocalizer(const std::string& path = "res://GUI.st", bool merge = true);
    virtual ~GuiTextLocalizer() = default;

    // The text of the key; the key itself when it is absent or its text is
    // empty, so a missing text shows what is missing.
    StringW getText(const std::string& key) const;

    // The element, then its children in their drawing order.
    virtual void localizeElement(Ogre::OverlayElement* element);
    void localizeOverlay(Ogre::Overlay* overlay);
    // Every overlay the engine holds, in the overlay manager's order.
    void localizeAllOverlays();

    StringTable& getTable() { return mTable; }
    const StringTable& getTable() const { return mTable; }

private:
    // The text for a caption or tooltip; false when it is no key of the table.
    bool translate(const StringW& text, StringW& translated) const;

    StringTable mTable;
};

// The localiser the application made; null before set-up and after shutdown.
void setGuiTextLocalizer(GuiTextLocalizer* localizer);
GuiTextLocalizer* getGuiTextLocalizer();
// The localised GUI text of a key, or the key when there is no localiser.
StringW getGuiText(const std::string& key);
