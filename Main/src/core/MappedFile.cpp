/*
 * Maps ranges of one locked file into memory and hands out raw pointers into them. Opening first
 * closes what was open, then takes the lock and settles the size; each mapping call adds a view to
 * a table that holds it until close. Only opening changes the error flag, while a refused mapping
 * shows as a null pointer.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedView::~MappedView()
{
    munmap(mBase, mLength);
}

MappedFile::MappedFile() : mGranularity(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
{
}

MappedFile::MappedFile(const std::string& path, int kind, std::uint32_t size) : MappedFile()
{
    open(path, kind, size);
}

MappedFile::~MappedFile()
{
    close();
}

// Returns false so that open can pass it straight on. Closing the descriptor also gives up the
// lock.
bool MappedFile::fail()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mSize = 0;
    mError = true;
    return false;
}

bool MappedFile::open(const std::string& path, int kind, std::uint32_t size)
{
    close();
    mError = false;
    mSize = size;
    if (kind < MF_READ || kind > MF_CREATE || (kind == MF_CREATE && size == 0))
        return fail();
    mWritable = kind != MF_READ;
    const int flags = kind == MF_READ ? O_RDONLY : kind == MF_READ_WRITE ? O_RDWR : O_RDWR | O_CREAT;
    mFd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (mFd < 0)
        return fail();
    // The file is ours alone while open, as the cache writer expects.
    if (flock(mFd, LOCK_EX | LOCK_NB) != 0)
        return fail();
    if (kind == MF_CREATE)
    {
        // Cutting to 0 first discards old content, so the file reads as zeros. This waits until
        // the lock is held; O_TRUNC in the open flags would empty a file that another opener still
        // uses.
        if (ftruncate(mFd, 0) != 0 || ftruncate(mFd, static_cast<off_t>(size)) != 0)
            return fail();
        return true;
    }
    struct stat info;
    if (fstat(mFd, &info) != 0 || info.st_size <= 0 || info.st_size > static_cast<off_t>(UINT32_MAX))
        return fail();   // an empty file cannot be mapped
    mSize = static_cast<std::uint32_t>(info.st_size);
    return true;
}

std::uint8_t* MappedFile::mapView(std::uint32_t offset, std::uint32_t length)
{
    if (mFd < 0 || offset >= mSize)
        return nullptr;
    if (length == 0)
        length = mSize - offset;
    // Written as a subtraction because offset + length could wrap in 32 bits; offset < mSize is
    // known here.
    if (length > mSize - offset)
        return nullptr;
    // mmap wants a page-aligned file offset. With 4096-byte pages, offset 5000 gives a cut of 904:
    // the mapping starts at 4096, is 904 bytes longer, and the returned pointer lies 904 bytes
    // into it.
    const std::size_t cut = offset % mGranularity;
    const std::size_t viewLength = length + cut;
    const int protection = mWritable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = mmap(nullptr, viewLength, protection, MAP_SHARED, mFd, static_cast<off_t>(offset - cut));
    if (base == MAP_FAILED)
        return nullptr;
    std::uint8_t* pointer = static_cast<std::uint8_t*>(base) + cut;
    mViews[pointer] = SharedRef<MappedView>(new MappedView(base, viewLength));
    return pointer;
}

void MappedFile::close()
{
    // Unmaps the views, so pointers from mapView must not be used after this.
    mViews.clear();
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mSize = 0;
}
