// Reading a 64 MB archive entry against a plain read() of the same bytes.
#include "BenchFolder.h"
#include "QMArchive.h"
#include "QMArchiveWriter.h"

#include <OgreExt/DataChunk.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace
{
const std::size_t ENTRY_SIZE = 64u << 20;
// The entry lies past an odd-sized one, so its offset is not page-aligned.
const std::string FIRST_ENTRY(12345, 'a');

const BenchFolder& archiveFolder()
{
    static BenchFolder folder("bench_qma");
    static const bool written = [] {
        std::string big(ENTRY_SIZE, '\0');
        for (std::size_t i = 0; i < big.size(); i += 4096)
            big[i] = static_cast<char>(i / 4096);
        QMArchiveWriter writer;
        writer.addData("small.bin", FIRST_ENTRY);
        writer.addData("Data/Big.bin", big);
        const bool ok = writer.write(folder.path("arch0000.qma"));
        // Both readers start from clean cached pages, not ones still being written back.
        const int fd = ::open(folder.path("arch0000.qma").c_str(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
        return ok;
    }();
    (void)written;
    return folder;
}

void archiveFileRead(benchmark::State& state)
{
    QMArchive archive(archiveFolder().folder(), "QMA");
    archive.load();
    OgreExt::DataChunk chunk;
    for (auto _ : state)
    {
        if (!archive.fileRead("big.bin", chunk))
            state.SkipWithError("entry missing");
        benchmark::DoNotOptimize(chunk.getPtr());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ENTRY_SIZE));
}

void plainRead(benchmark::State& state)
{
    const std::string path = archiveFolder().path("arch0000.qma");
    // Where the archive's directory puts the entry: header, two entries, the first entry's data.
    const off_t offset = 9 + (9 + 10) + (12 + 10) + static_cast<off_t>(FIRST_ENTRY.size());
    for (auto _ : state)
    {
        // A fresh buffer per read, as the archive allocates a fresh chunk per read.
        std::unique_ptr<char[]> buffer(new char[ENTRY_SIZE]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < ENTRY_SIZE)
        {
            const ssize_t got = pread(fd, buffer.get() + done, ENTRY_SIZE - done, offset + static_cast<off_t>(done));
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        if (done != ENTRY_SIZE)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ENTRY_SIZE));
}
}

BENCHMARK(archiveFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond);
