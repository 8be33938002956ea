/*
 * Tests the ship camera: which gun cockpit a player sits in, how keys and dead guns change it, and
 * how seats and remembered cockpits are saved and loaded. The fixture builds ships from units and
 * cockpit data; a test seats one for a player, activates "CCShip" and runs frames with held keys.
 * Results are read from the cockpit manager, the overlay or the lists the host keeps. The host's
 * `network` flag decides the path of a change: when it is set, a sent command counts as taken over
 * and the controller leaves the change to that command.
 */
#include "GuiHeadless.h"
#include "OverviewTestSupport.h"
#include "ResourceProvider.h"
#include "TLCannonUnit.h"
#include "TLCockpitCommand.h"
#include "TLShipCameraController.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TreeValues.h"

#include "OgreExt/Clock.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Math.h"

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The level as the ship camera sees it: the commands it is handed, kept,
// and in a network battle held back until the test runs them as their
// cycle would.
class ShipCameraTestHost : public OverviewTestHost
{
public:
    // The return value tells the controller who does the work: true leaves the change to the
    // command, false lets the caller make it at once. An empty `name` gives the seat up and is
    // kept as "0:" for player 0.
    bool sendShipCameraSetUnit(int player, const std::string& name) override
    {
        seats.push_back(std::to_string(player) + ":" + name);
        return network;
    }
    bool sendShipCameraReload(int player) override
    {
        reloads.push_back(player);
        return network;
    }
    // The request is only written down and the seat stays taken, so a test can see whether the
    // controller asks a second time.
    void sendDirectControlRelease(int slot) override { releases.push_back(slot); }
    // Only the switches are kept; turret angles and fire go by.
    bool sendCockpitCommand(const TLCockpitCommand& command) override
    {
        if (command.kind == TLCockpitCommand::SET_ACTIVE_COCKPIT)
            cockpitCommands.push_back(command);
        // Commands that are not kept get the same answer, so they follow the network rule too.
        return network;
    }
    bool isNetworkPlay() const override { return network; }
    bool hasNetClient() const override { return network; }
    bool isNetworkHost() const override { return hostMachine; }
    bool isHumanPlayer(int player) const override { return humans.count(player) != 0; }
    int getMySidePlayerNum() const override { return myPlayer; }
    void setCockpitMode(bool on) override { cockpitMode.push_back(on); }
    void setHintRangeSquared(float range) override { hintRange = range; }

    std::vector<std::string> seats;
    std::vector<int> reloads;
    std::vector<int> releases;
    std::vector<TLCockpitCommand> cockpitCommands;
    std::vector<bool> cockpitMode;
    // A slot missing from this set counts as a computer player; the set starts empty, so no slot
    // is human until a test says so.
    std::set<int> humans;
    float hintRange = 0.0f;
    bool network = false;
    bool hostMachine = false;
};

// The ships' shared gun views, as the game ships them.
class GunViewProvider : public ResourceProvider
{
public:
    GunViewProvider()
    {
        // The file is read once, and later requests are answered from `text`.
        std::ifstream file(QM_DATA_DIR "/arch0000/units/aa_guns_cockpits.xml");
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool readResource(const std::string& name, std::string& bytes) override
    {
        if (name != "res://aa_guns_cockpits.xml" && name != "aa_guns_cockpits.xml")
            return false;
        bytes = text;
        return true;
    }
    std::vector<std::string> readAllCopies(const std::string& name) override
    {
        std::string bytes;
        // A known name gives a list with one copy, an unknown name an empty list.
        return readResource(name, bytes) ? std::vector<std::string>{bytes} : std::vector<std::string>();
    }
    std::string text;
};

// The ship camera over the overview's sea; the local player is player 0.
class TLShipCameraControllerTest : public OverviewFixture
{
protected:
    TLShipCameraControllerTest()
    {
        setResourceProvider(&provider);
        // This host takes the place of `host` and is given the same camera, script and unit root,
        // so units and controllers work in the same world as the base fixture's.
        TLUnitHost::install(&shipHost);
        shipHost.camera = world.camera;
        shipHost.script = &world.script;
        shipHost.unitRoot = host.unitRoot;
        // From here on the manager shares ownership of `camera`. The fixture's raw pointer must
        // not be deleted and is good only while the manager holds the controller.
        world.manager->registerController(SharedRef<TLCameraController>(camera));
        world.manager->activate("CCGodView");
        // KeyTime is static, so a key press in an earlier test could otherwise still hold back the
        // keys of this one.
        TLShipCameraController::KeyTime = 0;
    }
    ~TLShipCameraControllerTest() override
    {
        // The order matters: controllers and units go while `shipHost` and `provider` still exist,
        // since both are members of this class and are destroyed right after this body. Putting
        // `host` back leaves no pointer to the destroyed ship host behind for the base destructor.
        world.manager.reset();
        units.reset();
        TLUnitHost::install(&host);
        setResourceProvider(nullptr);
    }

