#pragma once

#include "AIUnit.h"
#include "AIUnitLink.h"
#include "ObjectAttribute.h"
#include "ScriptTarget.h"
#include "TLNodePlace.h"
#include "TLTacticalObject.h"
#include "TLUnitComponent.h"
#include "TextConvert.h"

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LineBatch;
class WideBatchLine;
class WidePolyline;

namespace Ogre
{
class Entity;
class ParticleSystem;
class SceneNode;
class TextureUnitState;
}

// A unit of the tactical battle: ship, aircraft, gun, round, airfield or a
// part mounted on one.  It holds the unit's data and flags, builds its scene
// nodes and level-of-detail models from its template, and is the tactical
// object through which picking, the editor and the scripts reach it.  Only
// the unit manager creates units (then calls buildFromPrototype) and it owns
// them all, mounted ones included.  Main thread only.
class CargoHold;
class AIOrdersQueue;
class TLBombUnitPath;
class TLDynamicModel;
class TLPlaneUnitData;
class TLUnitAmmo;
class TLUnitController;
class TLUnitListener;
class TLUnitGrid;
class TLUnitGunFlash;
class TLUnitHost;
class TLUnitMovableComponentManager;
class SLMen;
class TiXmlElement;
class UnitMeshBatch;
class TLUnitCockpitManager;
class TLUnitCockpit;

// What a loaded unit links to by name, kept from its `load` until its
// `resolveUnitLinks`, when every unit of the battle exists again.
struct TLTargetLink
{
    std::string TargetName;
    // The target is also the one the unit shoots at.
    bool ShootTarget = false;
    // Else the unit it shoots at, empty for none.
    std::string ShootTargetName;
};

class TLUnit : public AIUnit, public TLTacticalObject, public ScriptTarget
{
public:
    // Bits of Flags.
    enum : std::uint32_t
    {
        UF_SELECTABLE = 0x1,
        UF_UPDATEABLE = 0x2,
        UF_REMOVE = 0x4,
        UF_EDITABLE = 0x8,
        UF_TORPEDO_VARIANT = 0x10,
        UF_REFLECTABLE = 0x20,
        UF_SHIP = 0x40,
        UF_IS_PLANE = 0x80,
        UF_PLAYER_FLOWN = 0x100,
        UF_PRIMARY_WEAPON = 0x200,
        UF_AIRSTRIP = 0x400,
        UF_INACTIVE = 0x800,
        UF_FULL_DETAIL = 0x1000,
        UF_ZROTATABLE = 0x2000,
        UF_NO_SURFACE_EXPLOSION = 0x4000,
        // A missile is the projectile that does not burst on the surface.
        UF_MISSILE = UF_NO_SURFACE_EXPLOSION,
        UF_RETREATING = 0x8000,
        UF_LEFT_BATTLE = 0x10000,
        // Hides the order lines of a network move order, and makes a ship
        // turn on the spot towards its point without advancing.
        UF_TURN_IN_PLACE = 0x40000,
        UF_TORPEDO = 0x80000,
        UF_DROPPED_ROUND = 0x100000,
        UF_DEPTH_CHARGE = 0x200000,
        UF_TORPEDO_MARK = 0x400000,
        UF_STRIKE_CLASSED = 0x800000,
        UF_BIOLOGICAL_WARHEAD = 0x1000000,
        UF_ALL = 0xFFFFFFFF
    };

    // The unit's logic counts this many steps per second.
    static constexpr int STEPS_PER_SECOND = 33;
    // The key of a saved unit's node that says whether an AI record held the
    // unit: a weapon's shells and bombs, and a wreck, hang in none.
    static constexpr const char* SAVED_AI_HELD = "AIHeld";

