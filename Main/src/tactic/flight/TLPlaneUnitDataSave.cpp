// The flight data's part of an aircraft's saved node: everything the
// flight models and the computer pilot carry from one step to the next, so
// that a loaded aircraft flies on exactly as the saved one would have.
// What the build derives from the template (class values, mass, inertia,
// the aerodynamic parts) is built again, not read.  A saved battle is
// outside input: an unusable key keeps the built value and says so.

#include "TLPlaneUnitData.h"

#include "Log.h"
#include "SavedKeys.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneAdvancedDynamicModel.h"
#include "TLPlaneDynamicModel.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <cfloat>
#include <cmath>

namespace
{
const char* const FLIGHT_RESTORE = "TLPlaneUnitData::restore";

bool isUsable(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }
}

// One flight-data node read or written key by key.  Values are copied, not
// bound: the node may outlive the aircraft.  On restore a missing key keeps
// the field as built; a key of another type or an unusable number does too,
// with a warning.
class TLPlaneFlightKeys
{
public:
    TLPlaneFlightKeys(const ObjectAttributeRef& node, bool restore) : mNode(node), mRestore(restore) {}

    void real(const char* key, float& field) const
    {
        if (!mRestore)
        {
            writeChildValue<FloatAttribute>(mNode, key, field);
            return;
        }
        const AttributeRef child = present(key, ATTR_FLOAT);
        if (!child)
            return;
        const double value = static_cast<const FloatAttribute&>(*child).readValue();
        if (isUsable(value))
            field = static_cast<float>(value);
        else
            logWarning(FLIGHT_RESTORE, "'" + std::string(key) + "' holds no usable number; the built value stays");
    }
    void whole(const char* key, std::int32_t& field) const
    {
        if (!mRestore)
            writeChildValue<IntegerAttribute>(mNode, key, field);
        else if (const AttributeRef child = present(key, ATTR_INTEGER))
            field = static_cast<const IntegerAttribute&>(*child).readValue();
    }
    void flag(const char* key, bool& field) const
    {
        if (!mRestore)
            writeChildValue<BooleanAttribute>(mNode, key, field);
        else if (const AttributeRef child = present(key, ATTR_BOOLEAN))
            field = static_cast<const BooleanAttribute&>(*child).readValue();
    }
    void vector(const char* key, Ogre::Vector3& field) const
    {
        const float* parts[] = {&field.x, &field.y, &field.z};
        components(key, {"X", "Y", "Z"}, parts);
    }
    void quaternion(const char* key, Ogre::Quaternion& field) const
    {
        const float* parts[] = {&field.w, &field.x, &field.y, &field.z};
        components(key, {"W", "X", "Y", "Z"}, parts);
    }

private:
    // The child to restore from, null when missing or of another type.
    AttributeRef present(const char* key, AttributeTypeCode type) const
    {
        const AttributeRef child = mNode->getChild(key);
        if (child && child->typeCode() != type)
        {
            logWarning(FLIGHT_RESTORE, "'" + std::string(key) + "' is " + child->typeName() + ", not "
                                           + attributeTypeName(type) + "; the built value stays");
            return AttributeRef();
        }
        return child;
    }
    // A vector or quaternion as an object of float children; restored whole
    // or not at all, so a half-read value never mixes into the built one.
    template <std::size_t N>
    void components(const char* key, std::initializer_list<const char*> names, const float* (&parts)[N]) const
    {
        if (!mRestore)
        {
            mNode->removeChild(key);
            const ObjectAttributeRef object(mNode->createChild(ATTR_OBJECT, key));
            std::size_t i = 0;
            for (const char* name : names)
                writeChildValue<FloatAttribute>(object, name, *parts[i++]);
            return;
        }
        const AttributeRef child = present(key, ATTR_OBJECT);
        if (!child)
            return;
        const ObjectAttributeRef object(child);
        float read[N];
        std::size_t i = 0;
        for (const char* name : names)
        {
            const AttributeRef value = object->getChild(name);
            if (!value || value->typeCode() != ATTR_FLOAT
                || !isUsable(static_cast<const FloatAttribute&>(*value).readValue()))
            {
                logWarning(FLIGHT_RESTORE, "'" + std::string(key) + "' is no usable value; the built value stays");
                return;
            }
            read[i++] = static_cast<float>(static_cast<const FloatAttribute&>(*value).readValue());
        }
        for (i = 0; i < N; ++i)
            *const_cast<float*>(parts[i]) = read[i];
    }