    // A ship of `player` with one anti-aircraft gun per place name (the
    // gun's cockpit id follows from it: "Forward" 12, "Center" 15,
    // "BackLeft" 18, "BackRight" 19), each gun with one barrel.
    TLUnit& ship(const std::string& name, int player, const std::vector<std::string>& places)
    {
        TLUnitRef made(new TLUnit(name, makeObjectAttribute("ship"), host.unitRoot));
        made->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP;
        made->PlayerID = player;
        made->TemplateName = "SampleShip";
        units->add(made);
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            // For a ship "mine" the second place gives the gun "mine_AA2" in slot "AA2", its
            // barrel "mine_AA2_barrel" and the cockpit entry "AA_AA2".
            const std::string port = "AA" + std::to_string(i + 1);
            TLCannonUnit& gun = cannon(name + "_" + port, player, *made, port);
            cannon(gun.getNameRef() + "_barrel", player, gun, "", true);
            const ObjectAttributeRef entry = getChildObject(cockpits, "AA_" + port, true);
            writeChildValue<StringAttribute>(entry, "SubstitutedPort", port);
            writeChildValue<StringAttribute>(entry, "ExactType", places[i]);
        }
        // Built last, because a cockpit is tied to its gun by slot: SubstitutedPort "AA1" needs a
        // gun whose SlotName is already "AA1". The cockpits keep the order of `places`, so index 0
        // is the first name given.
        made->getCockpitManager(true)->createCockpits(cockpits);
        return *made;
    }
    // The gun is handed to `units`, so the returned reference stays good after the local ref ends,
    // until `units` is reset. A barrel is the same class placed under a gun, with an empty slot
    // name and IsStvol set.
    TLCannonUnit& cannon(const std::string& name, int player, TLUnit& owner, const std::string& slot,
                         bool barrel = false)
    {
        auto* gun = new TLCannonUnit(name, makeObjectAttribute("sample_aa"), owner.getSceneNode());
        const TLUnitRef ref(gun);
        gun->TemplateName = "sample_aa";
        gun->PlayerID = player;
        gun->IsStvol = barrel;
        gun->SlotName = slot;
        units->add(ref);
        owner.addSubUnit(gun);
        return *gun;
    }
    // `index` is a position in the cockpit list, not a cockpit id, and it must exist. Removing a
    // dead gun's cockpit changes the positions, so a test that kills several guns marks them
    // before it runs a frame.
    TLUnit& gunOf(TLUnit& owner, int index)
    {
        return *owner.getCockpitManager(false)->getCockpitAt(index)->substitutedUnit;
    }
    // The local player in the ship's gun cockpits.
    TLUnit& board(const std::vector<std::string>& places = {"Center", "Forward", "BackLeft", "BackRight"})
    {
        // The default places give the ids 15, 12, 18 and 19 at indexes 0 to 3, so a ship boarded
        // for the first time starts at id 15. Id 20, keypad 6, is not among them.
        TLUnit& mine = ship("mine", 0, places);
        camera->setUnitOfPlayer(0, &mine);
        world.manager->activate("CCShip");
        return mine;
    }
    // A frame after the key gate has passed.
    void frameLater(std::initializer_list<SDL_Scancode> keys = {})
    {
        // Keys are ignored for 300 ms after the last one; moving KeyTime back by 2000 ms opens the
        // gate without waiting.
        TLShipCameraController::KeyTime = OgreExt::Clock::getTickCount() - 2000;
        world.frameHolding(keys);
    }
    // The id tells the gun's place on the ship, the index below its position in the list: "Center"
    // boarded first has id 15 and index 0. Both give -1 when no cockpit is active.
    static int activeId(const TLUnit& unit)
    {
        const TLUnitCockpit* cockpit = unit.getActiveCockpit();
        return cockpit != nullptr ? cockpit->id : -1;
    }
    static int activeIndex(TLUnit& unit) { return unit.getCockpitManager(true)->getCurrentIndex(); }
    // The text has to match exactly and repeats count, so a message sent twice gives 2.
    int messages(const std::string& key) const
    {
        int count = 0;
        for (const OverviewTestHost::Message& message : shipHost.messages)
            count += message.text == key ? 1 : 0;
        return count;
    }

