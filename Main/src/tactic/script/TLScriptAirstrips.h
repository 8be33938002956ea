#pragma once

#include <vector>

class TLAirstripUnit;
class TLUnit;

// Where the script functions find a unit's airstrips: aircraft sent to a
// carrier land on its deck, so a carrier's name stands for its airstrips.

// Every airstrip in the unit's tree, the unit itself included, each unit's
// sub-units before the unit.
std::vector<TLAirstripUnit*> scriptAirstripsOf(TLUnit& unit);
// The unit itself when it is an airstrip, else its first airstrip sub-unit;
// null without one.
TLAirstripUnit* scriptAirstripOf(TLUnit& unit);
