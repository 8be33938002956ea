/*
 * Unlinks a dying object from its mark and gives objects tactical names that no other filed object
 * holds, asking the mark manager about each candidate.
 */
#include "TLTacticalObject.h"

#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"

TLTacticalObject::~TLTacticalObject()
{
    if (mSelectionMark != nullptr && mSelectionMark->getOwner() == this)
        mSelectionMark->setOwner(nullptr);
}

void TLTacticalObject::selectForPlayer(int) {}

bool TLTacticalObject::isSelectable() const { return false; }

void TLTacticalObject::setName(const std::string& name, bool numbered)
{
    auto candidateOf = [&](int attempt) {
        if (numbered)
            return name + std::to_string(attempt + 1);
        return attempt == 0 ? name : name + "_" + std::to_string(attempt - 1);
    };
    std::string candidate = candidateOf(0);
    // Without a manager there is nothing to compare with, and the first candidate is taken.
    for (int attempt = 1; theTLSelectionMarkManager != nullptr; ++attempt)
    {
        const TLTacticalObject* holder = theTLSelectionMarkManager->findObjectByName(candidate);
        if (holder == nullptr || holder == this)
            break;
        candidate = candidateOf(attempt);
    }
    if (candidate == mName)
        return;
    // The index is still filed under the old name, while objectRenamed reads the new one from the
    // object, so mName changes first.
    const std::string previous = mName;
    mName = candidate;
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->objectRenamed(this, previous);
}