    GunViewProvider provider;
    ShipCameraTestHost shipHost;
    TLShipCameraController* camera = new TLShipCameraController(&world.reader, world.camera);
};
}

TEST_F(TLShipCameraControllerTest, theKeypadTableMapsDigitsOneToNineOnGunCockpits)
{
    const std::map<int, int> expected = {{4, 12}, {1, 13}, {7, 14}, {5, 15}, {2, 16},
                                         {8, 17}, {3, 18}, {9, 19}, {6, 20}};
    // The ids 12 to 20 belong to the digits 1 to 9 one to one, so each lookup undoes the other.
    // Digit 0 has no cockpit and is expected to give -1, like 10 and id 11 below.
    for (int digit = 0; digit < 10; ++digit)
    {
        const auto found = expected.find(digit);
        const int id = found != expected.end() ? found->second : -1;
        EXPECT_EQ(id, TLShipCameraController::keypadCockpitId(digit)) << digit;
        if (id > 0)
        {
            EXPECT_EQ(digit, TLShipCameraController::keypadDigitOf(id)) << id;
        }
    }
    EXPECT_EQ(-1, TLShipCameraController::keypadDigitOf(11));
    EXPECT_EQ(-1, TLShipCameraController::keypadCockpitId(10));
}

TEST_F(TLShipCameraControllerTest, keypadKeysSelectTheirCockpitAndKeysWithoutOneChangeNothing)
{
    TLUnit& mine = board();
    ASSERT_EQ(15, activeId(mine)) << "a ship seen first starts in its first cockpit";
    struct Case
    {
        SDL_Scancode key;
        int idAfter;
    };
    // The rows build on each other. KP_0 has no cockpit and KP_6 would be id 20, which this ship
    // lacks, so both keep the id of the row before: 12 and 18.
    const Case cases[] = {{SDL_SCANCODE_KP_4, 12}, {SDL_SCANCODE_KP_0, 12}, {SDL_SCANCODE_KP_3, 18},
                          {SDL_SCANCODE_KP_6, 18}, {SDL_SCANCODE_KP_9, 19}, {SDL_SCANCODE_KP_5, 15}};
    for (const Case& c : cases)
    {
        frameLater({c.key});
        EXPECT_EQ(c.idAfter, activeId(mine)) << c.key;
    }
    // Within 300 ms of the last key nothing moves.
    TLShipCameraController::KeyTime = OgreExt::Clock::getTickCount();
    // frameHolding is called directly, because frameLater would move KeyTime back and let the key
    // through.
    world.frameHolding({SDL_SCANCODE_KP_4});
    EXPECT_EQ(15, activeId(mine));
}

TEST_F(TLShipCameraControllerTest, theArrowsWrapRoundTheCockpitsAndRightWithNoneActiveTakesTheFirst)
{
    TLUnit& mine = board();
    ASSERT_EQ(0, activeIndex(mine));
    frameLater({SDL_SCANCODE_LEFT});
    EXPECT_EQ(3, activeIndex(mine)) << "left of the first is the last";
    frameLater({SDL_SCANCODE_RIGHT});
    EXPECT_EQ(0, activeIndex(mine)) << "right of the last is the first";
    frameLater({SDL_SCANCODE_RIGHT});
    EXPECT_EQ(1, activeIndex(mine));

    // With none active the index is -1 and the next cockpit is the first. What comes back is an
    // index: this cockpit has id 15, yet the result is 0.
    mine.getCockpitManager(true)->setCurrentCockpit(-1);
    EXPECT_EQ(0, camera->setActiveCockpit(0, TLShipCameraController::NEXT_COCKPIT, false));
    EXPECT_EQ(0, activeIndex(mine));
    EXPECT_EQ(-1, camera->setActiveCockpit(3, TLShipCameraController::NEXT_COCKPIT, false)) << "slot 3 has no ship";
    EXPECT_EQ(-1, camera->setNextActiveCockpitForced(3));
    // The second argument is a cockpit id or NEXT_COCKPIT. An id the ship lacks gives -1 and
    // leaves the active cockpit alone.
    EXPECT_EQ(-1, camera->setActiveCockpit(0, 20, false)) << "the ship has no cockpit 20";
    EXPECT_EQ(0, activeIndex(mine));
}

