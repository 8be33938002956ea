#pragma once

#include "TrackingRef.h"

#include <string>

class SLPerson;

// The window "SL/PersonInfo" that shows one person: portrait, name, rank,
// the four ratings as bars with their values in the tooltips, and the
// person's story.  Its close button runs the script function
// "sl_person_info_close_btn", which closes the window through
// theSLPersonInfoPanel.  The window that shows persons owns it; the Escape
// key asks whether it is shown.  Main thread only.
class SLPersonInfoPanel
{
public:
    // Registers the close function in the current script context, when
    // there is one.  Sets theSLPersonInfoPanel; the destructor clears it.
    SLPersonInfoPanel();
    virtual ~SLPersonInfoPanel();
    SLPersonInfoPanel(const SLPersonInfoPanel&) = delete;
    SLPersonInfoPanel& operator=(const SLPersonInfoPanel&) = delete;

    // Null only forgets the person shown; the window stays as it is.
    // Elements the layout lacks are left out, as is a portrait without its
    // material.
    void showPerson(SLPerson* person);
    // Hides the window; in a mission the script handler
    // "person_info_close_handler" then hears the name of the person last
    // filled in (empty before any).
    void close();

    bool isVisible() const { return mVisible; }
    // Null once the person is gone.
    SLPerson* getPerson() const;

private:
    void fillRatings(const SLPerson& person) const;
    void fillPortrait(const SLPerson& person) const;

    bool mVisible = false;
    TrackingRef mPerson;
    // Kept for the close handler, which may come after the person's death.
    std::string mShownName;
};

extern SLPersonInfoPanel* theSLPersonInfoPanel;