    ObjectAttributeRef mNode;
    bool mRestore;
};

void TLPlaneUnitData::save(const ObjectAttributeRef& node)
{
    if (!node)
        return;
    bindMotion(TLPlaneFlightKeys(node, false));
    saveFlightModel(node);
    saveRack(node);
}

void TLPlaneUnitData::restore(const ObjectAttributeRef& node)
{
    if (!node)
        return;
    bindMotion(TLPlaneFlightKeys(node, true));
    restoreFlightModel(node);
    restoreRackNode(node);
}

void TLPlaneUnitData::bindMotion(const TLPlaneFlightKeys& keys)
{
    keys.real("Elevators", elevators);
    keys.real("Ailerons", ailerons);
    keys.real("Rudders", rudders);
    keys.real("Flaps", flaps);
    keys.real("Wheels", wheels);
    keys.real("Bays", bays);
    keys.real("Wings", wings);
    RigidBodyState& body = rigidBody;
    keys.real("Speed", body.speed);
    keys.real("Thrust", body.thrust);
    keys.real("Throttle", body.throttle);
    keys.vector("AngularVelocity", body.angularVelocity);
    keys.vector("Velocity", body.velocity);
    keys.vector("BodyVelocity", body.bodyVelocity);
    keys.vector("PreviousAcceleration", body.previousAcceleration);
    keys.vector("PreviousVelocity", body.previousVelocity);
    keys.vector("PreviousAngularAcceleration", body.previousAngularAcceleration);
    keys.quaternion("PreviousOrientationDerivative", body.previousOrientationDerivative);
    keys.real("PreviousSpeedDerivative", body.previousSpeedDerivative);
    keys.real("LinSpeed", mLinSpeed);
    keys.flag("MethanolBoost", methanolBoost);
    keys.real("MethanolReserve", methanolReserve);
    keys.flag("Salvo", salvo);
    keys.real("SinkRate", sinkRate);
    keys.real("TurnCouplingRate", turnCoupling.rate);
    keys.whole("TurnCouplingSign", turnCoupling.sign);
    keys.flag("TurnCouplingActive", turnCoupling.active);
    keys.vector("SteeringPoint", steeringPoint.point);
    keys.flag("SteeringPointActive", steeringPoint.active);
    keys.whole("SteeringPointCountdown", steeringPoint.countdown);
    keys.real("CurrentSpeed", currentSpeed);
    keys.flag("GodMode", godMode);
    keys.whole("RememberedCockpit", rememberedCockpit);
    bindHandling(keys);
}

// The turn rates the computer pilot steers by are those of the last step
// that derived them, from the speed, health and load of that moment, or
// those a manoeuvre set; derived again at the load they would differ.
void TLPlaneUnitData::bindHandling(const TLPlaneFlightKeys& keys)
{
    __static_values& values = staticValues;
    keys.vector("HandlingBase", values.handlingBase);
    keys.vector("Handling", values.handling);
    keys.vector("ControlMoments", values.cm);
    keys.vector("ControlMomentRatios", values.cmRatio);
}

// The model by name, and this aircraft's last point asked of it: a model
// that sees a new point orders the move afresh, which the saved one would
// not have done.
void TLPlaneUnitData::saveFlightModel(const ObjectAttributeRef& node) const
{
    const TLDynamicModel* model = owner != nullptr ? owner->getDynamicModel() : nullptr;
    writeChildValue<StringAttribute>(node, "DynamicModel", model != nullptr ? model->getName() : std::string());
    const auto* plane = dynamic_cast<const TLPlaneDynamicModel*>(model);
    node->removeChild("LastFlyToPoint");
    if (plane != nullptr)
        node->addChild(writeVector3("LastFlyToPoint", plane->getLastFlyToPoint(owner->getNameRef())));
}

