#pragma once

#include "SharedRef.h"
#include "SmallObjectPool.h"

#include <cstdint>
#include <map>
#include <string>

// One mapped view: unmapped when its last reference goes.
class MappedView : public PooledAllocation<16>
{
public:
    MappedView(void* base, std::size_t length) : mBase(base), mLength(length) {}
    ~MappedView();
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

private:
    void* mBase;
    std::size_t mLength;
};

// A file read or written through memory mappings.  Hands out pointers to any
// byte offset and keeps every view until close, so the pointers stay valid
// until then.  Used by one thread at a time; failures are reported by result
// and by hasError(), never logged.
class MappedFile
{
public:
    enum OpenKind
    {
        MF_READ = 0,        // an existing file, read only
        MF_READ_WRITE = 1,  // an existing file, read and write
        MF_CREATE = 2       // a new file of the given size (an existing one is replaced)
    };

    MappedFile();
    MappedFile(const std::string& path, int kind, std::uint32_t size = 0);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Closes what is open first.  The file is locked against other openers.
    bool open(const std::string& path, int kind, std::uint32_t size = 0);
    // The byte at `offset` inside a new view of `length` bytes (0: up to the
    // end of the file); null when the range lies outside the file.
    std::uint8_t* mapView(std::uint32_t offset, std::uint32_t length = 0);
    void close();

    bool isOpen() const { return mFd >= 0; }
    bool hasError() const { return mError; }
    std::uint32_t size() const { return mSize; }
    std::size_t viewCount() const { return mViews.size(); }
    // The system's page size: view starts are rounded down to a multiple of it.
    std::size_t granularity() const { return mGranularity; }

private:
    bool fail();

    int mFd = -1;
    std::uint32_t mSize = 0;
    bool mWritable = false;
    bool mError = false;
    std::size_t mGranularity;
    std::map<std::uint8_t*, SharedRef<MappedView>> mViews;
};
