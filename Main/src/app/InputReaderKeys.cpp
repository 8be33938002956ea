/*
 * Answers key and mouse queries by passing them unchanged to the input reader in mReader; nothing
 * is stored here, so each answer is the reader's own.
 */
#include "InputReaderKeys.h"

#include "OgreExt/InputReader.h"

bool InputReaderKeys::isKeyDown(int keyCode) const
{
    return mReader.isKeyDown(keyCode);
}

int InputReaderKeys::getMouseRelativeX() const
{
    return mReader.getMouseRelativeX();
}

int InputReaderKeys::getMouseRelativeY() const
{
    return mReader.getMouseRelativeY();
}

int InputReaderKeys::getMouseRelativeZ() const
{
    return mReader.getMouseRelativeZ();
}

bool InputReaderKeys::getMouseButton(int button) const
{
    return mReader.getMouseButton(button);
}
