#pragma once

#include "TextConvert.h"

#include <OgreColourValue.h>

#include <functional>

// What the message manager needs of a list on the screen: the main screen's
// message log and the important-messages list.  The list box implements it
// (SLMessageListBox); tests give a recording one.  Indexes count from 0 in
// list order; an index outside the items does nothing or reads as empty.
// Main thread only.
class SLMessageList
{
public:
    // A click on the list: the event's modifier bits (mouse buttons as the
    // input events give them).
    using ClickHandler = std::function<void(int modifiers)>;

    virtual ~SLMessageList() = default;

    // Appends a line in the list's own colour; its index.
    virtual int addItem(const StringW& text) = 0;
    // Puts a line before the first one.
    virtual void insertFirst(const StringW& text) = 0;
    virtual void setItemColour(int index, const Ogre::ColourValue& colour) = 0;
    virtual void removeItem(int index) = 0;
    virtual void removeAll() = 0;
    virtual int getItemCount() const = 0;
    virtual StringW getItem(int index) const = 0;
    // -1 when no line is selected.
    virtual int getSelectedIndex() const = 0;
    virtual void selectItem(int index) = 0;
    // Scrolls so that the line is shown.
    virtual void showItem(int index) = 0;
    // Replaces the click handler; an empty one stops the calls.
    virtual void setClickHandler(ClickHandler handler) = 0;
};