    // `name` names the unit and its scene node, which is made under
    // `parentNode`; the template is completed in place with the values it
    // lacks, so that later units of it read them.
    TLUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);
    // Destroys the unit's nodes and models and takes it out of the registry.
    ~TLUnit() override;

    // AIUnit
    float getHealthFraction() const override;
    std::string getName() const override { return Name; }
    // Final, as the position getters below: searches over the battle call
    // them for every unit near, and a virtual call would read one more of its
    // cache lines first.
    std::int32_t getPlayerId() const final { return PlayerID; }

    // Builds what needs the template information, which the unit manager
    // stores between construction and this call.
    virtual void buildFromPrototype();
    const std::string& getNameRef() const { return Name; }
    AIOrdersQueue* getOrdersQueue() const { return OrdersQueue; }
    virtual void setVisibleName(const std::wstring& name) { VisibleName = name; }
    // The name the player reads in messages about the unit.  `useRecord`
    // asks for the campaign's name of the unit: the record's "Name" when the
    // unit has a record that names it, else the battle's own name.
    void getVisibleName(std::wstring& out, bool useRecord) const;
    // The pointer's hint over the unit: its display text framed by the
    // level's hint texts.
    StringW getHintText() const;
    // What a sight writes beside the unit: its visible name (its template's
    // without one), ". ", the level's distance text and the whole units to
    // `point`.  The player is not needed.
    StringW getDistanceText(std::int32_t player, const Ogre::Vector3& point) const;
    // The crew's experience; a value below 1 is first replaced by the crew's
    // common experience or, without a crew, by a seasoned crew's 2.5, and
    // kept.
    float getExperience();
    virtual void disableLod4(int) { IsLod4Enabled = false; }
    virtual void setUpdateInterval(float interval) { UpdateInterval = interval; }
    // The target's position while there is a target, else MovePoint.
    virtual const Ogre::Vector3& getMovePosition() const;
    virtual bool isStay() const { return false; }
    virtual void setStatusString(const std::string& status) { UntiStatusString = status; }
    // A mission file's element of this unit, for kinds that keep more there
    // than the common fields (an airfield its strip points).
    virtual void readStripPointsXml(const TiXmlElement* element) { (void)element; }
    virtual void setClearPathPointsWhenAttack(bool clear) { ConcrettePathPointsSetClearWhenAttack = clear; }
    // A patrol route, which only ships and aircraft sail or fly; every other
    // kind ignores both, so a script may hand them to any unit.
    virtual void pathPointAdd(const Ogre::Vector3& point, bool cyclic)
    {
        (void)point;
        (void)cyclic;
    }
    virtual void pathPointClear() {}
    // Copies the attack point; false when there is none (zero).
    virtual bool getAttackPoint(Ogre::Vector3& point) const;
    virtual float getSpeed() const { return Speed.length(); }
    virtual bool isMoving() const { return !isStay(); }

    // Orders (TLUnitOrders.cpp).  The kinds override the real motion; the
    // base keeps the target state that every kind shares.
    void attackUnit(AIUnit* target, bool giveToSubUnits) override;
    // The AI's order of coordinates: `b` is the engine's z, `c` the height.
    void setPosition(double a, double b, double c) override;
    void setSpeedCoeff(double coeff) override;
    void onUnitRemoved(AIUnit* unit) override;
    void disableFire() override;
    void enableFire() override;
    // Clearing a target takes both order lines away.
    virtual void setTargetUnit(TLUnit* target);
    // A point moved more than 50, or cleared, takes both order lines away.
    virtual void setTargetPosition(const Ogre::Vector3& point);
    // The base only takes both order lines away; the kinds move.
    void moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser) override;
    // ZERO when the unit has neither a target unit nor a target point.
    virtual Ogre::Vector3 getTargetPosition() const;
    virtual Ogre::Vector3 getLeadPosition(const TLUnit& target) const { return target.getPosition(); }
    // Where the current weapon must aim to meet `target`; ZERO without a
    // weapon.  The answer is also cached in the target, which is saved, so
    // only logic asks this; drawing asks `getAimPointFor`.
    virtual Ogre::Vector3 getShootPoint(TLUnit& target) const;
    // The same point, leaving the target untouched.
    Ogre::Vector3 getAimPointFor(const TLUnit& target) const;
    // Radians either side of the heading, compared without wrapping at ±π.
    // ZERO asks about the target unit; false when there is none.
    virtual bool isTargetInSector(float maxAngle, const Ogre::Vector3& point) const;
    // A script's list of names to attack one after the other.
    virtual void attackTargets(const std::vector<std::string>& names);
    virtual void attackUnitWithSubUnits(TLUnit* target);
    // A ship points its guns at the unit (null clears them); other kinds
    // ignore it.
    virtual void setGunTarget(TLUnit* target) { (void)target; }
    // `value` is how good a target the unit is to this kind (larger is
    // better); it is only written when `computeValue` asks for it.
    virtual bool canAttackUnit(TLUnit* target, float& value, bool computeValue);
    // The level distance beyond which `canAttackUnit` with `computeValue`
    // refuses every unit and leaves nothing behind that a later answer
    // reads: the target search then asks the unit grid for the units within
    // it instead of walking the battle.  Negative: no such bound.
    virtual float targetSearchReach() const { return -1.0f; }
    // The second target of a kind that keeps one; the base keeps none.
    virtual void setAttackedUnit(TLUnit* unit) { (void)unit; }
    virtual void attackPosition(const Ogre::Vector3& point, bool withSubUnits);
    virtual void stopAttackPosition(bool withSubUnits);
    virtual void stop(std::int32_t unusedA = 0, std::int32_t unusedB = 0);
    virtual void moveRelative(const Ogre::Vector3& offset, std::int32_t option);
    // Along the heading flattened onto the water, at height 0.
    virtual void moveByDirection(float distance, std::int32_t option);
    virtual void setSpeed(float speed) { Speed = Ogre::Vector3(speed, 0.0f, 0.0f); }
    virtual void setScriptOnReachPoint(const std::string& script, const Ogre::Vector3& point, float radius);
    // Remembers the shooter of a projectile by name too, so that a shooter
    // removed meanwhile is found gone instead of dangling.
    void setUnitWhoThrowBomb(TLUnit* shooter);
    TLUnit* getUnitWhoThrowBomb();
    void setRangeExplosion(float distance, const std::string& effect, float radius, float damage);
    // Withdraws the unit from the battle; the kinds that can leave override it.
    virtual void retreat() {}
    // What the moving kinds answer for themselves; a plain unit stands.
    virtual bool isMovable() const { return false; }
    virtual float getMaxSpeed() const { return 2.0f; }
    virtual float getMinSpeed() const { return 2.0f; }
    // Only aircraft land, carry a strike weapon without rounds, hang a rack
    // variant or take a script's release point.
    virtual void resetLandingState() {}
    // The unit a ship escorts on the player's order; other kinds keep none.
    virtual void setFollowUnit(TLUnit* unit) { (void)unit; }
    virtual bool hasStrikeWeapon() const { return false; }
    // Rounds of any kind left; only aircraft keep count of theirs.
    virtual bool hasAnyAmmo() const { return false; }
    // Chance that `hits` small-calibre hits set the fuel on fire; only
    // aircraft carry tanks that bullets reach.
    virtual float getFireChance(std::int32_t hits) const
    {
        (void)hits;
        return 0.0f;
    }
    // A ship whose template class is a submarine's.
    virtual bool isSubmarine() const { return isShip() && getUnitClass() == 6; }
    // One of its living guns throws depth charges.
    virtual bool canAttackSubmarines() const;
    // Under way to a point it was ordered to; a plain unit stands.
    virtual bool hasMoveOrder() const { return false; }
    // Only aircraft dive onto their targets.
    virtual void setKamikaze(bool on) { (void)on; }
    virtual std::int32_t getRackAirplane() const { return -1; }
    virtual void setThrowBombRadius(float radius) { (void)radius; }
    virtual void setThrowBombHeight(float height) { (void)height; }
    // The unit is out of the battle: hidden with its sub-units and no longer
    // selectable or updated, only drawn.  With `withMessage` the local
    // player reads that it retreated.
    void leaveBattle(bool withMessage);
    // Picks an enemy to attack, or none (TLUnitChooseTarget.cpp).  Draws once
    // from the synchronised stream when it has to choose among candidates.
    virtual void chooseTarget();

    // Replaces the turn a falling unit makes per second about its own axes.
    void setRotation(float x, float y, float z) { Rotation = Ogre::Vector3(x, y, z); }
    // Drops the chosen vector components of the node's orientation (w stays)
    // and renormalises, so that a script can undo a tilt it does not want.
    void resetOrientation(bool x, bool y, bool z);

    // The sub-unit tree.  Every unit of it belongs to the unit manager; the
    // tree only links them.
    using SubUnitTest = std::function<bool(const TLUnit&)>;
    virtual void setParent(TLUnit* parent) { Parent = parent; }
    // Mounts the unit and gives it this unit's owner.
    void addSubUnit(TLUnit* unit);
    // The direct sub-unit built from that slot; null for an empty name.
    TLUnit* getSubUnit(const std::string& slotName) const;
    // Null for a top-level unit.
    TLUnit* getTopParent() const;
    // A top-level unit is its own root unless `nullWhenTop`.
    TLUnit* getRootUnit(bool nullWhenTop);
    // Null unmounts every sub-unit and takes them out of the battle.
    void removeSubUnit(TLUnit* unit);
    // The whole tree, children before their parent, filtered by `test`.
    std::vector<TLUnit*>& getAllSubUnits(std::vector<TLUnit*>& list, const SubUnitTest& test);
    // The airstrips of the tree (the unit's own included), children before
    // their parent: where aircraft sent to the unit land.
    std::vector<TLUnit*> getAirstrips();
    // Every unit below this one; each level's direct sub-units in reverse.
    void collectSubUnits(std::vector<TLUnit*>& list) const;
    void setFlags(std::uint32_t bits);
    void resetFlags(std::uint32_t bits);
    void setFlagBits(std::uint32_t bits, bool on);
    bool hasFlagsInTree(std::uint32_t bits) const;
    void setFoolKoef(float koef);
    // Hands the tree to another player; with `registerUnit` a ship or an
    // aircraft also moves between the players' lists and groups.
    void setPlayerId(std::int32_t player, bool registerUnit);
    bool isMine() const;
    // A target-only unit neither acts nor is updated.
    void setIsTarget(bool on);
    // The network player who steers the unit: its owner, or the seat that
    // flies or commands it (a gun asks for its top parent's seat).
    std::int32_t getControllingPlayer() const;
    // Whether this machine steers the unit.
    bool isControlledLocally() const;
    // 0 fighter (and anything unknown), 1 bomber, 2 scout, 3 carrier,
    // 4 battleship, 5 cruiser or destroyer, 6 submarine, 7 transport.
    std::int32_t getUnitClass() const;
    // Leaves `out` empty when every class is alike to this unit.
    void filterTargetsByPriority(const std::vector<TLUnit*>& candidates, std::vector<TLUnit*>& out) const;
    void setSubUnitsUpdateInterval(float interval);
    // Wakes the sub-units up unless they are still awake, and keeps them so.
    void activateSubUnits();

    // TLTacticalObject
    const std::string& getTypeName() const override;
    const std::string& getObjectName() const override { return Name; }
    const TLUnitTemplateInfo* getTemplateInfo() const override { return getTemplateParams(); }
    float getWeightedHealth() const override;
    void setHealthFraction(float value) override;
    void remove() override {}
    void translate(const Ogre::Vector3& delta) override;
    void yaw(Ogre::Real angle) override;
    void pitch(Ogre::Real angle) override;
    void roll(Ogre::Real angle) override;
    // The editor's copy (TLUnitClone.cpp): a new unit of the same type and
    // player a little ahead of this one, set on the ground, taking this
    // unit's status text and its place in the local player's selection.
    // The offset handed in is not read: the copy always stands 20 ahead.
    void clone(const Ogre::Vector3& offset) override;
    // Where the unit stands now, drawn or not: a unit carried by another
    // reads its place through its carrier's present one.
    const Ogre::Vector3& getPosition() const final;
    // Where one of the unit's own nodes stands now; a part of the full
    // model stands where it would while the far model shows instead.
    TLNodePlace getCurrentPlaceOf(const Ogre::Node& node) const;
    void setPosition(const Ogre::Vector3& position) override;
    void assignPosition(double x, double y, double z) override;
    const Ogre::Quaternion& getOrientation() const final;
    Ogre::SceneNode* getSceneNode() const final { return mRootUnitNode; }
    const std::string& getPrototypeName() const override { return TemplateName; }

    // Selection (TLUnitMarks.cpp).  A player index outside 0..8 uses entry 8.
    // Asks the unit manager to select the unit by name, which in a network
    // game is a command every machine runs.
    void selectForPlayer(int player) override;
    bool isSelectable() const override;
    // What the selection code runs once it has taken the unit: the local
    // player also gets a mark under the unit's node.
    void select(int player);
    void unselect(int player);
    bool isSelected(int player) const;
    // By the player this machine plays.
    bool isSelectedLocally() const;
    // The unit's graphics update draws its order lines: it always shows
    // them, or it is selected here and neither it nor the manager hides them.
    bool showsOrderLines() const;
    // White when asked for, else green for the local side and red for others.
    std::string getSelectionMaterial(bool white) const;
    // The mark keeps a steady size on the screen: 0.05 of the camera's
    // distance, never smaller than the unit.
    void updateSelectionMarkSize();

    // Order lines and gun lines (TLUnitLines.cpp): looks only, never read by
    // the battle.  Ships draw in the manager's batch "DirectUnitArrow", every
    // other unit in "DirectSubUnitTargetArrow"; a missing batch draws nothing.
    void removeMoveLine();
    void removeAttackLine();
    // Once per graphics frame for a ship or an aircraft whose lines are
    // shown: the green (blue) line towards where it goes and the red line
    // towards what it attacks, each growing out of the unit.
    void updateTargetLines();
    // Every update of the manager: one aim line and one reload bar per gun
    // mounted directly on the unit that aims, while the local player has
    // the unit selected.
    void updateGunLines();
    // A gun's aim line and reload bar (background and progress), owned.
    struct GunLineRecord
    {
        TLUnit* gun = nullptr;
        std::unique_ptr<WideBatchLine> aim;
        std::unique_ptr<WideBatchLine> reloadBackground;
        std::unique_ptr<WideBatchLine> reloadProgress;
    };
    void clearGunLines();
    bool hasGunLines() const { return !GunLines.empty(); }
    void showAttackPointIndicator();
    void removeAttackPointIndicator();
    // The indicator name a script put on the unit; it is emptied.
    std::string takeIndicatorName();
    // The points of the way still to go, from the unit on, up to `share` of
    // its length; false when the kind keeps no route.
    virtual bool getRouteSection(std::vector<Ogre::Vector3>& list, float share) const
    {
        (void)list;
        (void)share;
        return false;
    }
    // The second unit a kind attacks besides its target; the base keeps none.
    virtual TLUnit* getAttackedUnit() const { return nullptr; }
    // An aircraft on its way down to an airfield or the water.
    virtual bool isLanding() const { return false; }
    // Paints the side's insignia on the parts "L2_Logo_*" and the two digits
    // `first` and `second` (each mod 10) on the number plates.  Always true.
    bool setMarkings(const std::string& material, std::int32_t first, std::int32_t second);

    // An entity of `meshName` from the node's scene manager, or null (a
    // warning) when the mesh cannot be loaded; null for a null node or an
    // empty name.  Not attached.
    static Ogre::Entity* createEntity(Ogre::SceneNode* node, const std::string& entityName,
                                      const std::string& meshName);
    // What a template's transform may hold without stopping the engine: a
    // place within the battle, a usable scale, a turn of finite angles.
    enum class TransformPart { PLACE, SCALE, TURN };
    static bool fitsTransform(TransformPart part, const Ogre::Vector3& value);

    // What the unit's engine objects are named after: its name, or a unique
    // variant of it while a removed unit's objects still hold the name.
    const std::string& getEngineName() const;

    // Meshes that failed to load once are never tried again in this process.
    static bool isMeshKnownMissing(const std::string& meshName);
    static void addKnownMissingMesh(const std::string& meshName);
    // For a process whose archives changed: a mesh missing before may be there.
    static void forgetKnownMissingMeshes();

    // The model: a tree of parts built from the template's "Components".
    // The unit owns its top-level parts; each part owns its children.
    void addComponent(TLUnitComponent* component);
    // Depth first over the whole tree.
    TLUnitComponent* getComponent(const std::string& name) const;
    TLUnitComponent* getTopComponent(const std::string& name) const;
    // Every part for an empty prefix.
    std::vector<TLUnitComponent*> getComponentsByPrefix(const std::string& prefix) const;
    // Deletes the first part of that name; at the top level every one of it.
    void removeComponent(const std::string& name, bool detach);
    TLUnitComponentIterator componentsBegin() const { return TLUnitComponentIterator(&Components, false); }
    TLUnitComponentIterator componentsEnd() const { return TLUnitComponentIterator(&Components, true); }
    // Builds a part (and its sub-parts) from one child of the template's
    // "Components", completing the template in place.  Null when the port
    // makes no part; throws (code 9) for an unknown numeric "Type".
    TLUnitComponent* createComponent(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                     const std::string& name, bool buildSubComponents);
    // Hides (or shows again) the model of the part of that name with its
    // children; false when the unit has no such part with a model.
    bool hideComponentModel(const std::string& name, bool hide);
    // An engine part's glowing texture layer, which only aircraft animate.
    virtual void addEngineTexture(Ogre::TextureUnitState* layer) { (void)layer; }
    // The layer's part leaves the unit and takes its materials with it.
    virtual void removeEngineTexture(Ogre::TextureUnitState* layer) { (void)layer; }
    // The fuel the aircraft can hold changed (a drop tank was hung); only
    // aircraft keep a maximum to recompute.
    virtual void updateMaxFuel() {}
    // Effect ports that make no effect hand their port here; only guns use it.
    virtual void applyTemplateTransform(const ObjectAttributeRef& port) { (void)port; }
    // A device mounted at a port of its carrier reads the port's limits
    // (arcs, elevation) here; only guns and radars have any.
    virtual void loadPortLimits(const ObjectAttributeRef& port) { (void)port; }

    // The unit's own effects, each on a node of its own under the unit's node.
    Ogre::ParticleSystem* attachParticleSystem(const std::string& name, const std::string& templateName,
                                               const Ogre::Vector3& position, const Ogre::Quaternion& orientation);
    Ogre::ParticleSystem* attachParticleSystemAuto(const std::string& templateName);
    // False when the unit has no such effect.
    bool detachParticleSystem(Ogre::ParticleSystem* system, const std::string& name);
    std::vector<Ogre::ParticleSystem*>& getComponentEffects(std::vector<Ogre::ParticleSystem*>& list,
                                                            const std::string& prefix) const;
    void detachAllComponentEffects();
    // The effects of every part named `componentName`, this unit's first,
    // then its sub-units' (a torpedo's spray, a ship's wakes).
    std::vector<Ogre::ParticleSystem*> getParticleSystemsOf(const std::string& componentName) const;
    // From the hit bubbles of the plain mesh parts; 25 without any.
    float computeBoundingRadius();
    // Every part of the tree, then the unit, gets `health`; a unit without
    // parts keeps its health.
    void setHealthWithComponents(float health);
    void setBoundingBoxFromRadius();

    // Motion.  The current controller is told when it starts and stops
    // moving the unit; suspended ones wait at the back of ControllerStack.
    void setController(TLUnitController* controller);
    TLUnitController* getController() const { return Controller; }
    // Suspends the current controller (null too) behind whoever takes the
    // unit over next.
    void saveController() { ControllerStack.push_back(Controller); }
    // Brings back the controller suspended last, without telling it again;
    // the number of controllers taken off the stack (0 when none waits).
    int popController();
    // The flight model that steers the unit, or null.
    TLDynamicModel* getDynamicModel() const { return DynamicModel; }
    // Null until a flight model is first attached to the unit.
    TLPlaneUnitData* getPlaneData() const { return PlaneData; }
    // One logic step: moving parts, controller, reload countdowns, then the
    // graphics.  False when the unit is finished and is to be removed.
    virtual bool update();
    // The end of the unit's step: the wreck's and the collision pause's
    // countdowns, the reach-point script, and the picture.  Only the step
    // calls it.  False when finished.
    virtual bool graphUpdate();
    // The picture alone, as this machine's camera sees the unit: model
    // detail, visibility, shadow and sound places.  No countdown, script or
    // other step state moves, so a camera may call it whenever it likes.
    void refreshPicture();
    // Listeners are told, in no set order, when the unit is destroyed; none
    // is owned, and adding one twice keeps one entry.
    void addListener(TLUnitListener* listener);
    void removeListener(TLUnitListener* listener);
    // Accepted for the cameras that ask it of a unit they follow; the
    // engine picks the mipmaps itself, so nothing changes.
    void setMipmapsEnabled(bool enabled) { (void)enabled; }
    virtual bool isCannon() const { return false; }
    // Within `radius` horizontally; a negative radius is BoundingRadius + 20.
    bool isReachPoint(const Ogre::Vector3& point, float radius) const;
    // "DisableLodSwitching" is read on the first graphics update of the
    // process; tests that switch it make it read again.
    static void forgetLodSwitchingOption();

    // Scene.  The far and middle models replace the full one under the
    // unit's node; level 0 full, 1 middle, 2 far.
    void createUnitNode();
    void setCurrentModelNode(Ogre::SceneNode* node);
    virtual void setLODLevel(std::int32_t level);
    // 96 draws the unit in the cockpit pass, 50 in the main one; meshes
    // made for the far view keep their own queue.
    void setRenderQueue(std::int32_t queue, bool flag);
    // The unit's crew places; made on the first request with `create`,
    // null until then.
    TLUnitCockpitManager* getCockpitManager(bool create);
    // The active crew place; null without a manager or an active one.
    TLUnitCockpit* getActiveCockpit() const;
    // The manager advances the unit's clock here every step, and the
    // flashes' time by the frame's.
    void updateGunFlashes(float dt);
    // Gun kinds make the flashes of their muzzles once they first fire.
    virtual void createGunFlashes() {}
    virtual void clearGunFlashes();
    // A gun whose flashes may go after a long silence.
    virtual bool gunCheck() const { return false; }
    void hide(std::int32_t unused = 0);
    // The batched small meshes leave the scene while a cockpit is shown and
    // come back only when they were shown before.
    void meshBatchHide();
    void meshBatchShow();
    UnitMeshBatch* getMeshBatch() const { return MeshBatch.get(); }
    // The prototypes' merged geometry of this battle is let go.
    static void clearMeshBatches();
    // "UnitDPortsEnabled" is read on the first batched part of the
    // process; tests that switch it make it read again.
    static void forgetMeshBatchOption();
    void setVisible(bool visible);
    void setVisibleWithSubUnits(bool visible, bool withSubUnits);
    // Shows the unit when the local player sees it, else hides it.
    void updateVisibility(std::int32_t unused = 0);
    void updateSoundPositions();
    float updateHeightOverLand();
    // Some hit bubble of a mesh part meets the terrain.
    bool isTouchingLand() const;

    // Death (TLUnitDeath.cpp).  The one way a unit dies, whatever killed
    // it: it becomes a wreck of no player that falls under "Gravity" and
    // takes its sub-units with it.  `killer` is the player whose unit caused
    // the death, -1 when unknown; `cause` is what the battle statistics
    // count it as; `shatter` breaks the wreck apart.  A second call does
    // nothing.  A unit without parent draws two numbers for its spin.
    virtual void makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause);
    // Every player who has the unit selected lets it go, on this machine:
    // what runs in lock-step on every machine alike.
    void unselectEverywhere();
    // A static object linked with this unit was destroyed; kinds that
    // depend on a building (an airfield on its hangar) react.
    virtual void onLinkedObjectDestroyed(const std::string& objectName) { (void)objectName; }
    // The unit was taken out of the battle's registry: it gets no step
    // again, so what it keeps in the battle under names of its own leaves now.
    virtual void onLeftBattle() {}
    // The battle is over while something still holds the unit: everything
    // the battle made for it (nodes, effects, marks, sounds, player slots)
    // goes now, while the battle's scene and managers still exist, so that
    // the holder may drop the unit whenever it likes.  The unit is a husk
    // afterwards, fit only to be dropped; a second call does nothing.
    virtual void releaseBattleObjects();
    // Shoots a sub-unit off as a smoking piece of wreckage; false when it is
    // none of this unit's sub-units or no "Gravity" is registered.
    bool killSubunit(TLUnit* subUnit);
    // Separates a direct sub-unit, which keeps its place in the world,
    // leaves with a small push and dies; false when it is none.
    bool freeSubUnitFromMe(TLUnit* subUnit);
    // The aircraft's pilot speaks on an event; other kinds stay silent.
    virtual bool playSoundOnEvent(std::int32_t event)
    {
        (void)event;
        return false;
    }

    // Damage (TLUnitDamage.cpp).  Each draws from the synchronised stream
    // in the order of the unit's parts.
    // The toll of leaving the battle: up to the whole maximum health.
    void makeRandomDamageOnRetreatToSelf();
    // Between `a` and `b` off every damageable plain part, or off the unit
    // when it has no parts and `perPart` is false.
    void makeDamageToAllComponents(float a, float b, bool perPart);
    // Hundredths of `a` and `b`: off `part` when given (whatever it is),
    // else off every damageable plain part but "Hull_Safe", or off a unit
    // without parts.  `player` is credited with a kill, which the battle
    // statistics count as `cause` (as for `makeMeDead`).
    void debugMakeRandomDamageToComponents(float a, float b, TLUnitComponent* part, std::int32_t player,
                                           std::int32_t cause = 0);
    // Destroys plain parts: the leaves only, or each with ten chances of one
    // in ten; then the unit's own effects go.
    void breakApart(bool leavesOnly);
    void setFireOnBoard(bool on) { IsFireOnBoard = on; }
    // A burst of small-calibre fire from this unit spread over `target`'s
    // damageable parts, until the first part it destroys; true when it
    // destroyed one.  One draw per damaged part.
    bool bulletHit(TLUnit* target, float damage, const Ogre::Ray& ray, bool withDebris, std::int32_t shooter);
    // The dust or splash of a burst where this gun's line of fire meets the
    // land or the sea, about once in five calls; only for the guns of the
    // aircraft the local player flies, and only with the level's
    // "BulletsFromAirToLand" on (TLUnitGunImpact.cpp).  Picture only.
    void showGunImpact();
    // That switch is read once per run of the program; tests start each case
    // from an unread value.
    static void resetGunImpactSetting();

    // Gun fire (TLUnitFire.cpp).  The common fire step of a unit with guns:
    // `value` goes on to the sub-units unchanged, `wantsToFire` is the wish
    // to fire as an integer.  An aircraft fires its primary weapons; a gun
    // keeps its effect and sound in step with the firing and resolves a
    // burst against the nearest enemy aircraft on its line of fire.
    void fire(std::int32_t value, std::int32_t wantsToFire) override;
    // One burst of a small-calibre gun at an aircraft, paced by the gun's
    // rate of fire; a unit that is no gun draws one number and stops.
    void fire2AirSmallCaliber(TLUnit* target, const Ogre::Ray& ray);
    // "<unit>_gun" from "cen_machinegun", made disabled on first use; null
    // while particle systems are off.
    Ogre::ParticleSystem* getMachineGunEffect();
    // Stores the reload time; a gun steered here, or an aircraft through the
    // gun its player fires, sounds its reload.
    void playReloadSound(float reloadTime);
    // The record whose gun sound a click or a reload plays: a gun's own, an
    // aircraft's active gun's; null for anything else.
    const TLUnitTemplateInfo* getFiredGunInfo() const;
    // An aircraft reacts to being fired at; the others ignore it.
    virtual void onFiredAt(TLUnit* shooter) { (void)shooter; }

    // Impact (TLUnitImpact.cpp).  A projectile ends in the water or on land:
    // its explosion (one on land, each in the water), its death and its
    // crash.  Answers `onLand`, or the battle's biological hits after one.
    bool bombMakeExploByWaterOrLand(bool onLand);
    // The falling bomb's ribbon takes the point; false, with the ribbon
    // gone, while the level's setting is off.
    bool updateBombPath(const Ogre::Vector3& point);
    TLBombUnitPath* getBombPath() const { return BombPath; }
    void destroyBombPath();
    // Sounds (TLUnitSounds.cpp); sound only, never logic.
    // What releasing `dropped` sounds like: a missile's or a torpedo's
    // launch, or the fall of a bomb from the local player's aircraft.  The
    // unit's ammunition calls it on the projectile itself, so `dropped` is
    // this unit; guns show their launch effect instead.  The place the
    // projectile leaves from; ZERO for a null projectile.
    virtual Ogre::Vector3 addDropUnitSpecialEffect(TLUnit* dropped);
    // The looping sound of a set of moving parts starting to move (kind 0
    // up, 2 down): the set's sound before is stopped first; only a unit a
    // player flies plays one.
    void playMovingPartSound(const std::string& setName, std::int32_t kind);
    // The volume factor of a gun's fire by the calibre of the rifle type.
    static float getGunSoundVolume(const std::string& rifleType);
    // The explosion template and volume that the place ("ground", "water",
    // "missile") and the projectile's energy call for.  `volume` is left
    // alone by a nuclear blast without attenuations and by an unknown place.
    void chooseExplosionSound(const std::string& place, std::string& name, float& volume);

    // Weapons (TLUnitWeapons.cpp): ammunition, releasing projectiles, gun
    // readiness, class parameters and upgrades.
    // Made on first use with the unit as owner; deleted with the unit.
    TLUnitAmmo* getAmmo();
    // Null while the unit has no ammunition object; never makes one.
    const TLUnitAmmo* findAmmo() const { return mUnitAmmo; }
    // 0 while the unit has no ammunition object yet.
    virtual float getAmmoFraction() const;
    bool canDropBomb() const override;
    bool canLaunchAmmo() const override;
    // Each answers whether the unit may drop or launch, not whether a
    // projectile came out.  A ship hands both to its guns.
    virtual bool tryDropBomb();
    virtual bool tryLaunchAmmo();
    // One projectile once the drop countdown has run out; a gun picks its
    // shell by its target.  Draws one number for the countdown and, for a
    // gun without target or aiming at a ship, one for the shell order.
    virtual void dropBomb();
    // One torpedo or shell of the launcher's type once the launch countdown
    // has run out: one draw, two for a gun.
    virtual void launchAmmo();
    // A gun aims and throws what it releases; nothing for other kinds.
    virtual void letsCannonThrowThisBomb(TLUnit* projectile, const Ogre::Vector3& offset)
    {
        (void)projectile;
        (void)offset;
    }
    // Steps a gun waits between two launches; guns keep their own.
    virtual float getTimeToReloadBombMax() const { return 0.0f; }
    // A script's reload of `steps` for a launcher and every unit below it;
    // a gun carrying a loaded drop unit hides it for the reload but the
    // last 50 steps.
    void setRocketsReloadTime(float steps);
    // Runs the reload countdown and the firing limit of the unit the local
    // player flies; with `checkOnly` it changes nothing and draws nothing.
    // Otherwise one discarded draw while reloading or ready keeps every
    // machine at the same place of the table.
    bool canFireNow(std::int32_t player, bool trigger, bool showMessages, bool checkOnly);
    // The game parameters' "Ammos." entry of the unit's own type, for units
    // that are projectiles themselves.
    virtual void loadClassParams();
    // The armament a kind takes at the end of the set-up; none here.
    virtual void armAtActivation() {}
    // Armour and explosives from the owner's technologies; every run
    // multiplies again.
    virtual void applyUpgrades();
    // Whether the end of a battle's activation sets the unit up again: the
    // ammunition of its type, then applyUpgrades, then its armament.  Plain
    // units do not ask for it.
    virtual bool asksForActivationSetUp() const { return false; }
    void setUpAtActivation();
    // How often applyUpgrades ran: each run multiplies the armour again.
    std::int32_t UpgradeRuns = 0;

    // The largest calibre under 500 among the living guns mounted directly
    // on the unit; 0 without any.
    float getMaxCaliber() const;
    // Fuel as an amount: its share of MaxFuel, at most full; a unit without
    // tanks (MaxFuel 0) holds none.
    void setFuel(float amount);

    // What the information panel tells of the unit (TLUnitInfoValues.cpp).
    // Each looks at the living sub-units mounted directly on the unit.
    // The crew's head count by kind, seamen, pilots, engineers, soldiers,
    // each with the campaign's short name of the kind; empty without a crew.
    StringW getCrewCountText() const;
    // The longest reach of the guns, or the template's fire range without
    // any; `maxAirRange` becomes the longest current range of a gun that
    // fires at aircraft, -1 without one.
    float getMaxFireRange(float& maxAirRange);
    float countGuns() const;
    // `maxRange` becomes the longest range of them, 0 without any.
    std::int32_t countRadars(float& maxRange) const;
    // Only a ship lays its guns on a target of its own.
    virtual bool isAttackingTarget() const { return false; }

    // The campaign's record of the unit (TLUnitStrategic.cpp).  Nothing
    // happens without StrategicRecord.  Taking it, right after the record is
    // set, gives the unit the campaign's health, fuel, crew and cruising
    // speed; the kinds that read more call it first.  The crew is made
    // without a draw, so the campaign's random future stays as it was.
    virtual void takeStrategicRecord();
    // Writes health, fuel, crew and whether the unit still fights back into
    // the record.  Health is the taken value times the share of it left, so
    // a unit that takes no damage writes what it took, and a second write
    // gives the latest state rather than a compounded one.
    virtual void writeBattleResult();
    // The record's health becomes 0 at once: the unit is lost to the
    // campaign even when the battle ends before it is gone.
    void writeOffStrategicRecord();
    // The titles (rank and name) of the persons aboard whom the campaign
    // knows, in name order; none without a record or persons.
    std::vector<StringW> getPersonTitles() const;
    // The same titles, one per line.
    StringW getCrewText() const;

    // Save and restore (TLUnitSave.cpp).  The kinds call these first and add
    // their own keys to the same node.  The node's plain attributes stay
    // bound to the unit's fields while the node lives: the tree must not
    // outlive the unit.  False when the root, the orders or a sub-unit fails;
    // what was written or read until then stays.
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    // The broken parts' share of a saved node (TLUnitBrokenParts.cpp): the
    // parts the unit lost, and the part of another unit it carries as
    // wreckage.  A load takes the lost parts off again quietly, without a
    // wreck or a draw, and builds the carried part anew from its template.
    void saveLostParts(const ObjectAttributeRef& node) const;
    void loadLostParts(const ObjectAttributeRef& node);
    // The names the node's lost parts list holds, in its order.
    static std::vector<std::string> readLostPartNames(const ObjectAttributeRef& node);
    void saveCarriedPart(const ObjectAttributeRef& node) const;
    void loadCarriedPart(const ObjectAttributeRef& node);
    // The target a loaded unit saved by name becomes a unit again; called
    // once every unit of the battle is loaded.
    bool resolveUnitLinks() override;
    enum SerializeMode : int
    {
        SERIALIZE_SAVE = 0,
        SERIALIZE_LOAD = 1
    };
    // Binds the unit's plain keys of the node to its fields.
    void serialize(const ObjectAttributeRef& node, int mode);

    // The unit's entry in a map's layout file (TLUnitRecreation.cpp): what
    // the editor keeps to make the unit again, under the object named by the
    // unit.  The kinds that keep more call these first.
    virtual void writeRecreationRecord(const ObjectAttributeRef& parent);
    // Always true.  The editor reads only the building mark: a map being
    // edited starts without motion or targets.
    virtual bool readRecreationRecord(const ObjectAttributeRef& entry);
    // The target and the shooter an entry named become units; called once
    // every unit of the layout exists.  Always true.
    virtual bool resolveTargetLink();
    // The node's "Position" and "Orientation" as the unit's place and turn;
    // a place outside the battle or a turn that is none is logged and gives
    // the origin or no turn.
    void loadPlacement(const ObjectAttributeRef& node);

    // Logs both counts when they differ; the level calls it when it ends.
    static void logConstructionCounts();
    static inline std::uint64_t mConstructorCalled = 0;
    static inline std::uint64_t mDestructorCalled = 0;