TEST_F(TLShipCameraControllerTest, inANetworkBattleTheSwitchWaitsForItsCommand)
{
    TLUnit& mine = board();
    // Set only after boarding, so that the seat and the first cockpit took effect at once; the
    // list is then cleared to leave the key's command as the only one recorded.
    shipHost.network = true;
    shipHost.cockpitCommands.clear();
    frameLater({SDL_SCANCODE_KP_4});
    EXPECT_EQ(15, activeId(mine)) << "nothing changes before the command runs";
    ASSERT_EQ(1u, shipHost.cockpitCommands.size());
    EXPECT_TRUE(shipHost.cockpitCommands[0].run());
    EXPECT_EQ(12, activeId(mine));
}

// The mouse turns the gun: each frame the cursor waits hidden in the middle
// of the screen, wherever the player's last motion took it.
TEST_F(TLShipCameraControllerTest, eachFrameTheCursorWaitsInTheScreensCentre)
{
    Ogre::MaterialManager::getSingleton().createOrRetrieve("QM/Cursors/Default", Ogre::RGN_DEFAULT);
    const OgreExt::CursorOverlay cursor;
    board();
    for (const auto& motion : {std::make_pair(300, 200), std::make_pair(-450, 10), std::make_pair(0, -380)})
    {
        world.hands.moveBy(motion.first, motion.second);
        // The motion is captured before the frame runs, and the check that follows proves that the
        // cursor had left the centre; a cursor that never moved would pass the test without it.
        world.capture();
        ASSERT_FALSE(world.reader.getCursorX() == 0.5f && world.reader.getCursorY() == 0.5f) << "the motion moved it";
        world.manager->processFrameEvent(Ogre::FrameEvent{});
        EXPECT_EQ(0.5f, world.reader.getCursorX());
        EXPECT_EQ(0.5f, world.reader.getCursorY());
    }
}

TEST_F(TLShipCameraControllerTest, reloadResetsTheGunAndItsBarrelsAtOnceInSinglePlayAndOnlyByItsCommandInNetworkPlay)
{
    TLUnit& mine = board();
    // A cast to a reference throws when the type is wrong, so the test cannot go on with a gun
    // that is no TLCannonUnit.
    auto& gun = dynamic_cast<TLCannonUnit&>(gunOf(mine, 0));
    ASSERT_EQ(1u, gun.getGunBarrels().size());
    TLCannonUnit& barrel = *gun.getGunBarrels().front();
    for (const bool network : {false, true})
    {
        shipHost.network = network;
        gun.TimeFiringCurrent = 3.0f;
        barrel.TimeFiringCurrent = 3.0f;
        shipHost.reloads.clear();
        world.frameHolding({SDL_SCANCODE_R});
        // One command for player 0 is sent in both modes; the host's answer makes the difference.
        // False resets gun and barrel from 3 to 0 within the frame, true leaves both at 3 until
        // handleReloadingFromNet is called.
        EXPECT_EQ(std::vector<int>{0}, shipHost.reloads) << network;
        EXPECT_EQ(network ? 3.0f : 0.0f, gun.TimeFiringCurrent) << network;
        EXPECT_EQ(network ? 3.0f : 0.0f, barrel.TimeFiringCurrent) << network;
    }
    // The command comes back with the sender's player.
    camera->handleReloadingFromNet(0);
    EXPECT_EQ(0.0f, gun.TimeFiringCurrent);
    EXPECT_EQ(0.0f, barrel.TimeFiringCurrent);
    gun.TimeFiringCurrent = 3.0f;
    camera->handleReloadingFromNet(5);
    EXPECT_EQ(3.0f, gun.TimeFiringCurrent) << "slot 5 fights no ship";
}

TEST_F(TLShipCameraControllerTest, deadGunsInARowAllGoInOneStepWithOneMessagePerSwitch)
{
    TLUnit& mine = board();
    TLUnit& fourth = gunOf(mine, 3);
    // The guns die before a frame runs, so the replacements are dead too until the fourth is
    // reached: three cockpits go in one call, with three switches and three messages.
    for (int i = 0; i < 3; ++i)
        gunOf(mine, i).IsDead = true;
    camera->processFrameEventEveryFrame();
    EXPECT_EQ(1, mine.getCockpitManager(false)->getCockpitCount());
    EXPECT_EQ(&fourth, mine.getActiveCockpit()->substitutedUnit);
    EXPECT_EQ(3, messages("IDS_AAGUN_WAS_DESTROYED"));
    EXPECT_TRUE(shipHost.releases.empty());

    // Without a gun left, slot 0 asks for its release. The host does not carry it out, so the
    // second call meets the same empty ship and must not ask again.
    fourth.IsDead = true;
    camera->processFrameEventEveryFrame();
    camera->processFrameEventEveryFrame();
    EXPECT_EQ(0, mine.getCockpitManager(false)->getCockpitCount());
    EXPECT_EQ(std::vector<int>{0}, shipHost.releases) << "asked for once while the release is on its way";
    EXPECT_EQ(3, messages("IDS_AAGUN_WAS_DESTROYED")) << "no cockpit to switch to";
}

