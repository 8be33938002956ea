#pragma once

#include "SharedRef.h"

#include <string>

// A dotted path such as "Loader.Media.SoundFX", held as a chain of components.
// Empty components stay: "A..B" is A, "" and B.
class AttributePath
{
public:
    // With `split` the text is cut at each "."; without it the whole text is one component.
    explicit AttributePath(const std::string& text, bool split = true);
    AttributePath(const char* text, bool split = true) : AttributePath(std::string(text), split) {}

    const std::string& head() const { return mHead; }
    const SharedRef<AttributePath>& rest() const { return mRest; }
    bool isLast() const { return mRest.isNull(); }
    std::string toString() const;

private:
    std::string mHead;
    SharedRef<AttributePath> mRest;
};