// The saved model is set as it stands: readying it would start the motion
// just read from rest.
void TLPlaneUnitData::restoreFlightModel(const ObjectAttributeRef& node)
{
    if (owner == nullptr)
        return;
    const std::string name = readChildValue<StringAttribute>(node, "DynamicModel", std::string(), false, FLIGHT_RESTORE);
    TLDynamicModel* model = owner->getDynamicModel();
    if (!name.empty() && (model == nullptr || model->getName() != name))
    {
        TLDynamicModel* saved =
            theTLDynamicModelManager != nullptr ? theTLDynamicModelManager->getModel(name).get() : nullptr;
        auto* advanced = dynamic_cast<TLPlaneAdvancedDynamicModel*>(saved);
        if (saved == nullptr)
            logWarning(FLIGHT_RESTORE, "aircraft '" + owner->getNameRef() + "': no flight model '" + name
                                           + "'; it keeps the one it was built with");
        // The advanced model flies the airframe's parts, which only it reads
        // when it is given the aircraft: without them the body weighs nothing.
        else if (advanced != nullptr && components.empty())
            logWarning(FLIGHT_RESTORE, "aircraft '" + owner->getNameRef() + "': its airframe has no parts for '"
                                           + name + "' to fly; it keeps the model it was built with");
        else
        {
            owner->DynamicModel = saved;
            model = saved;
            if (advanced != nullptr)
                advanced->computeMassProperties(*owner);
        }
    }
    auto* plane = dynamic_cast<TLPlaneDynamicModel*>(model);
    if (plane == nullptr)
        return;
    // A missing point is the one a model gives an aircraft it never saw.
    const ObjectAttributeRef saved = objectChild(node, "LastFlyToPoint", false, FLIGHT_RESTORE);
    Ogre::Vector3 point = saved ? readVector3(saved, Ogre::Vector3::ZERO) : Ogre::Vector3::ZERO;
    if (!OgreExt::isFinite(point))
    {
        logWarning(FLIGHT_RESTORE, "'LastFlyToPoint' is no usable point; read as zero");
        point = Ogre::Vector3::ZERO;
    }
    plane->setLastFlyToPoint(*owner, point);
}

void TLPlaneUnitData::saveRack(const ObjectAttributeRef& node) const
{
    node->removeChild("Rack");
    const ObjectAttributeRef rack(node->createChild(ATTR_OBJECT, "Rack"));
    writeChildValue<IntegerAttribute>(rack, "Variant", rackVariant);
    const ObjectAttributeRef pieces(rack->createChild(ATTR_OBJECT, "Pieces"));
    for (const auto& [type, counts] : countHungPieces())
    {
        const ObjectAttributeRef groups(pieces->createChild(ATTR_OBJECT, type));
        for (std::size_t i = 0; i < counts.size(); ++i)
            writeChildValue<IntegerAttribute>(groups, SavedKeys::indexName(i), counts[i]);
    }
}

void TLPlaneUnitData::restoreRackNode(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef rack = objectChild(node, "Rack", false, FLIGHT_RESTORE);
    if (!rack)
        return;
    const std::int32_t variant = readChildValue<IntegerAttribute>(rack, "Variant", rackVariant, false, FLIGHT_RESTORE);
    RackCounts hung;
    const ObjectAttributeRef pieces = objectChild(rack, "Pieces", false, FLIGHT_RESTORE);
    if (pieces)
        for (auto child = pieces->childrenBegin(); child != pieces->childrenEnd(); ++child)
        {
            const ObjectAttributeRef groups = objectChild(pieces, child->first, false, FLIGHT_RESTORE);
            std::vector<std::int32_t>& counts = hung[child->first];
            // A group the rack has not keeps all it holds; more are warned of.
            for (std::size_t i = 0; groups && i < groups->childCount(); ++i)
                counts.push_back(
                    readChildValue<IntegerAttribute>(groups, SavedKeys::indexName(i), -1, false, FLIGHT_RESTORE));
        }
    restoreRack(variant, hung);
}
