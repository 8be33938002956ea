/*
 * Lets Lua scripts read and shape a river, with a script error wherever a call cannot be carried
 * out. Each handler first turns the calling table into a live river, then checks the numbers or
 * vectors it was given, and only then touches the river, so a refused argument leaves the river as
 * it was. The one thing kept between calls is the borrowed selection frame, whose corners are read
 * at the moment of a rectangle selection.
 */
#include "TLRiverScriptClass.h"

#include "LuaTableReaders.h"
#include "ScriptError.h"
#include "SelectionRectangle.h"
#include "ValueText.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/ScreenProjection.h"

#include <cmath>

namespace
{
// Widths and lengths a strip can be built with: finite and inside the world.
bool isUsableSize(float value)
{
    // The sign is ignored, so that change_width can take a shrinking delta: if 5 passes, so does
    // -5. NaN and the infinities fail. A caller that needs a positive number must test for it
    // itself, as setSegmentLength does.
    return std::isfinite(value) && std::abs(value) <= OgreExt::MAX_WORLD_COORDINATE;
}

// `method` and `argument` serve the message only; the check is the same for widths, changes,
// lengths and heights.
void requireSize(const char* method, const char* argument, float value)
{
    if (!isUsableSize(value))
        throw ScriptError(std::string(method) + ": " + argument + " " + formatFloatExact(value) +
                          " is no usable size");
}
}

TLRiverScriptClass::TLRiverScriptClass(const ScriptContextRef& context, const SelectionRectangle* frame)
    : TLScriptClass(context), mFrame(frame)
{
    using C = TLRiverScriptClass;
    // The handlers repeat these names as literals for their error messages, so a renamed method
    // must be changed in both places.
    registerMethod("get_name", "-", &C::getName);
    registerMethod("get_num_points", "-", &C::getNumPoints);
    registerMethod("add_point", "t", &C::addPoint);
    registerMethod("remove_last_point", "-", &C::removeLastPoint);
    registerMethod("get_default_width", "-", &C::getDefaultWidth);
    registerMethod("set_default_width", "n", &C::setDefaultWidth);
    registerMethod("get_width", "n", &C::getWidth);
    registerMethod("set_width", "nn", &C::setWidth);
    registerMethod("change_width", "nn", &C::changeWidth);
    registerMethod("get_segment_length", "-", &C::getSegmentLength);
    registerMethod("set_segment_length", "n", &C::setSegmentLength);
    registerMethod("select", "-", &C::select);
    registerMethod("unselect", "-", &C::unselect);
    registerMethod("select_by_rect", "b", &C::selectByRect);
    registerMethod("move_selection_by", "t", &C::moveSelectionBy);
    registerMethod("align_to_terrain", "nn", &C::alignToTerrain);
}

TLRiver& TLRiverScriptClass::liveRiver(const LuaObject& self, const char* method)
{
    // Asked anew on every call, because the river may have been removed since the script got its
    // table.
    TLRiver* river = getPtr(self);
    if (river == nullptr)
        throw ScriptError(std::string(method) + ": the object is no river");
    return *river;
}

std::string TLRiverScriptClass::getName(const LuaObject& self)
{
    return liveRiver(self, "get_name").getName();
}

int TLRiverScriptClass::getNumPoints(const LuaObject& self)
{
    return int(liveRiver(self, "get_num_points").getNumPoints());
}

void TLRiverScriptClass::addPoint(const LuaObject& self, const LuaObject& point)
{
    // The river comes before the point, so a removed river is what gets reported even when the
    // point is bad too.
    TLRiver& river = liveRiver(self, "add_point");
    const Ogre::Vector3 place = readVector3FromTable(point, Ogre::Vector3::ZERO);
    if (!OgreExt::isWithinWorld(place))
        throw ScriptError("add_point: the point lies outside the battle's world");
    // A full river answers false, which becomes an error here so that the script does not go on as
    // if the point had been laid.
    if (!river.addPoint(place))
        throw ScriptError("add_point: river '" + river.getName() + "' holds as many points as a river can");
}

void TLRiverScriptClass::removeLastPoint(const LuaObject& self)
{
    liveRiver(self, "remove_last_point").removeLastPoint();
}

float TLRiverScriptClass::getDefaultWidth(const LuaObject& self)
{
    return liveRiver(self, "get_default_width").getDefaultWidth();
}

void TLRiverScriptClass::setDefaultWidth(const LuaObject& self, float width)
{
    TLRiver& river = liveRiver(self, "set_default_width");
    requireSize("set_default_width", "the width", width);
    river.setDefaultWidth(width);
}

float TLRiverScriptClass::getWidth(const LuaObject& self, int index)
{
    return liveRiver(self, "get_width").getWidth(index);
}

void TLRiverScriptClass::setWidth(const LuaObject& self, int index, float width)
{
    TLRiver& river = liveRiver(self, "set_width");
    requireSize("set_width", "the width", width);
    // The index goes on unchanged, since a negative one has a meaning of its own; only the width
    // is checked here.
    river.setWidth(index, width);
}

void TLRiverScriptClass::changeWidth(const LuaObject& self, int index, float delta)
{
    TLRiver& river = liveRiver(self, "change_width");
    requireSize("change_width", "the change", delta);
    river.changeWidth(index, delta);
}

float TLRiverScriptClass::getSegmentLength(const LuaObject& self)
{
    return liveRiver(self, "get_segment_length").getSegmentLength();
}

void TLRiverScriptClass::setSegmentLength(const LuaObject& self, float length)
{
    // Fetched before the check because the refusal quotes the length the river has now.
    TLRiver& river = liveRiver(self, "set_segment_length");
    // Written as !(length > 0) rather than length <= 0 so that NaN, which fails every ordered
    // comparison, is refused as well. 0 and -2 fall to the first test, infinity to the second.
    if (!(length > 0.0f) || !isUsableSize(length))
        throw ScriptError("set_segment_length: the length " + formatFloatExact(length) +
                          " is not above 0; the river keeps " + formatFloatExact(river.getSegmentLength()));
    river.setSegmentLength(length);
}

void TLRiverScriptClass::select(const LuaObject& self)
{
    liveRiver(self, "select").select();
}

void TLRiverScriptClass::unselect(const LuaObject& self)
{
    liveRiver(self, "unselect").unselect();
}

void TLRiverScriptClass::selectByRect(const LuaObject& self, bool add)
{
    TLRiver& river = liveRiver(self, "select_by_rect");
    // Without a frame the river still gets the call, with the rectangle as its default constructor
    // leaves it.
    OgreExt::ScreenRect rect;
    if (mFrame != nullptr)
        rect = OgreExt::ScreenRect::fromCorners(mFrame->getX1(), mFrame->getY1(), mFrame->getX2(), mFrame->getY2());
    river.selectByRect(rect, add);
}

void TLRiverScriptClass::moveSelectionBy(const LuaObject& self, const LuaObject& offset)
{
    TLRiver& river = liveRiver(self, "move_selection_by");
    const Ogre::Vector3 by = readVector3FromTable(offset, Ogre::Vector3::ZERO);
    // The offset is tested as if it were a place, which limits the size of a single move.
    if (!OgreExt::isWithinWorld(by))
        throw ScriptError("move_selection_by: the offset is no finite move inside the battle's world");
    river.moveSelectionBy(by);
}

void TLRiverScriptClass::alignToTerrain(const LuaObject& self, int index, float height)
{
    TLRiver& river = liveRiver(self, "align_to_terrain");
    // Heights below 0 pass, as the size check looks at the magnitude only.
    requireSize("align_to_terrain", "the height", height);
    river.alignToTerrain(index, height);
}
