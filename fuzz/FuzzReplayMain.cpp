// Feeds a fuzz program's entry point each file of the given files and folders
// once, in name order, the way libFuzzer replays a corpus.  Fails when there
// was nothing to feed, so a corpus that went missing does not pass unseen.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path))
    {
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    else if (std::filesystem::is_regular_file(path))
        files.push_back(path);
    return files;
}
}

int main(int argc, char** argv)
{
    // Listed before the program may change its working folder.
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        for (const std::filesystem::path& file : inputsOf(std::filesystem::absolute(argv[i])))
            files.push_back(file);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const std::filesystem::path& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::cout << "input " << file.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::cout << files.size() << " inputs replayed" << std::endl;
    return files.empty() ? 1 : 0;
}
