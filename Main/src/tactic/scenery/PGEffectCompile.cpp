/*
 * Recovers compiler messages by compiling failed programs a second time. It walks each pass of
 * each technique, picks the vertex and fragment programs flagged with a compile error, and reloads
 * each while a CompileLog listens to the engine's default log. The captured text is returned under
 * the program's name.
 */
#include "PGEffectCompile.h"

#include <OgreGpuProgram.h>
#include <OgreLogManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

namespace
{
// Collects what the engine logs while an effect's programs compile: the
// compiler's own messages reach the game only through the engine's log.
class CompileLog : public Ogre::LogListener
{
public:
    // Without a log manager the listener stays unregistered and its text empty.
    CompileLog() : mLog(Ogre::LogManager::getSingletonPtr() ? Ogre::LogManager::getSingleton().getDefaultLog() : nullptr)
    {
        if (mLog != nullptr)
            mLog->addListener(this);
    }
    ~CompileLog() override
    {
        if (mLog != nullptr)
            mLog->removeListener(this);
    }
    CompileLog(const CompileLog&) = delete;
    CompileLog& operator=(const CompileLog&) = delete;

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        text += message + "\n";
    }

    std::string text;

private:
    Ogre::Log* mLog;
};
}

std::string pgCompileFailures(const Ogre::MaterialPtr& effect)
{
    std::string failures;
    for (Ogre::Technique* technique : effect->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
            for (Ogre::GpuProgramType type : {Ogre::GPT_VERTEX_PROGRAM, Ogre::GPT_FRAGMENT_PROGRAM})
            {
                if (!pass->hasGpuProgram(type))
                    continue;
                const Ogre::GpuProgramPtr& program = pass->getGpuProgram(type);
                if (!program->hasCompileError())
                    continue;
                // One listener per program, registered before the load and removed at the end of
                // the iteration, keeps the messages of different programs apart.
                CompileLog log;
                // A loaded program would not load again, and a set error flag would keep it from
                // compiling, so both are cleared first.
                program->unload();
                program->resetCompileError();
                program->load();
                failures += "'" + program->getName() + "':\n" + log.text;
            }
    return failures;
}
