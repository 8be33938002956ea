// The two caches of a level's static objects: the object cache (".sog",
// every object's record, the sphere and the box as their values rather than
// their memory) and each cluster's geometry (".svb").  Both are read whole
// into memory and parsed from there: a count or a length is only believed
// as far as the file holds bytes.

#include "TLStaticObject.h"

#include "ByteBuffer.h"
#include "ConfigValues.h"
#include "GzipFile.h"
#include "Log.h"
#include "OgreExt/Exception.h"
#include "ProcMemoryStatus.h"
#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreMaterialManager.h>

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

namespace
{
const char* const READ = "TLStaticObject::readFromCache";
// No object of a real map has this many materials on one level.
constexpr std::uint32_t MAX_LIST_LENGTH = 4096;

// Writes the bare floats with no count in front, so the reader has to know how many to expect. The
// bytes are the machine's own representation, as in writeValue.
void writeFloats(std::ostream& out, const float* values, int count)
{
    out.write(reinterpret_cast<const char*>(values), static_cast<std::streamsize>(count * sizeof(float)));
}

// Copies the object's bytes as they lie in memory, so T must be a plain value without pointers.
// Callers cast flags to std::uint8_t and sizes to std::uint32_t, which fixes their width in the
// file.
template <class T>
void writeValue(std::ostream& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// Turns each short read into exception number 9 naming the field, so readFromCache can read
// straight through without testing the stream. restoreObjectsFromCache takes that number as the
// end of the usable records.
class RecordReader
{
public:
    explicit RecordReader(std::istream& in) : mIn(in) {}

    std::string text(const char* field)
    {
        bool ok = false;
        std::string value = readCountedString(mIn, ok);
        check(ok, field);
        return value;
    }
    template <class T>
    T value(const char* field)
    {
        T read{};
        check(static_cast<bool>(mIn.read(reinterpret_cast<char*>(&read), sizeof read)), field);
        return read;
    }
    Ogre::Vector3 vector(const char* field)
    {
        // x and y are read in statements of their own because C++ leaves the order of evaluating
        // arguments open; three reads inside the constructor call could swap the coordinates.
        const float x = value<float>(field);
        const float y = value<float>(field);
        return Ogre::Vector3(x, y, value<float>(field));
    }
    void check(bool ok, const char* field) const
    {
        if (!ok)
            QM_THROW(9, std::string("The object cache's record ends inside its ") + field, READ);
    }
    std::istream& stream() { return mIn; }

private:
    std::istream& mIn;
};
}

// The order of these writes is the record's format: no field carries a tag or an offset. A change
// here needs the same change in readFromCache, or every later field is read from the wrong bytes.
void TLStaticObject::writeToCache(std::ostream& out) const
{
    writeCountedString(out, getName());
    writeCountedString(out, mPrototypeName);
    writeValue(out, mVisibilityRange);
    writeFloats(out, mPosition.ptr(), 3);
    // Ogre keeps a quaternion as w, x, y, z, which is why the reader takes w first and then a
    // vector.
    writeFloats(out, mOrientation.ptr(), 4);
    writeValue(out, mBoundingSphere.getRadius());
    writeFloats(out, mBoundingSphere.getCenter().ptr(), 3);
    writeFloats(out, mBoundingBox.getMinimum().ptr(), 3);
    writeFloats(out, mBoundingBox.getMaximum().ptr(), 3);
    // The corners alone can't tell that a box is null, so the flag follows them. They are written
    // for a null box too, which keeps the record's layout the same.
    writeValue(out, static_cast<std::uint8_t>(mBoundingBox.isNull() ? 1 : 0));
    writeValue(out, mLod3DistanceSq);
    writeValue(out, mLod4DistanceSq);
    writeValue(out, mHealth);
    writeValue(out, mDurability);
    writeValue(out, static_cast<std::uint8_t>(isBuilding() ? 1 : 0));
    for (const IndexList& list : mLists)
    {
        writeValue(out, static_cast<std::uint32_t>(list.size()));
        for (const SharedRef<TLSOIndexInfo>& info : list)
            info->write(out);
    }
}

void TLStaticObject::readFromCache(std::istream& in)
{
    RecordReader read(in);
    mEditorData.reset();
    mObjectName = read.text("name");
    mPrototypeName = read.text("prototype");
    // The basic parameters are looked up again by prototype name instead of being stored. When
    // they can't be initialised the pointer stays null, a case tellLinkedUnits checks for.
    mTemplateInfo = TLUnitManager::initBasicParamsForUnitFromFile(mPrototypeName, std::string())
                        ? TLUnitManager::getTemplateInfo(mPrototypeName)
                        : nullptr;
    mVisibilityRange = read.value<float>("visibility range");
    mPosition = read.vector("position");
    const float w = read.value<float>("orientation");
    const Ogre::Vector3 xyz = read.vector("orientation");
    mOrientation = Ogre::Quaternion(w, xyz.x, xyz.y, xyz.z);
    const float radius = read.value<float>("bounding sphere");
    // The radius comes before the centre in the record, so it has been read into its own variable
    // first.
    mBoundingSphere = Ogre::Sphere(read.vector("bounding sphere"), radius);
    const Ogre::Vector3 minimum = read.vector("bounding box");
    const Ogre::Vector3 maximum = read.vector("bounding box");
    // Both corners have already been consumed, whichever way the flag goes, so the stream stands
    // at the level-of-detail distances afterwards.
    if (read.value<std::uint8_t>("bounding box") != 0)
        mBoundingBox.setNull();
    else
        mBoundingBox.setExtents(minimum, maximum);
    mLod3DistanceSq = read.value<float>("level-of-detail distances");
    mLod4DistanceSq = read.value<float>("level-of-detail distances");
    mHealth = read.value<float>("health");
    mDurability = read.value<float>("durability");
    setBuilding(read.value<std::uint8_t>("building flag") != 0);
    for (IndexList& list : mLists)
    {
        const auto length = read.value<std::uint32_t>("index lists");
        // Checked before the loop, so a damaged length can't start billions of reads: 4096 entries
        // pass, 4097 throw.
        read.check(length <= MAX_LIST_LENGTH, "index lists (a list too long to be real)");
        list.clear();
        for (std::uint32_t i = 0; i < length; ++i)
        {
            bool ok = false;
            TLSOIndexInfo* info = TLSOIndexInfo::read(read.stream(), ok);
            read.check(ok, "index lists");
            list.push_back(SharedRef<TLSOIndexInfo>(info));
        }
    }
    setCoarsestFromLists();
    // An object saved at health 0 starts on list 3, its dead mesh, without passing through
    // markDead, so no listener is told.
    mCurrentBaseList = mHealth > 0.0f ? 0 : DEAD_LIST;
    if (theTLStaticObjectManager == nullptr)
        QM_THROW(9, "There is no static-object manager", READ);
    // Needs the position and name read above. The cluster is not part of the record; it is found
    // anew at each load.
    mCluster = theTLStaticObjectManager->findCluster(mPosition, mObjectName);
}

// Builds all records in memory and writes them in one go, then moves every cluster's geometry out
// to its own file. Afterwards the clusters count as unloaded and must be restored before they can
// be drawn.
void TLStaticObjectManager::writeObjectsToCache(const std::string& path)
{
    std::ostringstream records;
    writeValue(records, static_cast<std::uint32_t>(mObjects.size()));
    for (const auto& entry : mObjects)
        entry.second->writeToCache(records);
    std::string error;
    if (!GzipFile::write(path, records.str(), error))
    {
        logError("TLStaticObjectManager::writeObjectsToCache",
                 "Cannot open file '" + path + "' for writing! (" + error + ")");
        // Without an object cache the clusters keep their geometry and state.
        return;
    }
    mRoot->forEachCluster([](TLStaticCluster& cluster) {
        std::lock_guard<std::mutex> hold(cluster.getLock());
        // saveGeometry reads the vertices out of the renderables, so it must run before
        // freeGeometry. The state changes last, with the lock still held.
        cluster.saveGeometry();
        cluster.freeGeometry();
        cluster.setState(TLStaticCluster::STATE_UNLOADED);
    });
}

void TLStaticObjectManager::restoreObjectsFromCache(const std::string& path)
{
    const char* const where = "TLStaticObjectManager::restoreObjectsFromCache";
    const TLUnitHost* host = TLUnitHost::get();
    // Network play ignores the setting. Otherwise, or without a host, a false TLevel.HaveHouses
    // returns before the file is opened, leaving objects and cluster states as they were.
    if ((host == nullptr || !host->isNetworkPlay()) &&
        !getBoolValue(TLUnitHost::configValue("TLevel.HaveHouses"), true))
        return;
    const GzipFile::ReadResult file = GzipFile::read(path);
    if (!file.opened)
    {
        logError(where, "Cannot open file \"" + path + "\" for reading!");
        return;
    }
    if (!file.complete)
        logError(where, "the object cache \"" + path + "\" is damaged (" + file.error + "); only what it holds is read");
    std::istringstream in(file.data);
    std::uint32_t count = 0;
    const bool counted = static_cast<bool>(in.read(reinterpret_cast<char*>(&count), sizeof count));
    bool whole = counted;
    // Each record is read from what the file holds: a count past it ends at
    // the first record that is not there.
    for (std::uint32_t i = 0; whole && i < count; ++i)
    {
        try
        {
            OgreExt::ScopedSilentMode silent;
            // A constructor that throws never reaches addObject, so the objects of earlier records
            // stay and the broken one leaves no entry.
            addObject(ObjectRef(new TLStaticObject(in)));
        }
        catch (const Ogre::Exception& exception)
        {
            // Only number 9 means an unreadable record; any other failure goes on to the caller.
            if (OgreExt::exceptionNumber(exception) != 9)
                throw;
            logError(where, "the object cache \"" + path + "\" ends inside record " + std::to_string(i + 1) + " of " +
                                std::to_string(count) + ": " + exception.getDescription());
            // Records have no fixed length, so after a broken one the start of the next can't be
            // found and the loop ends.
            whole = false;
        }
    }
    if (!counted)
        logError(where, "the object cache \"" + path + "\" holds no object count");
    // Runs after a damaged cache as well, so the objects that were read can still get their
    // geometry: loadAllClusters takes only clusters in this state.
    mRoot->forEachCluster([](TLStaticCluster& cluster) { cluster.setState(TLStaticCluster::STATE_UNLOADED); });
}

// Leaves `available` untouched when the query fails, so callers must test the result first.
bool TLStaticObjectManager::readFreeMemory(std::uint64_t& available)
{
    static ProcMemoryStatus machine;
    MemoryStatus status;
    // Loaded once into a local, so the pointer tested is the pointer used even if the source is
    // replaced meanwhile.
    MemoryStatusSource* chosen = mMemorySource.load();
    MemoryStatusSource& source = chosen != nullptr ? *chosen : machine;
    if (!source.query(status))
        return false;
    available = status.availablePhysical;
    return true;
}

bool TLStaticObjectManager::hasMemoryForCluster()
{
    std::uint64_t available = 0;
    // A failed query counts as too little memory, and exactly MIN_FREE_MEMORY is not enough
    // either.
    return readFreeMemory(available) && available > MIN_FREE_MEMORY;
}

void TLStaticObjectManager::loadAllClusters()
{
    mRoot->forEachCluster([this](TLStaticCluster& cluster) {
        // The loader is not running yet, but a later restore may call this.
        std::lock_guard<std::mutex> hold(cluster.getLock());
        // Memory is measured again for each cluster, since those restored before it have used
        // some. A cluster passed over stays unloaded.
        if (cluster.getState() != TLStaticCluster::STATE_UNLOADED || !hasMemoryForCluster())
            return;
        // An unknown material throws from here; the state then remains unloaded and the guard
        // releases the lock.
        cluster.restoreGeometry();
        cluster.setState(TLStaticCluster::STATE_LOADED);
    });
}

// Writes one block per renderable: the counted key, which the reader takes as the material name,
// then what writeVertices appends. readGeometryFile expects a vertex count followed by the
// vertices there.
void TLStaticCluster::saveGeometry()
{
    std::string blocks;
    for (const auto& entry : mRenderables)
    {
        std::ostringstream name;
        writeCountedString(name, entry.first);
        blocks += name.str();
        entry.second->getImpl().writeVertices(blocks);
    }
    // Four zero bytes read back as a name length of 0, the end mark. A file that stops without it
    // is reported as damaged.
    blocks.append(4, '\0');
    std::string error;
    if (!GzipFile::write(mFileName, blocks, error))
        logError("TLStaticCluster::saveGeometry", "Cannot open file '" + mFileName + "' for writing! (" + error + ")");
}

void TLStaticCluster::restoreGeometry()
{
    applyGeometry(readGeometryFile(mFileName), true);
}

// Only parses the file into plain blocks; applyGeometry turns them into renderables. Blocks read
// before a fault are returned along with the error text.
TLStaticCluster::GeometryFile TLStaticCluster::readGeometryFile(const std::string& fileName)
{
    GeometryFile result;
    const GzipFile::ReadResult file = GzipFile::read(fileName);
    if (!file.opened)
    {
        result.error = "Cannot open file '" + fileName + "' for reading!";
        return result;
    }
    const std::string& data = file.data;
    std::size_t at = 0;
    auto readCount = [&](std::uint32_t& value) {
        // `at` never passes the end, so the subtraction can't wrap. With 10 bytes and `at` at 8, 2
        // are left and the read is refused.
        if (data.size() - at < sizeof value)
            return false;
        std::memcpy(&value, data.data() + at, sizeof value);
        at += sizeof value;
        return true;
    };
    std::uint32_t length = 0;
    while (readCount(length))
    {
        if (length == 0)
            return result;
        if (length > data.size() - at)
            break;
        GeometryBlock block;
        // The name ends at its first zero byte, but `at` moves on by the whole length: "wall"
        // stored in 5 bytes with its terminator gives 4 characters and a step of 5.
        block.material.assign(data.c_str() + at, ::strnlen(data.c_str() + at, length));
        at += length;
        std::uint32_t count = 0;
        // Dividing the bytes left avoids a product that could overflow. Were a vertex 32 bytes,
        // 100 bytes left would allow a count of 3 and refuse 4.
        if (!readCount(count) || count > (data.size() - at) / TLStaticRenderableImpl::VERTEX_SIZE)
            break;
        block.vertexCount = count;
        block.vertices.assign(data, at, count * TLStaticRenderableImpl::VERTEX_SIZE);
        at += block.vertices.size();
        result.blocks.push_back(std::move(block));
    }
    // Reached by a break or by running out of data before the end mark; the only return without an
    // error is the one at length 0.
    result.error = "the geometry cache '" + fileName + "' is damaged" +
                   (file.complete ? std::string() : " (" + file.error + ")") + "; the blocks after the fault are left out";
    return result;
}

// With `fatal` set an unknown material throws number 7; without it the function logs and stops.
// Either way the blocks already applied stay in the cluster.
void TLStaticCluster::applyGeometry(const GeometryFile& file, bool fatal)
{
    const char* const where = "TLStaticCluster::restoreGeometry";
    for (const GeometryBlock& block : file.blocks)
    {
        const Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(block.material);
        if (!found && fatal)
            QM_THROW(7, "Material '" + block.material + "' is not found!", where);
        if (!found)
        {
            // Streaming goes on: the cluster stands without what the file still held.
            logError(where, "Material '" + block.material + "' is not found! The rest of '" + mFileName +
                                "' is left out");
            return;
        }
        TLStaticRenderable* renderable = getRenderable(found);
        renderable->getImpl().readVertices(block.vertices.data(), block.vertexCount, renderable->boundingBox());
        mManager.queueAttach(renderable);
    }
    // Logged after the intact blocks have been applied, so a damaged file still yields what came
    // before the fault, even when `fatal` is set.
    if (!file.error.empty())
        logError(where, file.error);
}
