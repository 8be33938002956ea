// The computer pilot's attack step, until aircraft choose their own attacks.

#include "TLAirUnit.h"

bool TLAirUnit::updateCombat() { return false; }
