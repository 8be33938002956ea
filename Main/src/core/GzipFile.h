#pragma once

#include <string>

// Whole gzip files in memory: the caches a battle writes for itself and
// reads back later in the same battle.  Writing uses the best compression,
// since a cache is written once and read many times.
namespace GzipFile
{
// What a read brought: `complete` is false when the file could not be
// opened, is no gzip stream or ends before its stream does; `data` then
// holds what could be inflated up to the fault and `error` says what it was.
struct ReadResult
{
    std::string data;
    bool opened = false;
    bool complete = false;
    std::string error;
};

ReadResult read(const std::string& path);
// False, with `error` set, when the file cannot be written whole.
bool write(const std::string& path, const std::string& data, std::string& error);
}
