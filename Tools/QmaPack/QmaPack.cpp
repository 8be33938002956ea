// qmapack: writes one ".qma" resource archive from the files of a folder.
//   qmapack [--size <bytes>] <folder> <archive.qma>
// With --size the archive is extended to exactly that many bytes by a sparse
// tail (the format lets data lie anywhere, so the tail is never read).
#include "QMArchiveWriter.h"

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
        char* end = nullptr;
        totalSize = std::strtoull(argv[2], &end, 10);
        if (!end || *end || totalSize == 0)
            return usage();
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
