#pragma once

// Told when the local player's selection of units may have changed (also
// when a command changed nothing); the action panel and the unit bar listen.
// The unit manager calls listeners in the order they registered and does
// not own them.  Main thread only.
class TLSelectionListener
{
public:
    virtual ~TLSelectionListener() = default;
    virtual void onSelectionChanged() = 0;
};
