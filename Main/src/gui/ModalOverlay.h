#pragma once

#include <OgreExt/ActionListener.h>

#include <map>
#include <string>

namespace Ogre
{
class Overlay;
}

namespace OgreExt
{
class GuiElement;
}

class DlgListener;

// Base of every dialog and menu: an action listener over one overlay with a
// set of close buttons.  Shown modally or not; a close button's action hides
// the overlay and tells the dialog's listener which button it was.  Main
// thread only.
class ModalOverlay : public OgreExt::ActionListener
{
public:
    explicit ModalOverlay(bool centreOnShow);
    // The engine layer unregisters the dialog from every button and target it
    // listens to, whichever side goes first.
    ~ModalOverlay() override;

    // Closes the dialog when the command names a close button; derived dialogs
    // handle their other commands.
    void actionPerformed(OgreExt::ActionEvent* event) override;
    // The overlay this dialog controls; null when it does not exist.
    virtual Ogre::Overlay* getOverlay() = 0;
    // Stores the listener (not owned; may be null); shows the overlay unless it
    // is shown already.
    virtual void show(DlgListener* listener, bool modal);
    // Hides the overlay, then tells the listener.
    virtual void close(const std::string& command);

    // Registers a button by element name; a missing element is logged.
    void addCloseButton(const std::string& name);
    bool hasCloseButton(const std::string& name) const { return mCloseButtons.count(name) != 0; }
    // Centres the overlay's top-level elements for a screen of that size in
    // pixels; negative sizes mean the viewport's.
    void centreChildren(int width, int height);

    DlgListener* getListener() const { return mListener; }

private:
    std::map<std::string, OgreExt::GuiElement*> mCloseButtons;
    DlgListener* mListener = nullptr;
    bool mCentreOnShow;
};
