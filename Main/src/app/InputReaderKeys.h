#pragma once

#include "KeyBinderInput.h"

namespace OgreExt
{
class InputReader;
}

// The engine's polled input reader seen through the narrow interfaces of the
// key binder and the key tracker.  Holds the reader, not owned; main thread.
class InputReaderKeys final : public KeyBinderInput
{
public:
    explicit InputReaderKeys(const OgreExt::InputReader& reader) : mReader(reader) {}

    bool isKeyDown(int keyCode) const override;
    int getMouseRelativeX() const override;
    int getMouseRelativeY() const override;
    int getMouseRelativeZ() const override;
    bool getMouseButton(int button) const override;

private:
    const OgreExt::InputReader& mReader;
};
