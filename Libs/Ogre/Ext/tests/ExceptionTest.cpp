/*
 * Checks what an exception of the layer carries, when throwing it writes a line to the log, and
 * how engine exceptions are numbered. HeadlessEngine collects log lines as pairs of text and
 * level; the tests clear them first so that start-up messages do not count.
 */
#include "OgreExt/Exception.h"

#include "HeadlessEngine.h"

#include <gtest/gtest.h>

TEST(Exception, thrownExceptionCarriesNumberAndIsLogged)
{
    HeadlessEngine engine;
    engine.lines.clear();
    try
    {
        OgreExt::throwEngineException(7, "Cannot change folder to/x", "QMArchive::load", "QMArchive.cpp", 12);
        FAIL() << "nothing thrown";
    }
    catch (const Ogre::Exception& e)
    {
        EXPECT_EQ(7, OgreExt::exceptionNumber(e));
        EXPECT_EQ("Cannot change folder to/x", e.getDescription());
        EXPECT_EQ("QMArchive::load", e.getSource());
        EXPECT_EQ(12, e.getLine());
        // Must stop the test on failure, because the next lines index the first entry.
        ASSERT_EQ(1u, engine.lines.size());
        EXPECT_EQ(e.getFullDescription(), engine.lines[0].first);
        EXPECT_EQ(Ogre::LML_CRITICAL, engine.lines[0].second);
        EXPECT_NE(std::string::npos, engine.lines[0].first.find("Cannot change folder to/x"));
    }
}

TEST(Exception, silentModeNestsAndSuppressesTheLogLine)
{
    HeadlessEngine engine;
    engine.lines.clear();
    {
        OgreExt::ScopedSilentMode outer;
        {
            OgreExt::ScopedSilentMode inner;
        }
        // The inner scope has ended but the outer one still holds: silence is counted, not
        // switched.
        EXPECT_TRUE(OgreExt::Exception::isSilentMode());
        EXPECT_THROW(QM_THROW(9, "quiet", "Test"), OgreExt::Exception);
    }
    EXPECT_TRUE(engine.lines.empty());
    EXPECT_FALSE(OgreExt::Exception::isSilentMode());
    OgreExt::Exception::setSilentMode(false);   // an unmatched "off" must not make later "on"s ineffective
    OgreExt::Exception::setSilentMode(true);
    EXPECT_TRUE(OgreExt::Exception::isSilentMode());
    OgreExt::Exception::setSilentMode(false);
    EXPECT_THROW(QM_THROW(-1, "loud", "Test"), OgreExt::Exception);
    // The exception thrown in silence left no line behind, so this one is the single entry.
    EXPECT_EQ(1u, engine.lines.size());
}

TEST(Exception, engineExceptionsCountAsNine)
{
    // The engine's own code is not passed on: an exception that is not of the layer's class counts
    // as 9, while one of ours keeps its number, even a negative one.
    const Ogre::Exception engines(Ogre::Exception::ERR_FILE_NOT_FOUND, "x", "y");
    EXPECT_EQ(9, OgreExt::exceptionNumber(engines));
    const OgreExt::Exception ours(-1, "x", "y", __FILE__, __LINE__);
    EXPECT_EQ(-1, OgreExt::exceptionNumber(ours));
}

TEST(Exception, throwingWithoutAnEngineLogStillThrows)
{
    // No engine is created in this test, so throwing has to manage without a log to write to.
    EXPECT_THROW(QM_THROW(8, "ObjParser 'x' not found", ""), OgreExt::Exception);
}