protected:
    const AIUnit* getPriorityOwner() const override;

private:
    std::vector<TLUnitListener*> mListeners;
    bool mBattleObjectsReleased = false;
    void tellBaseBattle(TLUnitHost* host) const;
    void readTimings();
    // A gun's launched round spreads by the distance to the target unit.
    void scatterLaunchedRound(TLUnit& projectile) const;
    void applyWarheadFlag();
    void placeFromTemplate();
    // `orientation` as the node can take it; `previous` for none at all.
    Ogre::Quaternion usableOrientation(const Ogre::Quaternion& orientation, const Ogre::Quaternion& previous) const;
    void applyTemplateFlags();
    void readBounds();
    void createFarModel(double scale);
    void createMiddleModel(double scale);
    void createShadowModel();
    void readVisibilityRange();
    void readUpdateInterval();
    // A detached node named after the unit's node, with the entity attached.
    Ogre::SceneNode* createModelNode(const std::string& kind, Ogre::Entity* entity, bool attach);
    // TemplateName + suffix, then the template's file name + suffix.
    Ogre::Entity* createFallbackEntity(const std::string& entityName, const std::string& suffix);
    // Null for a mesh known missing; a mesh that fails now becomes known missing.
    Ogre::Entity* tryMesh(const std::string& entityName, const std::string& meshName);
    void destroyModel(Ogre::SceneNode*& node, Ogre::Entity*& entity);
    void buildComponents();
    void destroyComponents();
    // What the unit itself holds of its battle; once only.
    void releaseUnitObjects();
    TLUnitComponent* createMeshPart(const ObjectAttributeRef& node, TLUnitComponent* parent, const std::string& name);
    TLUnitComponent* createPortPart(const ObjectAttributeRef& node, TLUnitComponent* parent, const std::string& name,
                                    bool& handedOver);
    TLUnitComponent* createMeshPortPart(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                        const std::string& name, std::int32_t kind);
    TLUnitComponent* createEffectPortPart(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                          const std::string& name, bool& handedOver);
    // A "DPort" joins the unit's mesh batch when the option is on; it never
    // makes a component.
    void addBatchedPart(const ObjectAttributeRef& node);
    void updateMeshBatch(float distanceSq, bool noLodSwitching);
    void adoptComponent(TLUnitComponent* component, TLUnitComponent* parent, const std::string& name);
    // Shows or hides what hangs under the unit's node: the models, and with
    // `effects` also the special effects.
    void setSceneVisible(bool visible, bool effects);
    bool isDeepUnderWater() const;
    std::int32_t chooseLodLevel(float distanceSq) const;
    void placeShadow();
    void runReachPointScript();
    // Order lines (TLUnitLines.cpp).
    // The local side's units, or every unit under the debug controls.
    bool areOrderLinesShown() const;
    void createTargetLines(const Ogre::Vector3& move, const Ogre::Vector3& attack, bool shown);
    // Where a line towards the point leaves the unit.
    Ogre::Vector3 orderLineStart(const Ogre::Vector3& towards) const;
    // False when no move line was drawn.
    bool drawMoveLine(const Ogre::Vector3& move, bool shown);
    void drawAttackLine(const Ogre::Vector3& attack, bool shown, bool moveDrawn);
    static void removeGunLineRecord(GunLineRecord& record, LineBatch* batch);
    static void drawGunLines(GunLineRecord& record, LineBatch& batch);
    // The step's order lines: drawn while the unit shows them, else taken away.
    void updateOrderLines();
    // Target choice (TLUnitChooseTarget.cpp).
    bool isEnemyUnit(const TLUnit& other) const;
    // Erases from `names` the units that can no longer be fought.
    void collectNamedTargets(std::vector<std::string>& names, float& value, std::vector<TLUnit*>& found,
                             std::vector<float>& values);
    void collectAnyTargets(float& value, std::vector<TLUnit*>& found, std::vector<float>& values);
    // A living, listed enemy of an attackable kind; canAttackUnit decides the rest.
    bool isTargetCandidate(const TLUnit& unit) const;
    // collectAnyTargets through the grid, for a kind with a search reach.
    void collectTargetsNear(const TLUnitGrid& grid, float reach, float& value, std::vector<TLUnit*>& found,
                            std::vector<float>& values);
    TLUnit* pickTarget(const std::vector<TLUnit*>& found, const std::vector<float>& values) const;
    void stopSounds();
    // Death's steps (TLUnitDeath.cpp).
    void announceDeath(std::int32_t killer, std::int32_t cause);
    void postNetworkDeathLine(std::int32_t killer);
    // getVisibleName as the message log takes it.
    StringW visibleNameText() const;
    // The persons aboard go down with the unit: the log names each one the
    // campaign knows, and the campaign loses them.
    void reportCrewLosses();
    // Steps of takeStrategicRecord.
    void takeCruisingSpeed();
    void takeRecordHealth();
    void takeRecordFuel();
    void takeRecordCrew();
    void writeRecordCrew();
    void takeRecordCargo();
    void writeRecordCargo();
    void writeRecordRack(CargoHold& hold);
    double healthForRecord() const;
    void becomeUpdatableWreck();
    void stopWreckSounds();
    void startFalling();
    // Save steps (TLUnitSave.cpp).
    void serializeMotionKeys(const ObjectAttributeRef& node, bool load);
    void serializeStateKeys(const ObjectAttributeRef& node, bool load);
    void serializeCombatKeys(const ObjectAttributeRef& node, bool load);
    void checkLoadedKeys();
    void moveToLoadedPlayer(std::int32_t builtPlayer);
    void saveLists(const ObjectAttributeRef& node);
    bool saveSubUnits(const ObjectAttributeRef& node);
    void saveComponentsHealth(const ObjectAttributeRef& node) const;
    void reapplyVisibility();
    void loadControllerStack(const ObjectAttributeRef& node);
    void loadEnemiesNames(const ObjectAttributeRef& node);
    bool loadOrders(const ObjectAttributeRef& node);
    void loadController(const ObjectAttributeRef& node);
    bool loadSubUnits(const ObjectAttributeRef& node);
    void leaveUnsavedSubUnit(TLUnit* sub);
    // Takes a direct sub-unit off, its node kept where it stands in the
    // world; no push, no death.  False when it is none.
    bool detachSubUnit(TLUnit* subUnit);
    void restoreHealthAfterLoad(const ObjectAttributeRef& node);
    void saveCrew(const ObjectAttributeRef& node) const;
    void loadCrew(const ObjectAttributeRef& node);
    void takeSavedPartNames(const std::vector<std::string>& savedNames);
    // Fire steps (TLUnitFire.cpp).
    void handBarrelStateToGun();
    void updateFireEffect(bool firing);
    void updateGunFlashesOnFire(bool firing);
    void stopFireSoundWhenDone(bool firing);
    void playFireSound();
    void collectBurstCandidates(const Ogre::Ray& ray, std::vector<TLUnit*>& out);
    void fireAtNearestAircraft(const Ogre::Ray& ray, const std::vector<TLUnit*>& candidates);
    bool killsDamagedAircraft(TLUnit& target, float chance, float penetration);
    bool applyBurstHit(TLUnit& target, const Ogre::Ray& ray, float chance, float damage);
    void killBySmallCaliber(TLUnit& target);
    void speakWhenHit(TLUnit& target);
    // Impact (TLUnitImpact.cpp): the first dive below the sea surface.
    void crossWaterSurface(const Ogre::Vector3& position);