TEST_F(TLShipCameraControllerTest, anotherPlayersShipLosesItsGunsAlikeWithoutMessagesHere)
{
    board();
    TLUnit& theirs = ship("theirs", 0, {"Forward", "Center"});
    // Seat 2 is not the local player's seat, so the switch from id 12 to id 15 below brings no
    // message, although the ship has the same owner as the local one.
    camera->setUnitOfPlayer(2, &theirs);
    camera->processFrameEventEveryFrame();
    EXPECT_EQ(0, activeIndex(theirs)) << "a seat without an active cockpit gets the first";
    gunOf(theirs, 0).IsDead = true;
    camera->processFrameEventEveryFrame();
    EXPECT_EQ(15, activeId(theirs));
    EXPECT_EQ(0, messages("IDS_AAGUN_WAS_DESTROYED"));
}

TEST_F(TLShipCameraControllerTest, onlyTheSlotsOwnMachineOrTheHostForAComputerSlotSendsTheRelease)
{
    struct Case
    {
        bool network;
        int myPlayer;
        bool hostMachine;
        bool human;
        bool sends;
    };
    // Slot 2 loses its last gun in each row. Single play sends the release. In a network battle
    // slot 2's own machine sends it, the host keeps quiet for a human slot 2 and sends for a
    // computer one, and a machine that is neither host nor slot 2 keeps quiet.
    const Case cases[] = {{false, 0, false, false, true}, {true, 2, false, true, true},
                          {true, 0, true, true, false},   {true, 0, true, false, true},
                          {true, 1, false, false, false}};
    int n = 0;
    for (const Case& c : cases)
    {
        shipHost.network = c.network;
        shipHost.myPlayer = c.myPlayer;
        shipHost.hostMachine = c.hostMachine;
        shipHost.humans = c.human ? std::set<int>{2} : std::set<int>{};
        shipHost.releases.clear();
        // Each row needs a fresh ship, as the one before has already lost its only cockpit; the
        // counter keeps the unit names apart.
        TLUnit& unarmed = ship("unarmed" + std::to_string(++n), 0, {"Forward"});
        gunOf(unarmed, 0).IsDead = true;
        camera->setUnitOfPlayer(2, &unarmed);
        camera->processFrameEventEveryFrame();
        EXPECT_EQ(c.sends ? std::vector<int>{2} : std::vector<int>{}, shipHost.releases) << n;
    }
}

TEST_F(TLShipCameraControllerTest, leavingAndComingBackReturnsToTheCockpitActiveBefore)
{
    TLUnit& mine = board();
    frameLater({SDL_SCANCODE_KP_3});
    ASSERT_EQ(18, activeId(mine));
    // Leaving remembers id 18, clears the active cockpit and gives up the seat. In single play the
    // seat command takes effect at once, so slot 0 is empty right away and the ship has to be
    // seated again before the camera comes back.
    world.manager->activate("CCGodView");
    EXPECT_EQ(-1, activeIndex(mine)) << "the player's gun goes back to its crew";
    EXPECT_EQ(18, camera->getPreviousCockpit(mine.getCockpitManager(false)));
    EXPECT_EQ(nullptr, camera->getUnitOfPlayer(0)) << "the seat is given up through its command";
    EXPECT_EQ("0:", shipHost.seats.back());
    EXPECT_EQ((std::vector<bool>{true, false}), shipHost.cockpitMode);

    camera->setUnitOfPlayer(0, &mine);
    world.manager->activate("CCShip");
    EXPECT_EQ(18, activeId(mine));
    // The host is given the square of the range. If the product of the two values were 0, the
    // range would be 250 and the host would get 62500.
    const float range = (mine.ProfessionalismPercent * mine.Mood + 1.0f) * 250.0f;
    EXPECT_FLOAT_EQ(range * range, shipHost.hintRange);
}

