#pragma once

#include <cstdint>
#include <functional>

// Edges of the three mouse buttons (0 left, 1 right, 2 middle) from one
// frame to the next, for the map's click handling, which polls instead of
// listening.  A reader clears the flag it consumes.  Main thread only.
class MouseButtonTracker
{
public:
    // Whether a button is down now; without a source no button ever is.
    using ButtonSource = std::function<bool(int button)>;

    explicit MouseButtonTracker(ButtonSource source) : mSource(std::move(source)) {}

    // Raises "pressed" on an up-to-down change and "released" on a
    // down-to-up change; flags already raised stay until cleared.
    void update();

    bool leftPressed = false;
    bool leftReleased = false;
    bool rightPressed = false;
    bool rightReleased = false;
    bool middlePressed = false;
    bool middleReleased = false;

private:
    void track(int button, std::int32_t& last, bool& pressed, bool& released);

    std::int32_t mLastLeft = 0;
    std::int32_t mLastRight = 0;
    std::int32_t mLastMiddle = 0;
    ButtonSource mSource;
};
