/*
 * Creates a temporary directory named from a tag and the process id, hands out paths inside it,
 * and deletes it with all its contents on destruction.
 */
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

// The generated inputs of one benchmark program, removed when it ends.
class BenchFolder
{
public:
    // The process id keeps simultaneous runs with the same tag apart.
    explicit BenchFolder(const std::string& tag)
        : mPath(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mPath);
    }
    ~BenchFolder() { std::filesystem::remove_all(mPath); }
    std::string path(const std::string& name) const { return (mPath / name).string(); }
    std::string folder() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};
