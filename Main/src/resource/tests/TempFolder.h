/*
 * Gives a test a scratch folder under the system's temporary directory, emptied on construction
 * and deleted on destruction.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// A folder of its own for one test, removed with everything in it at the end.
class TempFolder
{
public:
    // The process id keeps parallel test runs apart. Within one process the tag alone decides, so
    // two folders alive together need different tags.
    explicit TempFolder(const std::string& tag)
        : mPath(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder() { std::filesystem::remove_all(mPath); }
    // A copy would delete the same folder when it is destroyed, while the original is still using
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& relative = std::string()) const
    {
        return relative.empty() ? mPath.string() : (mPath / relative).string();
    }
    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories((mPath / relative).parent_path());
        std::ofstream(mPath / relative, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path mPath;
};