public:
    // What the synchronisation string and the searches over the battle read
    // of every unit, side by side and starting a cache line, so that their
    // walks touch two lines of a unit here instead of one per field: the
    // first holds what a search tests of each unit near (side, flags, node),
    // the second what a unit's own step starts from (orders, flight data).
    alignas(64) std::uint32_t Flags = 0;
    float BoundingRadius = 10.0f;
    Ogre::Vector3 Speed = Ogre::Vector3::ZERO;
    Ogre::Vector3 PointAttack = Ogre::Vector3::ZERO;
    std::int32_t PlayerID = -1;
    bool IsStvol = false;
    bool IsIntersectionUnit = false;
    // The unit's entry in the manager's unit grid; only the grid writes it.
    std::int32_t GridEntry = -1;
    // The unit attacked; a link, so that its removal reaches this unit.
    UnitLink<TLUnit> Target{this};
    Ogre::SceneNode* mRootUnitNode = nullptr;
    // The unit's AI orders; made with the unit and destroyed with it.
    AIOrdersQueue* OrdersQueue = nullptr;
    // Made by the first flight model attached; the unit owns it.
    TLPlaneUnitData* PlaneData = nullptr;
    std::array<bool, VISIBILITY_ENTRIES> SelectedByPlayer{};
    // What each unit's own step and drawing read of it in every step, which
    // fills the second line and the two after it: a battle of hundreds of
    // units waits for memory once per line of each unit it touches.
    bool GlobalVisible = true;
    bool IsVisible = true;
    bool UnitIsCrashed = false;
    bool IsFlashesEnabled = true;
    bool IsFireOnBoard = false;
    bool UnitAlreadyShowGroundExplo = false;
    float TimeSinceLastUpdate = 0.0f;
    float UpdateInterval = 0.02f;
    float VisibilityRangeSq = 1000.0f * 1000.0f;
    float FoolKoef = 1.0f;
    std::int32_t NotIntersectionTime = 0;
    std::int32_t FireSound = -1;
    std::int32_t TimeToReloadTorpedo = 0;
    std::int32_t TimeToReloadBomb = 0;
    std::int32_t CreateRack = -1;
    float TimeReloadingCurrent = 0.0f;
    TLUnit* Parent = nullptr;
    // What `getPosition` hands out for a carried unit.
    mutable Ogre::Vector3 CarriedPosition = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mLOD4Node = nullptr;
    Ogre::ParticleSystem* FireEffect = nullptr;
    TLUnitMovableComponentManager* MovableComponents = nullptr;
    TLUnitController* Controller = nullptr;
    // Not owned: the battle's flight models are shared.
    TLDynamicModel* DynamicModel = nullptr;
    // Owned; only falling bombs that no aircraft dropped have one.
    TLBombUnitPath* BombPath = nullptr;
    // Owned; only units with batched small meshes have one.
    std::unique_ptr<UnitMeshBatch> MeshBatch;
    std::unique_ptr<TLUnitCockpitManager> CockpitManager;
    Ogre::SceneNode* ShadowNode = nullptr;
    std::int32_t GraphUpdateCount = 0;
    float FuelPercent = 1.0f;
    std::int32_t MoveSound = -1;
    bool IsUserTarget = false;
    bool FoolCannotMove = false;
    std::string ScriptOnReachPoint;
    TLUnitAmmo* mUnitAmmo = nullptr;
    std::string Name;
    std::string TemplateName;
    std::string ModifyName = "Prototype";
    std::wstring VisibleName;
    std::string SlotName;
    ObjectAttributeRef TemplateNode;
    ObjectAttributeRef StrategicRecord;
    // The record's "Health" as taken at the start of the battle; -1 while
    // none was taken (the record's own value stands then).
    float StrategicHealth = -1.0f;
    Ogre::Vector3 Rotation = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mRootNode = nullptr;
    Ogre::SceneNode* CurrentLodNode = nullptr;
    Ogre::SceneNode* mUnitNode = nullptr;
    Ogre::SceneNode* mLOD3Node = nullptr;
    Ogre::Entity* Lod4Entity = nullptr;
    Ogre::Entity* Lod3Entity = nullptr;
    // Not in the field list of the other models: the shadow-only model's entity.
    Ogre::Entity* ShadowEntity = nullptr;
    float Lod4DistanceSq = 1500.0f * 1500.0f;
    float Lod3DistanceSq = 0.0f;
    Ogre::AxisAlignedBox BoundingBox{Ogre::Vector3(-25, -25, -25), Ogre::Vector3(25, 25, 25)};
    std::int32_t RenderQueue = 50;
    std::string AttackIndicatorName;
    std::string IndicatorName;
    std::vector<std::string> EnemiesNames;
    Ogre::Vector3 ScriptReachPoint = Ogre::Vector3::ZERO;
    float ScriptReachRadius = 1000.0f;
    bool LinesShown = false;
    float LineGrowth = 0.0f;
    // Owned; drawn by a batch of the unit manager while they exist.
    std::unique_ptr<WidePolyline> MoveLine;
    std::unique_ptr<WideBatchLine> AttackLine;
    // One record per aiming gun mounted directly on the unit.
    std::vector<GunLineRecord> GunLines;
    // The unit shows its order lines whether selected or not.
    bool AlwaysShowOrderLines = false;
    float HeightOverLand = 0.0f;
    bool OnLand = false;
    float RandomNumber = 0.0f;
    float Experience = 0.0f;
    float Mood = 1.0f;
    float ProfessionalismPercent = 0.6f;
    // The switch a tactical-level key flips on every unit.
    bool DisplaySwitch = false;
    // The unit has arrived where its move order sent it.
    bool IsReachTarget = false;
    std::int32_t FramesToDestroy = 0;
    float LastBombDistanceToExplo = -100.0f;
    std::string BombRangeExplosionSFX = "Flack";
    float BombRangeExplosionRadius = 50.0f;
    float BombRangeExplosionDamage = 100.0f;
    Ogre::Vector3 MovePoint = Ogre::Vector3::ZERO;
    // Where the unit was last placed as a whole, by its AI node or its
    // creator.
    Ogre::Vector3 Pos = Ogre::Vector3::ZERO;
    // A mounted device's place on its carrier: the translation of its port.
    Ogre::Vector3 PortOffset = Ogre::Vector3::ZERO;
    bool IsTarget = false;
    Ogre::Vector3 InitialVelocityByDead = Ogre::Vector3::ZERO;
    float UnitHeight = 10.0f;
    float SpeedCoeff = 1.0f;
    TLUnit* UnitWhoThrowBombUnit = nullptr;
    float UnitRotateLeftRight = -1.0f;
    bool Lamp = false;
    bool TorpedoAttackEnabled = true;
    std::int32_t LastPlayerWhoMakeDamage = -2;
    float NewH = 10.0f;
    std::map<Ogre::ParticleSystem*, std::string> UnitEffects;
    std::int32_t DamageSmokeCount = 0;
    bool IsTryFiringLastFrame = false;
    bool IsLod4Enabled = false;
    Ogre::Vector3 MissVector = Ogre::Vector3::ZERO;
    std::string TargetName;
    std::map<std::string, std::int32_t> SoundsByName;
    std::int32_t ShootToOneTargetTimes = 0;
    UnitLink<TLUnit> ShootTarget{this};
    std::int32_t Country = 1;
    float TimeFiringCurrent = 0.0f;
    float TimeFiring = 0.0f;
    float TimeReloading = 0.0f;
    std::int32_t CountCadrsToDisableActiveSubunits = 2;
    std::string UntiStatusString;
    bool UnitWhoThrowBombIsAir = false;
    std::int32_t mUnitWhoThrowBombPlayerId = -1;
    std::vector<TLUnit*> SubUnits;
    float EPR = 0.0f;
    bool TotalAnnih = false;
    bool AutoReloadGuns = false;
    std::int32_t ReloadCounter = 1000;
    std::int32_t TimeLastFire = -1;
    bool ConcrettePathPointsSetClearWhenAttack = false;
    std::int32_t LifetimeFramesCount = 0;
    bool NeedUpdateFromBase = true;
    Ogre::Vector3 ShootPointCached = Ogre::Vector3::ZERO;
    bool ShootPointValid = false;
    float MaxFuel = 0.0f;
    float DFuel = 0.001f;
    float CrSpeed = 0.0f;
    std::string UnitWhoThrowBomb;
    std::vector<TLUnitComponent*> Components;
    // A part broken off the unit, and the mesh of what it left in its place
    // ("" for nothing).
    struct LostPart
    {
        std::string name;
        std::string remains;
    };
    std::vector<LostPart> LostParts;
    // Only while a load reads the unit's own node: the names of the parts
    // the saved unit had lost, among which its made parts find their
    // saved names.
    std::vector<std::string> LostPartNamesToTake;
    // An effect port whose effect its owner switches on and off later.
    struct EffectPort
    {
        TLUnitComponent* Component = nullptr;
        std::string EffectName;
        std::string TemplateName;
        Ogre::ParticleSystem* System = nullptr;
    };
    std::vector<EffectPort> ExhaustPorts;
    std::vector<EffectPort> CartridgePorts;
    // Makes the system of every slot that has none on the slot's part.
    static void createEffectParticleSystems(std::vector<EffectPort>& slots);
    // Detaches every slot's system from its part and forgets it.
    static void destroyEffectParticleSystems(std::vector<EffectPort>& slots);
    // The first slot holds a system.
    static bool hasEffectParticleSystems(const std::vector<EffectPort>& slots);
    std::deque<TLUnitController*> ControllerStack;
    // Only between `load` and `resolveUnitLinks`.
    SharedRef<TLTargetLink> TargetLink;
    // The muzzle flashes of the unit's guns by name, owned.
    std::map<std::string, std::unique_ptr<TLUnitGunFlash>> GunFlashes;
    // The crew by kind and experience; null for a unit without crew.
    std::unique_ptr<SLMen> Men;
};
