// A ".qma" resource archive: the input is the archive file, alone in its
// folder.  The archive is loaded, listed and every entry read, through both
// the engine's stream interface and the direct copy.

#include "FuzzSupport.h"
#include "QMArchive.h"

#include <OgreExt/DataChunk.h>
#include <OgreExt/Exception.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    // Broken archives are expected here: no engine log lines for them.
    OgreExt::Exception::setSilentMode(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeScratchFile("archive/data.qma", data, size);
    QMArchive archive(scratchFolder() + "/archive", "QMA");
    try
    {
        archive.load();
        const Ogre::StringVectorPtr names = archive.list();
        for (const Ogre::String& name : *names)
        {
            OgreExt::DataChunk chunk;
            archive.fileRead(name, chunk);
            if (Ogre::DataStreamPtr stream = archive.open(name))
                stream->getAsString();
        }
        archive.findFileInfo("*.xml");
    }
    catch (const Ogre::Exception&)
    {
        // A damaged archive is refused with an engine exception: the outcome wanted.
    }
    return 0;
}
