#pragma once

// The base of the strategic windows: a shown flag and the show and hide that
// the windows' buttons and the Escape key call.  A window that needs more
// than the flag overrides them.  Main thread only.
class SLGuiPage
{
public:
    virtual ~SLGuiPage() = default;

    virtual void show() { mVisible = true; }
    virtual void hide() { mVisible = false; }
    // A window that shows the page asks it to show its contents anew after
    // the selection or what it shows changed.
    virtual void refresh() {}

    bool isVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }

private:
    bool mVisible = false;
};