TEST_F(TLShipCameraControllerTest, theSeatCommandDrawsOneNumberAndClampsItsPlayer)
{
    TLUnit& mine = ship("mine", 0, {"Forward"});
    struct Case
    {
        int player;
        std::string name;
        int slot;
        const TLUnit* unit;
    };
    // The slots run from 0 to 8, and a player outside them lands on 8, for -1 as well as for 9.
    // The second row empties slot 3 and the last row's unknown name empties slot 8, so the seat
    // set after the loop is the only one counted.
    const Case cases[] = {{3, "mine", 3, &mine}, {3, "", 3, nullptr}, {-1, "mine", 8, &mine},
                          {9, "nobody", 8, nullptr}};
    for (const Case& c : cases)
    {
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        camera->setUnitFromNet(c.player, c.name);
        // The difference is cut to 16 bits, so a position that wraps from 65535 to 0 still counts
        // as 1. One number is drawn even when the seat is cleared or the name is unknown.
        EXPECT_EQ(1, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before)) << c.player << c.name;
        EXPECT_EQ(c.unit, camera->getUnitOfPlayer(c.slot)) << c.player << c.name;
    }
    camera->setUnitOfPlayer(3, &mine);
    EXPECT_EQ(1, camera->countUnits());
}

TEST_F(TLShipCameraControllerTest, aShipsPlayerSlotComesFromTheTableOnlyForTheLocalSideInANetworkBattle)
{
    TLUnit& mine = ship("mine", 0, {"Forward"});
    TLUnit& enemy = ship("enemy", 1, {"Forward"});
    // The seats 4 and 5 differ from the owners 0 and 1, so each result shows which of the two was
    // used. Once seat 4 is empty, `mine` falls back to its owner 0 even in the network battle.
    camera->setUnitOfPlayer(4, &mine);
    camera->setUnitOfPlayer(5, &enemy);
    EXPECT_EQ(0, camera->getShipPlayerSlot(mine)) << "single play: the owner";
    shipHost.network = true;
    EXPECT_EQ(4, camera->getShipPlayerSlot(mine));
    EXPECT_EQ(1, camera->getShipPlayerSlot(enemy)) << "the other side: the owner";
    camera->setUnitOfPlayer(4, nullptr);
    EXPECT_EQ(0, camera->getShipPlayerSlot(mine));
}

TEST_F(TLShipCameraControllerTest, theKeysRoundTripAndARememberedCockpitOfAGoneUnitIsSkipped)
{
    TLUnit& mine = board();
    TLUnit& other = ship("other", 0, {"Forward", "BackRight"});
    // Keypad 9 is id 19, and leaving the ship camera remembers it for `mine`. `other` only gets a
    // seat and no remembered cockpit, so one entry is expected in the end.
    frameLater({SDL_SCANCODE_KP_9});
    world.manager->activate("CCGodView");
    camera->setUnitOfPlayer(2, &other);
    camera->setUnitOfPlayer(0, &mine);
    camera->IsInterfaceCompactMode = true;
    const ObjectAttributeRef node = makeObjectAttribute("CCShip");
    ASSERT_TRUE(camera->save(node));
    // Written into the saved node by hand, since no unit has this name; loading has to log it and
    // go on with the remaining entries.
    writeChildValue<IntegerAttribute>(getChildObject(node, "PreviousCockpits", false), "sunk", 14);

    // This controller is apart from the one the manager holds, so the seats and cockpits it
    // reports come from the node.
    TLShipCameraController loaded(&world.reader, world.camera);
    ASSERT_TRUE(loaded.load(node)) << "a gone unit costs only its entry";
    EXPECT_TRUE(loaded.IsInterfaceCompactMode);
    EXPECT_EQ(&mine, loaded.getUnitOfPlayer(0));
    EXPECT_EQ(&other, loaded.getUnitOfPlayer(2));
    EXPECT_EQ(nullptr, loaded.getUnitOfPlayer(1));
    EXPECT_EQ(19, loaded.getPreviousCockpit(mine.getCockpitManager(false)));
    EXPECT_EQ(1, world.log.countContaining("No unit 'sunk'"));

    const ObjectAttributeRef again = makeObjectAttribute("CCShip");
    ASSERT_TRUE(loaded.save(again));
    const ObjectAttributeRef previous = getChildObject(again, "PreviousCockpits", false);
    EXPECT_EQ(1u, previous->childCount()) << "the gone unit's entry is not saved again";
    EXPECT_EQ(19, readChildValue<IntegerAttribute>(previous, "mine", 0, false, "test"));

    // This node has no seats, no remembered cockpits and no compact flag. Loading it has to clear
    // the two seats and the flag that `loaded` still holds from before.
    const ObjectAttributeRef bare = makeObjectAttribute("CCShip");
    getChildObject(bare, "TLCameraController", true);
    ASSERT_TRUE(loaded.load(bare));
    EXPECT_EQ(0, loaded.countUnits()) << "no table: nine empty seats";
    EXPECT_FALSE(loaded.IsInterfaceCompactMode);
}

