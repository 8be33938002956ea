/*
 * Checks the tie between input readers and the input system they report from. A reader can be made
 * only while a system exists and may outlive it.
 */
#include "OgreExt/PlatformManager.h"

#include "OgreExt/InputReader.h"

#include <OgreTimer.h>
#include <gtest/gtest.h>

using OgreExt::PlatformManager;

TEST(PlatformManager, readerNeedsAnInputSystemAndSharesItsState)
{
    EXPECT_EQ(nullptr, PlatformManager::createInputReader(true, "test"));
    OgreExt::InputSystem system;
    OgreExt::InputReader* reader = PlatformManager::createInputReader(true, "test");
    ASSERT_NE(nullptr, reader);
    EXPECT_EQ(&system, reader->getInputSystem());
    // The cursor is set on the system and read from the reader, which shows that they share state.
    system.setCursorPosition(0.3f, 0.6f);
    EXPECT_EQ(0.3f, reader->getCursorX());
    PlatformManager::destroyInputReader(reader);
}

TEST(PlatformManager, readerOutlivingItsInputSystemReportsNothing)
{
    OgreExt::InputReader* reader = nullptr;
    {
        OgreExt::InputSystem system;
        // The system is destroyed at the end of this block while the reader lives on, so the
        // reader must drop its link.
        reader = PlatformManager::createInputReader(true, "test");
    }
    EXPECT_EQ(nullptr, reader->getInputSystem());
    EXPECT_FALSE(reader->isKeyDown(1));
    reader->capture();
    PlatformManager::destroyInputReader(reader);
}
