// The static object's record in the object cache: written and read field by
// field, the sphere and the box as their values rather than their memory.

#include "TLStaticObject.h"

#include "ByteBuffer.h"
#include "OgreExt/Exception.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"

#include <istream>
#include <ostream>

namespace
{
const char* const READ = "TLStaticObject::readFromCache";
// No object of a real map has this many materials on one level.
constexpr std::uint32_t MAX_LIST_LENGTH = 4096;

void writeFloats(std::ostream& out, const float* values, int count)
{
    out.write(reinterpret_cast<const char*>(values), static_cast<std::streamsize>(count * sizeof(float)));
}

template <class T>
void writeValue(std::ostream& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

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

void TLStaticObject::writeToCache(std::ostream& out) const
{
    writeCountedString(out, getName());
    writeCountedString(out, mPrototypeName);
    writeValue(out, mVisibilityRange);
    writeFloats(out, mPosition.ptr(), 3);
    writeFloats(out, mOrientation.ptr(), 4);
    writeValue(out, mBoundingSphere.getRadius());
    writeFloats(out, mBoundingSphere.getCenter().ptr(), 3);
    writeFloats(out, mBoundingBox.getMinimum().ptr(), 3);
    writeFloats(out, mBoundingBox.getMaximum().ptr(), 3);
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
    mTemplateInfo = TLUnitManager::initBasicParamsForUnitFromFile(mPrototypeName, std::string())
                        ? TLUnitManager::getTemplateInfo(mPrototypeName)
                        : nullptr;
    mVisibilityRange = read.value<float>("visibility range");
    mPosition = read.vector("position");
    const float w = read.value<float>("orientation");
    const Ogre::Vector3 xyz = read.vector("orientation");
    mOrientation = Ogre::Quaternion(w, xyz.x, xyz.y, xyz.z);
    const float radius = read.value<float>("bounding sphere");
    mBoundingSphere = Ogre::Sphere(read.vector("bounding sphere"), radius);
    const Ogre::Vector3 minimum = read.vector("bounding box");
    const Ogre::Vector3 maximum = read.vector("bounding box");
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
    mCurrentBaseList = mHealth > 0.0f ? 0 : DEAD_LIST;
    if (theTLStaticObjectManager == nullptr)
        QM_THROW(9, "There is no static-object manager", READ);
    mCluster = theTLStaticObjectManager->findCluster(mPosition, mObjectName);
}
