// qmapack: writes one ".qma" resource archive from the files of a folder.
//   qmapack [--size <bytes>] <folder> <archive.qma>
// With --size the archive is extended to exactly that many bytes by a sparse
// tail (the format lets data lie anywhere, so the tail is never read); a size
// below the content is an error and nothing is written.
#include "QMArchiveWriter.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
int usage()
{
    std::cerr << "usage: qmapack [--size <bytes>] <folder> <archive.qma>\n";
    return 2;
}
}

int main(int argc, char** argv)
{
    std::uint64_t totalSize = 0;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--size")
    {
        // Digits only: strtoull alone would read "-1" as the largest size there is.
        const std::string text = argv[2];
        char* end = nullptr;
        errno = 0;
        totalSize = std::strtoull(text.c_str(), &end, 10);
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE
            || totalSize == 0)
        {
            std::cerr << "qmapack: --size needs a positive number of bytes, not '" << text << "'\n";
            return usage();
        }
        first = 3;
    }
    if (argc - first != 2)
        return usage();
    const std::string folder = argv[first];
    const std::string archive = argv[first + 1];

    QMArchiveWriter writer;
    std::string error;
    if (!writer.addFolder(folder, &error) || !writer.write(archive, totalSize, &error))
    {
        std::cerr << "qmapack: " << error << "\n";
        return 1;
    }
    std::cout << "qmapack: " << archive << ": " << writer.entryCount() << " entries\n";
    return 0;
}
