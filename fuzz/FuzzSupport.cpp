/*
 * Backs the fuzz programs with a temp folder named after the process id, files written into it on
 * request, and a log sink that discards its lines.
 */
#include "FuzzSupport.h"

#include "Log.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{
class DroppingSink : public LogSink
{
public:
    void write(const std::string&, int) override {}
};

struct ScratchFolder
{
    ScratchFolder()
        : path((std::filesystem::temp_directory_path() / ("qm-fuzz-" + std::to_string(::getpid()))).string())
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        // The error_code overload reports failures without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::string path;
};
}

const std::string& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = std::filesystem::path(scratchFolder()) / name;
    // A name may carry folders, as "sub/inner.xml" does, and ofstream creates none.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path.string();
}

void silenceLog()
{
    static DroppingSink sink;
    setLogSink(&sink);
}
