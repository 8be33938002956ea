#pragma once

class TLUnit;

// Fills the small information panel "TL/PCC/MyInfo" for an aircraft or a
// steered missile: bars for the missing health, fuel and ammunition on a
// 59-pixel scale, the speed and the height above the ground.  The panel's
// elements are found by name; a missing bar or text is skipped.  While the
// gun reloads its bar blinks on the tick clock.  Picture only; main thread
// only.
void updatePlaneInfoPanel(TLUnit& aircraft);
