#include "OgreExt/LockedLog.h"

#include <OgreLog.h>
#include <OgreLogManager.h>

#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>

namespace OgreExt
{
namespace
{
// The files of every locked log, by the log's name.  It lives as long as
// the process, so that it outlives every log it listens to.
class LockedLogFiles : public Ogre::LogListener
{
public:
    static LockedLogFiles& instance()
    {
        static LockedLogFiles files;
        return files;
    }

    void open(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mFiles[name] = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc);
    }

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String& logName,
                       bool&) override
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::lock_guard<std::mutex> lock(mLock);
        const auto found = mFiles.find(logName);
        if (found == mFiles.end() || !*found->second)
            return;
        // Flushed with every line: the last lines before a crash are the
        // ones that tell what happened.
        *found->second << std::setfill('0') << std::setw(2) << local.tm_hour << ':' << std::setw(2) << local.tm_min
                       << ':' << std::setw(2) << local.tm_sec << ": " << message << std::endl;
    }

private:
    std::mutex mLock;
    std::map<std::string, std::unique_ptr<std::ofstream>> mFiles;
};
}

Ogre::Log* createLockedLog(Ogre::LogManager& logs, const std::string& name, bool defaultLog)
{
    LockedLogFiles& files = LockedLogFiles::instance();
    files.open(name);
    // The engine writes no file of its own: its lines come to the locked one.
    Ogre::Log* log = logs.createLog(name, defaultLog, false, true);
    log->addListener(&files);
    return log;
}
} // namespace OgreExt
