#pragma once

#include "TLTorpedoUnitController.h"

// "GuidedTorpedo": a torpedo whose homing head turns its run, towards the
// ship it hears or, hearing none, to the side drawn when it was made.  It
// turns its velocity alone; the body keeps its heading.  Main thread only.
class TLGuidedTorpedoUnitController : public TLTorpedoUnitController
{
public:
    TLGuidedTorpedoUnitController() : TLTorpedoUnitController("GuidedTorpedo") {}

protected:
    void steer(TLTorpedoUnit& torpedo, float dt) override;
};
