/*
 * Keeps overlays in the order they were last pushed, the newest at the back and each at most once.
 */
#include "OgreExt/KeeperStack.h"

#include <algorithm>

namespace OgreExt
{
void KeeperStack::push(Ogre::Overlay* overlay)
{
    if (overlay == nullptr)
        return;
    // Taking the overlay out first moves one that is already listed to the back: pushing A, B, A
    // leaves B, A.
    remove(overlay);
    mStack.push_back(overlay);
}

bool KeeperStack::remove(Ogre::Overlay* overlay)
{
    auto it = std::find(mStack.begin(), mStack.end(), overlay);
    if (it == mStack.end())
        return false;
    mStack.erase(it);
    return true;
}

void KeeperStack::sweep(const std::function<bool(Ogre::Overlay*)>& isShown)
{
    mStack.erase(std::remove_if(mStack.begin(), mStack.end(),
                                [&isShown](Ogre::Overlay* overlay) { return !isShown(overlay); }),
                 mStack.end());
}

bool KeeperStack::contains(const Ogre::Overlay* overlay) const
{
    return std::find(mStack.begin(), mStack.end(), overlay) != mStack.end();
}
}
