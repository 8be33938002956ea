// What the aircraft shows and sounds, until its effects and sounds are made:
// the unit's own picture only, and no engine, falling or wake effects.

#include "TLAirUnit.h"

bool TLAirUnit::graphUpdate() { return TLUnit::graphUpdate(); }

void TLAirUnit::updateEngineSound() {}

void TLAirUnit::updateEngineSoundStep() {}

void TLAirUnit::updateDownfallSound() {}

void TLAirUnit::createLandingTraces(const ObjectAttributeRef& componentNode) { (void)componentNode; }

void TLAirUnit::destroyLandingTraces() {}
