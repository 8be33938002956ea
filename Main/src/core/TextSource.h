#pragma once

#include "TextConvert.h"

#include <string>

// Localised texts by key, for code that must not depend on where they are
// read from (the network server names its computer players through it; the
// game reads the GUI string table, tests give their own texts).
class TextSource
{
public:
    virtual ~TextSource() = default;
    // The text of the key; empty when the key is unknown.
    virtual StringW getText(const std::string& key) const = 0;
};
