#pragma once

#include <functional>
#include <vector>

namespace Ogre
{
class Overlay;
}

namespace OgreExt
{
// The modal overlays, the last shown on top.  The top one holds the input (the
// "keeper"); hiding it gives the input back to the one below, so a message box
// over a modal menu returns the input to the menu when it closes.
class KeeperStack
{
public:
    // Puts the overlay on top; one already in the stack moves to the top.
    void push(Ogre::Overlay* overlay);
    // Removes it wherever it is; false when it was not in the stack.
    bool remove(Ogre::Overlay* overlay);
    // Drops the overlays that are no longer shown (hidden directly through the
    // engine instead of through the layer).
    void sweep(const std::function<bool(Ogre::Overlay*)>& isShown);
    void clear() { mStack.clear(); }

    // The current keeper, null when no modal overlay is shown.
    Ogre::Overlay* top() const { return mStack.empty() ? nullptr : mStack.back(); }
    bool contains(const Ogre::Overlay* overlay) const;
    const std::vector<Ogre::Overlay*>& entries() const { return mStack; }

private:
    std::vector<Ogre::Overlay*> mStack;
};
}
