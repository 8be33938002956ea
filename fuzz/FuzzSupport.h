#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What every fuzz program shares.  Readers of files get each input as a file
// in a folder of the process's own, so parallel runs and the replay tests of
// several build folders never share a path.

// The process's scratch folder (made on first use, removed at exit).
const std::string& scratchFolder();
// Writes the bytes to `name` inside the scratch folder; the full path.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// The readers warn about every broken input; the lines go nowhere, since
// printing millions of them would only slow the run down.  Install once.
void silenceLog();