TEST_F(TLShipCameraControllerTest, aRememberedCockpitGoesWithItsUnit)
{
    TLUnit& mine = board();
    world.manager->activate("CCGodView");
    const TLUnitCockpitManager* cockpits = mine.getCockpitManager(false);
    ASSERT_EQ(15, camera->getPreviousCockpit(cockpits));
    // The ship goes while its id 15 is still remembered, so `mine` and `cockpits` must not be used
    // after this line. Saving has to drop the entry instead of asking a destroyed ship for its
    // name.
    units.reset();
    const ObjectAttributeRef node = makeObjectAttribute("CCShip");
    ASSERT_TRUE(camera->save(node));
    EXPECT_EQ(0u, getChildObject(node, "PreviousCockpits", false)->childCount());
}

TEST_F(TLShipCameraControllerTest, aLoadedBattleGetsTheRememberedCockpitBackWithoutACommand)
{
    // The ship starts without cockpits and gets its two guns afterwards; restoreAfterLoad has to
    // build the cockpits from the template's places and the gun slots.
    TLUnit& mine = ship("mine", 0, {});
    cannon("mine_AA1", 0, mine, "AA1");
    cannon("mine_AA2", 0, mine, "AA2");
    // The template's places, as a loaded ship has them before its cockpits
    // are built.
    const ObjectAttributeRef places = getChildObject(mine.TemplateNode, "Cockpits", true);
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second can then be written with bare braces.
    for (const auto& [port, place] : {std::pair<const char*, const char*>{"AA1", "Forward"}, {"AA2", "Back"}})
    {
        const ObjectAttributeRef entry = getChildObject(places, std::string("AA_") + port, true);
        writeChildValue<StringAttribute>(entry, "SubstitutedPort", port);
        writeChildValue<StringAttribute>(entry, "ExactType", place);
    }
    const ObjectAttributeRef node = makeObjectAttribute("CCShip");
    writeChildValue<StringAttribute>(getChildObject(node, "UnitArr", true), "0", "mine");
    // Id 20 is the place "Back" of the second gun. The first gun has id 12, so finding 20 active
    // shows that the remembered id was used and not the first cockpit.
    writeChildValue<IntegerAttribute>(getChildObject(node, "PreviousCockpits", true), "mine", 20);
    getChildObject(node, "TLCameraController", true);
    ASSERT_TRUE(camera->load(node));
    // Cleared here so that the empty list at the end speaks for restoreAfterLoad alone.
    shipHost.cockpitCommands.clear();
    camera->restoreAfterLoad();
    ASSERT_EQ(2, mine.getCockpitManager(false)->getCockpitCount());
    EXPECT_EQ(20, activeId(mine));
    EXPECT_EQ(world.camera, mine.getActiveCockpit()->camera);
    EXPECT_TRUE(shipHost.cockpitCommands.empty());
}

namespace
{
// The ship's picture with its nine buttons and the frame round the active
// one, as the battle screen defines them.
std::string shipOverlays()
{
    std::string text = "overlay TL/ShipCockpits/Background\n{\n    container Panel(TL/ShipCockpits/Picture)\n    {\n"
                       "        metrics_mode pixels\n        width 256\n        height 64\n";
    // The ten panels start at 99, 99, which no place in the icon table below uses, so a position
    // from that table can only have been set by the controller.
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "Active"})
        text += std::string("        element Panel(TL/ShipCockpits/Button") + name
                + ")\n        {\n            metrics_mode pixels\n            left 99\n            top 99\n"
                  "            width 16\n            height 16\n        }\n";
    return text + "    }\n}\n";
}

// The buttons of a ship whose template the icon table spells with a
// capital letter: guns at keypad digits 4, 5, 3 and 9.
class TLShipCameraButtonsTest : public TLShipCameraControllerTest
{
protected:
    TLShipCameraButtonsTest()
    {
        GuiHeadless::parse(shipOverlays(), "ship.overlay");
        const ObjectAttributeRef ship = getChildObject(camera->getIconTable(), "SampleShip", true);
        for (const auto& [digit, x, y] : {std::tuple<const char*, float, float>{"4", 168, 24}, {"5", 120, 24},
                                          {"3", 72, 6}, {"9", 72, 42}})
        {
            const ObjectAttributeRef place = getChildObject(ship, digit, true);
            writeChildValue<FloatAttribute>(place, "X", x);
            writeChildValue<FloatAttribute>(place, "Y", y);
        }
    }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    // Ogre reports the element's own flag here, so a button counts as shown even while its overlay
    // is hidden; the overlay has to be checked by itself.
    static bool shown(const std::string& name) { return element(name)->isVisible(); }
    static std::string placeOf(const std::string& name)
    {
        return std::to_string(int(element(name)->getLeft())) + "," + std::to_string(int(element(name)->getTop()));
    }
    // Collects the digits in rising order, whatever the order of the guns, and gives an empty
    // string when no button is visible.
    static std::string shownButtons()
    {
        std::string digits;
        for (int digit = 1; digit <= 9; ++digit)
            if (shown("TL/ShipCockpits/Button" + std::to_string(digit)))
                digits += std::to_string(digit);
        return digits;
    }
};
}

TEST_F(TLShipCameraButtonsTest, theRowShowsTheShipsGunsAndMarksTheActiveOne)
{
    TLUnit& mine = ship("mine", 0, {"Center", "Forward", "BackLeft", "BackRight"});
    // Changed before seating and activation. The icon table has "SampleShip", so the buttons get
    // their places only if the lookup disregards the case of that letter.
    mine.TemplateName = "sampleShip";
    camera->setUnitOfPlayer(0, &mine);
    world.manager->activate("CCShip");
    // Center, Forward, BackLeft and BackRight are the keypad digits 5, 4, 3 and 9, which read 3459
    // from left to right.
    EXPECT_EQ("3459", shownButtons());
    EXPECT_EQ("168,24", placeOf("TL/ShipCockpits/Button4"));
    EXPECT_EQ("72,42", placeOf("TL/ShipCockpits/Button9"));
    EXPECT_TRUE(shown("TL/ShipCockpits/ButtonActive"));
    EXPECT_EQ("120,24", placeOf("TL/ShipCockpits/ButtonActive")) << "the first gun, keypad 5";
    frameLater({SDL_SCANCODE_KP_3});
    EXPECT_EQ("72,6", placeOf("TL/ShipCockpits/ButtonActive"));

    // Index 2 is BackLeft, the gun that is active now. Its button is gone after the step for every
    // frame; the marker is checked after a full frame, when the first gun, keypad 5 at 120,24, is
    // active.
    gunOf(mine, 2).IsDead = true;
    camera->processFrameEventEveryFrame();
    EXPECT_EQ("459", shownButtons()) << "the dead gun's button goes";
    world.frameHolding();
    EXPECT_EQ("120,24", placeOf("TL/ShipCockpits/ButtonActive")) << "the row starts again from the first gun";

    frameLater({SDL_SCANCODE_KP_ENTER});
    EXPECT_TRUE(camera->IsInterfaceCompactMode);
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().getByName("TL/ShipCockpits/Background")->isVisible());
    // Compact mode has already hidden the picture, and leaving the ship camera must not bring it
    // back.
    world.manager->activate("CCGodView");
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().getByName("TL/ShipCockpits/Background")->isVisible());
}

TEST_F(TLShipCameraControllerTest, aRememberedCockpitOfAGoneUnitStopsNoCameraSavedAfterTheShipCamera)
{
    board();
    world.manager->activate("CCGodView");
    std::vector<std::string> journal;
    auto* after = new JournalCameraController("CCZoom", journal, world.camera);
    // Registered after the ship camera and so loaded after it: an entry in its journal proves that
    // loading went on past the ship camera.
    world.manager->registerController(SharedRef<TLCameraController>(after));
    const ObjectAttributeRef node = makeObjectAttribute("CCM");
    ASSERT_TRUE(world.manager->saveAll(node));
    const ObjectAttributeRef saved = getChildObject(getChildObject(node, "Controllers", false), "CCShip", false);
    writeChildValue<IntegerAttribute>(getChildObject(saved, "PreviousCockpits", false), "sunk", 12);
    // Emptied after saving, so that the one entry expected below comes from loading.
    journal.clear();
    EXPECT_TRUE(world.manager->loadAll(node));
    EXPECT_EQ(std::vector<std::string>{"CCZoom.load"}, journal);
}
