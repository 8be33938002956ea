#!/bin/bash
# Two machines of one network battle as two processes on the loopback
# address: the host renders a frame every 34 ms, the guest every 50 ms, and
# the host changes the game speed and pauses on the way.  Lock-step play
# must give both the same battle in every cycle.
#
#   lockstep_peers.sh <tactic_level_peer> <work folder> same|orders|split|nudge|battle|crew|views|frags|weather|trees|houses|pilots|gunner|placer|speed-key|commander
#   lockstep_peers.sh <tactic_level_peer> <work folder> restart-save
#   lockstep_peers.sh <tactic_level_peer> <work folder> restart|restart-compressed <saved folder>
#
# same:  the two outputs are equal line for line, no log reports a
#        synchronisation problem, both network logs hold the same activation
#        checkpoints, and the script's units have the same names.
# orders: as same, with both machines selecting units, sending them to
#        points and attacking by rectangle on the way; both logs show the
#        same random positions where each order began and ended.
# battle: the cooperative sample battle for QM_LOCKSTEP_BATTLE_CYCLES cycles
#        (300 unless set; the whole plan needs 1500), from the seed 4711 or
#        QM_LOCKSTEP_BATTLE_SEED: the host gives the
#        fighters' order in cycle 60 and attacks by rectangle in 230, the
#        guest (player 2) stops a destroyer from the action panel in 300,
#        the host sets speed 3 in 20, pauses in 600 and resumes in 650.
#        As same, and both machines ran the same commands in the same
#        order, the count check never reported, and both ended with the
#        same digest, losses and frags (the outputs' last lines).
# crew:  the battle's plan for QM_LOCKSTEP_CREW_CYCLES cycles (1500 unless
#        set), in which the host's player also clicks "Carrier1" in cycle
#        100, then "Takeoffhangar" and the fighter's hangar button on the
#        action panel, and the guest's player clicks "Cruiser1" in cycle 30,
#        takes it with U, holds Space at its anti-aircraft gun and gives it
#        back with U, all through the window system: as battle, both machines
#        ran the hangar's take-off and one take and one release of the
#        cruiser, a fighter left the deck after the host's click, and the
#        guest's gun fired in the same cycles on both machines.
# frags: the cooperative battle, where the guest holds Tab once a unit
#        has died (QM_LOCKSTEP_FRAGS_CYCLES cycles, 600 unless set): as
#        same, and the guest's scoreboard showed both human players' rows,
#        each with the side's deaths, while Tab was held and went when it
#        was let go.
# weather: a planner game in the host's rainy network weather, where the
#        guest has no rain particle template: as same, and both outputs
#        begin with the same weather record, the network one, while only
#        the host shows the rain; both show the environment's clouds.
# trees: the guest's player has switched the trees off, which a network
#        battle overrides: as same, and both outputs begin with the same
#        tree counts of the sample island's forests.
# houses: the guest's player has switched the houses off, which a network
#        battle overrides: as same, both outputs begin with the same static
#        objects of the sample island's layout (its houses), both wrote
#        the level and its clusters into the object cache (fast update
#        off), end with the same digest, and both caches were empty after
#        the battle.
# pilots: the cooperative battle (QM_LOCKSTEP_PILOTS_CYCLES cycles, 600
#        unless set), each machine's player flying one fighter of the side
#        by player-plane commands, both in the same cycles: as same, both
#        machines ran the same player-plane commands in the same order,
#        each of them from both players, and both outputs end with the same
#        digest and the fighters still flown by the players.
# gunner: the cooperative battle for 300 cycles, in which the guest's
#        player takes the cruiser under his hands in cycle 20, fires its
#        anti-aircraft guns with Space held from cycle 40 to 90 while he
#        turns the turret at the nearest enemy dive bomber, loses the
#        gun he sits at in cycle 120 and every gun left in cycle 200: as
#        same (the outputs hold the seats, the active gun and the guns'
#        state of every cycle, the turrets' angles among it), both machines
#        ran the same commands, the guest fired, mostly with the gun turned
#        at an enemy dive bomber by his mouse, moved to the next gun, and
#        sent exactly one release.
# placer: a planner game of the sample fleet battle, twelve ships and
#        forty planes waiting a side, in which both players deploy; the
#        guest (player 1) clicks "add one" and "add all" on his destroyer row
#        in one frame after cycle 20, stores two destroyers back after cycle
#        50 and turns his destroyers after cycle 70: as same, both machines
#        ran the same commands, the deployment kept to the network game's
#        limits (35 planes, then no ship, for player 0; 8 ships for player
#        1), "add all" carried the stock the guest saw and made no unit
#        beyond the stock, the stored destroyers went back to it, the turn
#        turned them, and only the guest's units list changed.
# speed-key: the host's plan sets speed 3 in cycle 20; the guest presses the
#        apostrophe through the window system in cycle 40: as same, both
#        machines ran the same commands, among them no speed but the
#        host's, the guest's screen showed his line 12 "Game speed: 1", and
#        both machines kept speed 3 to the end.
# commander: the cooperative commanded battle for 180 cycles, in which the
#        host's player works with the mouse alone: a frame over his cruiser
#        and destroyer in cycle 10 and a right click on the sea north of
#        them in 25, a click on his torpedo bomber in 40 and a right click
#        on an enemy destroyer in 55, a frame over his rocket and
#        guided-missile aircraft in 70 and a right click on the enemy
#        cruiser in 85, the ships framed again in 100 and "Stop" clicked on
#        the action panel once it shows for them: as same, both machines ran
#        the same commands (each aircraft's and ship's selection, three
#        send-to-point orders, one Stop), the framed ships sailed for the
#        sea's point, the torpedo bomber took the destroyer as its target,
#        the rocket and missile aircraft the cruiser with their attack
#        orders, and Stop dropped the ships' goal.
# views: the battle's plan for QM_LOCKSTEP_VIEWS_CYCLES cycles (1500 unless
#        set), in which the guest looks at it his own way: a smaller window,
#        a frame drawn only every third time (the others step the battle
#        without bringing the scene up to date), and his overview camera
#        going to one unit after another, near enough for their full models,
#        and between them standing high over a corner, from where every unit
#        shows its far model: as battle, the two windows differ, and the
#        guest's camera went near at least five units, stood at the corner,
#        and drew units at their far and at their full models.
# restart-save: no network: one process plays the sample battle from the
#        seed 4711 to step 2500 (QM_RESTART_SAVE_STEP), writes its save file
#        plain ("battle.sav") and compressed ("battle.sav.gz") and plays on
#        to step 4000 (QM_RESTART_LAST_STEP), with the digests of every
#        tenth step after the save in "saved.txt" of the work folder.
# restart: a second process loads the plain file of the saved folder
#        (the compressed one with restart-compressed) and plays to the same
#        step: it wrote the same digests, and the file cut at half its
#        length is refused by the loading process with its reason.
# split: the guest draws extra numbers after cycle 50; the outputs agree
#        to cycle 50 and differ from 51, and both logs report the problem in
#        cycle 53, where the string sent after cycle 51 runs, in full once:
#        the strings that differ in every later cycle are counted.
# nudge: the guest lowers a unit's health after cycle 50 and draws nothing:
#        the outputs agree to cycle 50 and differ from 51, and the check
#        that runs in every network battle, network log or not (the mini
#        strings, every tenth cycle), tells both machines that they parted,
#        in cycle 61, where the string sent after cycle 59 runs.
set -u
peer=$1
work=$2
mode=$3
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
cycles=300
limit=420
extra=()
host_extra=()
if [ "$mode" = split ]; then
    extra=(50)
elif [ "$mode" = nudge ]; then
    cycles=100
    extra=(nudge 50)
elif [ "$mode" = orders ]; then
    extra=(orders)
    host_extra=(orders)
elif [ "$mode" = weather ]; then
    extra=(weather-without-rain)
    host_extra=(weather)
elif [ "$mode" = trees ]; then
    extra=(trees-hidden)
    host_extra=(trees)
elif [ "$mode" = houses ]; then
    extra=(houses-off)
    host_extra=(houses)
elif [ "$mode" = battle ]; then
    cycles=${QM_LOCKSTEP_BATTLE_CYCLES:-300}
    limit=$((cycles * 2 / 5 + 300))
    extra=(battle)
    host_extra=(battle)
elif [ "$mode" = views ]; then
    cycles=${QM_LOCKSTEP_VIEWS_CYCLES:-1500}
    limit=$((cycles * 2 / 5 + 300))
    extra=(battle-views)
    host_extra=(battle)
elif [ "$mode" = crew ]; then
    cycles=${QM_LOCKSTEP_CREW_CYCLES:-1500}
    limit=$((cycles * 2 / 5 + 300))
    extra=(crew)
    host_extra=(crew)
elif [ "$mode" = pilots ]; then
    cycles=${QM_LOCKSTEP_PILOTS_CYCLES:-600}
    limit=$((cycles * 2 / 5 + 300))
    extra=(pilots)
    host_extra=(pilots)
elif [ "$mode" = gunner ]; then
    extra=(gunner)
    host_extra=(gunner)
elif [ "$mode" = placer ]; then
    cycles=100
    extra=(placer)
    host_extra=(placer)
elif [ "$mode" = speed-key ]; then
    cycles=100
    extra=(speed-key)
    host_extra=(speed-key)
elif [ "$mode" = commander ]; then
    cycles=180
    extra=(commander)
    host_extra=(commander)
elif [ "$mode" = restart-save ] || [ "$mode" = restart ] || [ "$mode" = restart-compressed ]; then
    limit=900
elif [ "$mode" = frags ]; then
    # The first units die some way into the battle.
    cycles=${QM_LOCKSTEP_FRAGS_CYCLES:-600}
    limit=$((cycles * 2 / 5 + 300))
    extra=(frags)
    host_extra=(battle)
fi
rm -rf "$work"
mkdir -p "$work"

# A sanitizer build's runtime preload goes on the peers alone.
peer_command=("$peer")
[ -n "${QM_SANITIZER_PRELOAD:-}" ] && peer_command=(env "LD_PRELOAD=$QM_SANITIZER_PRELOAD" "$peer")

restart_fail() {
    echo "FAIL: $*"
    for file in "$work/save.err" "$work/resume.err" "$work/cut.err"; do
        [ -s "$file" ] && { echo "--- $file"; tail -n 20 "$file"; }
    done
    exit 1
}
save_step=${QM_RESTART_SAVE_STEP:-2500}
last_step=${QM_RESTART_LAST_STEP:-4000}
if [ "$mode" = restart-save ]; then
    timeout "$limit" "${peer_command[@]}" save "$work/battle.sav" "$work/saved.txt" 4711 "$save_step" "$last_step" \
        "$work/battle.sav.gz" >"$work/save.err" 2>&1 || restart_fail "the saving process failed"
    first=$(grep -m 1 '^step ' "$work/saved.txt")
    [ "$first" = "step $(( (save_step / 10 + 1) * 10 ))" ] || restart_fail "the digests begin at '$first'"
    [ "$(grep '^step ' "$work/saved.txt" | tail -n 1)" = "step $last_step" ] || restart_fail "the digests end early"
    echo "PASS: saved at step $save_step and played on to $last_step"
    exit 0
fi
if [ "$mode" = restart ] || [ "$mode" = restart-compressed ]; then
    saved=${4:?the saved folder}
    save_file="$saved/battle.sav"
    [ "$mode" = restart-compressed ] && save_file="$saved/battle.sav.gz"
    [ -s "$save_file" ] && [ -s "$saved/saved.txt" ] || restart_fail "no save in $saved"
    timeout "$limit" "${peer_command[@]}" resume "$save_file" "$work/resumed.txt" "$last_step" \
        >"$work/resume.err" 2>&1 || restart_fail "the resuming process failed"
    cmp -s "$saved/saved.txt" "$work/resumed.txt" ||
        restart_fail "the resumed battle parted: $(diff "$saved/saved.txt" "$work/resumed.txt" | head -n 3 | cut -c 1-300)"
    head -c $(( $(stat -c %s "$save_file") / 2 )) "$save_file" >"$work/cut.sav"
    timeout "$limit" "${peer_command[@]}" resume "$work/cut.sav" "$work/cut.txt" "$last_step" >"$work/cut.err" 2>&1 &&
        restart_fail "the cut save file was loaded"
    grep -q "cannot be read" "$work/cut.err" || restart_fail "the cut save file was refused without its reason"
    echo "PASS: resumed from step $save_step to $last_step with equal digests"
    exit 0
fi

"${peer_command[@]}" host "$work/port" "$work/host.txt" 34 $cycles "$work" "${host_extra[@]}" >"$work/host.err" 2>&1 &
host=$!
"${peer_command[@]}" join "$work/port" "$work/join.txt" 50 $cycles "$work" "${extra[@]}" >"$work/join.err" 2>&1 &
guest=$!
# Neither machine may hang the test: both go when the time is up.
deadline=$((SECONDS + limit))
while kill -0 "$host" 2>/dev/null || kill -0 "$guest" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
        echo "time-out after $limit s" >"$work/timeout"
        kill "$host" "$guest" 2>/dev/null
        break
    fi
    sleep 1
done
wait "$host"
host_status=$?
wait "$guest"
guest_status=$?

fail() {
    echo "FAIL: $*"
    for file in "$work/timeout" "$work/host.err" "$work/join.err"; do
        [ -s "$file" ] && { echo "--- $file"; tail -n 20 "$file"; }
    done
    exit 1
}
[ -e "$work/timeout" ] && fail "the machines did not finish in time"
[ "$host_status" = 0 ] || fail "the host ended with $host_status"
[ "$guest_status" = 0 ] || fail "the guest ended with $guest_status"
[ "$(grep -c '^[0-9]* TacticLevelModule::frameStarted' "$work/host.txt")" = $cycles ] || fail "the host wrote no $cycles cycles"
[ "$(grep -c '^[0-9]* TacticLevelModule::frameStarted' "$work/join.txt")" = $cycles ] || fail "the guest wrote no $cycles cycles"

# Both outputs alike line for line, and neither log saw the machines part.
expect_in_step() {
    cmp -s "$work/host.txt" "$work/join.txt" ||
        fail "the machines parted: $(diff "$work/host.txt" "$work/join.txt" | head -n 3 | cut -c 1-300)"
    for log in host join; do
        grep -q 'synchro problems' "$work/$log.log" && fail "the $log's log reports synchro problems"
    done
}

# The log's lines without their time stamps.
checkpoints() {
    grep 'random pointer: ' "$1" | sed 's/^[0-9:]*: //'
}
# The line of the log that follows the commands of the cycle.
cycle_line() {
    grep -n "Processing net frame #$2\$" "$1" | head -n 1 | cut -d: -f1
}

# The send-to-point executor's lines: where the shared numbers stood as
# each order began and, when it had units to order, as it ended.
order_positions() {
    grep 'sendUnitsToPointFromNet.* random = ' "$1" | sed 's/^.*sendUnitsToPointFromNet/sendUnitsToPointFromNet/'
}

if [ "$mode" = orders ]; then
    [ "$(order_positions "$work/host.log")" = "$(order_positions "$work/join.log")" ] ||
        fail "the orders began or ended at other random positions"
    # Four send-to-point orders, every one with units to order; the
    # synchronisation strings below carry their effects.
    [ "$(order_positions "$work/host.log" | grep -c ' End\. random = ')" = 4 ] ||
        fail "the host's log shows no four orders ending: $(order_positions "$work/host.log" | head -n 10)"
    grep -q 'net: attack by rect' "$work/host.log" || fail "no rectangle attack ran"
fi

# The commands each machine ran, in order, and what they did to the game.
commands_run() {
    grep -o 'net: .*\|actionPerformedFromNet Action=.*' "$1"
}

# The hangar's launch and the cruiser's gun, on top of the battle's checks.
expect_crew() {
    [ "$(commands_run "$work/host.log" | grep -c -x 'net: select unit: Carrier1')" -ge 1 ] ||
        fail "the host's click never selected the carrier"
    commands_run "$work/host.log" | grep -q '^net: tryToAirplaneTakeoffFromNet' ||
        fail "no take-off from the hangar ran: $(commands_run "$work/host.log" | sort | uniq -c | head -n 20)"
    # The key works on the selection: its clicks name no unit.
    [ "$(commands_run "$work/host.log" | grep -c -x 'net: onUnitDirectControlClick: ')" = 2 ] ||
        fail "not one take and one release of the cruiser: $(commands_run "$work/host.log" | grep 'DirectControl')"
    commands_run "$work/host.log" | grep -q '^net: nmdtFireFromCockpit' || fail "the guest never fired"
    crew_line() {
        grep "^$1 crew:" "$work/host.txt"
    }
    # The fighter left the deck after the host's click; the battle may
    # take it, or the carrier, later.
    launched=$(grep '^launched:' "$work/host.txt")
    [ "$(echo "$launched" | wc -w)" -ge 2 ] || fail "no aircraft left the carrier's deck: $launched"
    [ "$(echo "$launched" | grep -o '@[0-9]*' | tr -d @ | sort -n | head -n 1)" -gt 100 ] ||
        fail "an aircraft left the deck before the host's click: $launched"
    grep -q ' held Cruiser1 cockpit 0 ' "$work/host.txt" || fail "the guest never manned the cruiser's first gun"
    fired=$(crew_line $((cycles - 1)) | sed 's/.* firing //')
    [ "$fired" -ge 10 ] 2>/dev/null || fail "the guest's gun fired in $fired cycles"
    crew_line $((cycles - 1)) | grep -q ' held - ' || fail "the cruiser was not given back: $(crew_line $((cycles - 1)))"
}

# The guest's own look at the battle, on top of the battle's checks.
expect_views() {
    host_window=$(grep -m 1 '^window: ' "$work/host.err")
    guest_window=$(grep -m 1 '^window: ' "$work/join.err")
    [ -n "$host_window" ] && [ "$host_window" != "$guest_window" ] ||
        fail "the windows do not differ: '$host_window' and '$guest_window'"
    views=$(grep -m 1 '^views: ' "$work/join.err")
    [ -n "$views" ] || fail "the guest wrote nothing of what it looked at"
    visited=$(echo "${views#*near}" | wc -w)
    [ "$visited" -ge 5 ] || fail "the guest's camera went near few units: $views"
    echo "$views" | grep -q 'corner [1-9]' || fail "the guest never stood at the corner: $views"
    echo "$views" | grep -q 'far models up to [1-9]' || fail "the guest never showed a far model: $views"
    echo "$views" | grep -q 'full models up to [1-9]' || fail "the guest never showed a full model: $views"
    echo "$views" | grep -q 'drawn 0 ' && fail "the guest drew no frame: $views"
    echo "$views"
}

if [ "$mode" = battle ] || [ "$mode" = crew ] || [ "$mode" = views ]; then
    expect_in_step
    for log in host join; do
        grep -q 'Received != aCount' "$work/$log.log" && fail "the $log's count check reported"
    done
    [ "$(commands_run "$work/host.log")" = "$(commands_run "$work/join.log")" ] ||
        fail "the machines ran other commands: $(diff <(commands_run "$work/host.log") <(commands_run "$work/join.log") | head -n 5)"
    expect_command() {
        [ "$cycles" -gt "$1" ] || return 0
        [ "$(commands_run "$work/host.log" | grep -c -x -- "$2")" = "$3" ] ||
            fail "not $3 times '$2': $(commands_run "$work/host.log" | sort | uniq -c | head -n 20)"
    }
    expect_command 20 'net: set game speed to 300' 1
    expect_command 62 'net: send units to point' 1
    expect_command 232 'net: attack by rect' 1
    expect_command 302 'net: select unit: Destroyer1' 1
    expect_command 310 'actionPerformedFromNet Action=Stop' 1
    expect_command 602 'net: set pause: true' 1
    # The battle starts paused until the host's first resume.
    expect_command 652 'net: set pause: false' 2
    # The fighters' order ordered both fighters on both machines alike.
    [ "$(order_positions "$work/host.log")" = "$(order_positions "$work/join.log")" ] ||
        fail "the orders began or ended at other random positions"
    [ "$(order_positions "$work/host.log" | grep -c ' End\. random = ')" = 1 ] ||
        fail "the fighters' order did not end: $(order_positions "$work/host.log" | head -n 5)"
    for part in digest: PlayerLosses: EnemyLosses: frags: deaths:; do
        grep -q "^$part" "$work/host.txt" || fail "the host wrote no $part"
    done
    if [ "$mode" = views ]; then
        expect_views
        echo "the guest with its own window, frames and camera fought the battle in step for $cycles cycles"
        exit 0
    fi
    if [ "$mode" = crew ]; then
        expect_crew
        echo "the host launched from the carrier and the guest fired the cruiser's gun in step for $cycles cycles"
        exit 0
    fi
    echo "the machines fought the cooperative battle in step for $cycles cycles"
    exit 0
fi

# The player-plane commands each machine ran, in order, with the random
# position after each.
pilot_commands_run() {
    grep -o 'net_[a-z_]*.*' "$1"
}

if [ "$mode" = pilots ]; then
    expect_in_step
    [ "$(pilot_commands_run "$work/host.log")" = "$(pilot_commands_run "$work/join.log")" ] ||
        fail "the machines ran other player-plane commands: $(diff <(pilot_commands_run "$work/host.log") <(pilot_commands_run "$work/join.log") | head -n 5)"
    for fighter in Fighter1 Fighter2; do
        [ "$(grep -c " unName = $fighter " "$work/host.log")" -ge 100 ] ||
            fail "the host's log shows few commands for $fighter: $(grep -c " unName = $fighter " "$work/host.log")"
        grep -q "^pilot: $fighter PlayerPlane alive throttle " "$work/host.txt" ||
            fail "$fighter is not flown by its player at the end: $(grep "^pilot: $fighter" "$work/host.txt")"
    done
    for command in net_set_thrust net_w_pressed net_b_pressed net_drop_bomb net_switch_burst_mode net_pg_up \
        net_make_fire_by_space net_c_pressed net_d_pressed net_rudder_changed net_aileron_changed; do
        [ "$(pilot_commands_run "$work/host.log" | grep -c "^$command")" -ge 2 ] ||
            fail "not both players' $command ran"
    done
    grep -q '^digest:$' "$work/host.txt" || fail "the host wrote no digest"
    echo "both players flew their fighters in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = gunner ]; then
    expect_in_step
    [ "$(commands_run "$work/host.log")" = "$(commands_run "$work/join.log")" ] ||
        fail "the machines ran other commands: $(diff <(commands_run "$work/host.log") <(commands_run "$work/join.log") | head -n 5)"
    # The take and the release: the release names the ship it gives back.
    [ "$(commands_run "$work/host.log" | grep -c -x 'net: onUnitDirectControlClick: Cruiser1')" = 2 ] ||
        fail "not one take and one release: $(commands_run "$work/host.log" | grep 'DirectControl')"
    commands_run "$work/host.log" | grep -q '^net: nmdtFireFromCockpit' || fail "the guest never fired"
    gunner_line() {
        grep "^$1 gunner:" "$work/host.txt"
    }
    gunner_line 30 | grep -q ' - - Cruiser1 - .* held Cruiser1 active 0 ' ||
        fail "the guest does not man the cruiser's first gun: $(gunner_line 30)"
    before=$(gunner_line 120 | grep -o ' guns .*' | wc -w)
    after=$(gunner_line 130 | grep -o ' guns .*' | wc -w)
    [ "$after" -eq $((before - 1)) ] || fail "the lost gun's place stayed: $(gunner_line 120) / $(gunner_line 130)"
    gunner_line 130 | grep -q ' held Cruiser1 active 0 ' || fail "the guest did not move on: $(gunner_line 130)"
    gunner_line 250 | grep -q ' held - ' || fail "the cruiser was not given back: $(gunner_line 250)"
    # While he fired, the guest's gun pointed at the bomber most of the time.
    aims=$(grep -o 'aim after cycle [0-9]*: .*' "$work/join.err" | awk '$4 + 0 >= 40 && $4 + 0 <= 90 { print $5, $6 }')
    taken=$(echo "$aims" | grep -c .)
    on=$(echo "$aims" | awk '{ y = $1 < 0 ? -$1 : $1; p = $2 < 0 ? -$2 : $2; if (y < 0.1 && p < 0.1) n++ } END { print n + 0 }')
    [ "$taken" -ge 10 ] && [ $((on * 2)) -ge "$taken" ] ||
        fail "the guest's gun did not point at the bomber ($on of $taken aims): $(echo "$aims" | tr '\n' ',' | cut -c 1-300)"
    echo "the guest manned the cruiser's guns in step for $cycles cycles and gave it back once"
    exit 0
fi

if [ "$mode" = placer ]; then
    expect_in_step
    [ "$(commands_run "$work/host.log")" = "$(commands_run "$work/join.log")" ] ||
        fail "the machines ran other commands: $(diff <(commands_run "$work/host.log") <(commands_run "$work/join.log") | head -n 5)"
    for command in nmdtDeployModeAddUnitClick nmdtDeployModeAddMultipleClick nmdtDeployModeStoreUnitClick \
        nmdtBattlePlacerSetUnitOrientation; do
        [ "$(commands_run "$work/host.log" | grep -c "^net: $command")" = 1 ] ||
            fail "not one $command: $(commands_run "$work/host.log" | grep -c "^net: $command")"
    done
    side() {
        grep "^$1 player $2: " "$work/host.txt"
    }
    # The stock path's count on the side's line.
    stock() {
        side "$1" "$2" | grep -o " $3=[0-9-]*" | cut -d= -f2
    }
    ships() {
        side "$1" "$2" | sed 's/.* ships \([0-9]*\) .*/\1/'
    }
    destroyer=Ships.SampleDestroyer.Prototype
    # Player 0's forty planes (and the carrier's two) met the plane limit,
    # which stops the run before any ship; player 1's twelve ships the ship
    # limit.
    [ "$(stock deployed 0 Airplanes.SampleFighter.Prototype)" = 7 ] ||
        fail "player 0's deployment did not make 35 planes: $(side deployed 0)"
    [ "$(stock deployed 0 Ships.SampleCruiser.Prototype) $(stock deployed 0 Ships.SampleCarrier.Prototype)" = "11 1" ] ||
        fail "player 0's deployment made ships after the plane limit: $(side deployed 0)"
    side deployed 1 | grep -q " ships 8 planes 0 made 8 0 stock $destroyer=4\$" ||
        fail "player 1's deployment did not make 8 ships: $(side deployed 1)"
    seen=$(grep -o 'add all sent with a stock of [0-9]*' "$work/join.err" | grep -o '[0-9]*$')
    [ "$seen" = 4 ] || fail "the guest's add all did not carry the stock he saw: $seen"
    # "Add one" ran first, so "add all" could make one fewer than it asked
    # for; what found no place in the area went back to the stock.
    [ "$(($(ships 30 1) + $(stock 30 1 $destroyer)))" = 12 ] || fail "destroyers were made or lost beyond the stock: $(side 30 1)"
    [ "$(ships 30 1)" -gt 8 ] || fail "the guest's clicks made no destroyer: $(side 30 1)"
    [ "$(ships 60 1)" = $(($(ships 30 1) - 2)) ] && [ "$(stock 60 1 $destroyer)" = $(($(stock 30 1 $destroyer) + 2)) ] ||
        fail "the two destroyers did not go back to the stock: $(side 30 1) / $(side 60 1)"
    [ "$(side 60 0 | cut -d' ' -f2-)" = "$(side deployed 0 | cut -d' ' -f2-)" ] || fail "the host's side changed: $(side 60 0)"
    before=$(grep '^69 headings:' "$work/host.txt")
    after=$(grep '^80 headings:' "$work/host.txt")
    turned=$(diff <(echo "$before" | tr ' ' '\n' | tail -n +3) <(echo "$after" | tr ' ' '\n' | tail -n +3) | grep -c '^>')
    [ "$turned" -ge 1 ] || fail "no destroyer turned: $before / $after"
    # The host's list shows his own stock, which nothing changed; the
    # guest's was rebuilt after each of his commands.
    list_changes() {
        grep -o 'units list after cycle [0-9]*' "$work/$1.err" | grep -o '[0-9]*$'
    }
    [ "$(list_changes host | wc -l)" = 1 ] || fail "the host's units list changed: $(grep 'units list' "$work/host.err")"
    for range in "20 30" "50 60"; do
        set -- $range
        list_changes join | awk -v from="$1" -v to="$2" '$1 > from && $1 <= to { found = 1 } END { exit !found }' ||
            fail "the guest's list did not change between cycles $1 and $2: $(grep 'units list' "$work/join.err")"
    done
    echo "both players deployed and the guest's placer commands kept the machines in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = speed-key ]; then
    expect_in_step
    [ "$(commands_run "$work/host.log")" = "$(commands_run "$work/join.log")" ] ||
        fail "the machines ran other commands: $(diff <(commands_run "$work/host.log") <(commands_run "$work/join.log") | head -n 5)"
    # The host's speed 1 as the battle starts, then his plan's 3: nothing of the guest's.
    [ "$(commands_run "$work/host.log" | grep '^net: set game speed' | tr '\n' ' ')" = \
        'net: set game speed to 100 net: set game speed to 300 ' ] ||
        fail "the speeds run were not the host's: $(commands_run "$work/host.log" | grep 'game speed')"
    grep -q 'Game speed has changed to 1$' "$work/join.log" || fail "the guest's apostrophe never asked for speed 1"
    grep -q 'tactic_level_peer: line 12 shows "Game speed: 1" after cycle 4[1-9]' "$work/join.err" ||
        fail "the guest's screen showed no line 12 after his key"
    awk '$2 == "speed:" && $1 > 30 { n++; if ($3 != 3) bad = bad " " $0 } END { if (bad != "" || n < 60) { print bad; exit 1 } }' \
        "$work/host.txt" >"$work/speeds" || fail "the speed did not stay 3: $(cat "$work/speeds")"
    echo "the guest's apostrophe showed his line and left both machines at the host's speed for $cycles cycles"
    exit 0
fi

if [ "$mode" = commander ]; then
    expect_in_step
    [ "$(commands_run "$work/host.log")" = "$(commands_run "$work/join.log")" ] ||
        fail "the machines ran other commands: $(diff <(commands_run "$work/host.log") <(commands_run "$work/join.log") | head -n 5)"
    for name in Cruiser1 Destroyer1 TorpedoBomber1 Rockets1 Guided1; do
        commands_run "$work/host.log" | grep -q -x "net: select unit: $name" || fail "$name was never selected"
    done
    [ "$(commands_run "$work/host.log" | grep -c -x 'net: send units to point')" = 3 ] ||
        fail "not three send-to-point orders: $(commands_run "$work/host.log" | sort | uniq -c | head -n 20)"
    [ "$(commands_run "$work/host.log" | grep -c -x 'actionPerformedFromNet Action=Stop')" = 1 ] ||
        fail "not one Stop: $(commands_run "$work/host.log" | grep -c 'Action=Stop')"
    commander_line() {
        grep "^$1 commander:" "$work/host.txt"
    }
    grep -q '^[0-9]* commander: selected=Cruiser1,Destroyer1 Cruiser1=route:[1-9][^ ]* Destroyer1=route:[1-9]' \
        "$work/host.txt" || fail "the framed ships were never sent: $(grep -m 1 'selected=Cruiser1' "$work/host.txt")"
    # Each aircraft flies for what the host clicked from fifteen cycles
    # after his click on.  The aircraft choose targets by themselves once
    # the scout sees the enemy: the click must have turned at least one of
    # them from its own choice.
    expect_aircraft() {
        commander_line "$1" | grep -q "$2" || fail "no$2 in cycle $1: $(commander_line "$1")"
    }
    expect_aircraft 70 ' TorpedoBomber1=target:EnemyDestroyer1/'
    expect_aircraft 100 ' Rockets1=target:EnemyCruiser1/queue:AIOMissileAttack\.'
    expect_aircraft 100 ' Guided1=target:EnemyCruiser1/queue:AIOGuidedMissileAttack\.'
    turned=0
    commander_line 55 | grep -q ' TorpedoBomber1=target:EnemyDestroyer1/' || turned=1
    commander_line 85 | grep -q ' Guided1=target:EnemyCruiser1/' || turned=1
    commander_line 85 | grep -q ' Rockets1=target:EnemyCruiser1/' || turned=1
    [ "$turned" = 1 ] || fail "every aircraft had the clicked target before the click: $(commander_line 55)"
    stopped=$(grep -o '"Stop" clicked after cycle [0-9]*' "$work/host.err" | grep -o '[0-9]*$')
    [ -n "$stopped" ] || fail "the host never clicked Stop"
    # What the ships sailed for as Stop was clicked, and fifteen cycles on.
    for ship in Cruiser1 Destroyer1; do
        before=$(commander_line "$stopped" | grep -o " $ship=route:[^ ]*")
        after=$(commander_line $((stopped + 15)) | grep -o " $ship=route:[^ ]*")
        [ -n "$after" ] || fail "no line fifteen cycles after Stop"
        [ "$before" != " $ship=route:0" ] && [ "$before" != "$after" ] ||
            fail "Stop left $ship's goal:$before /$after"
    done
    echo "the host's mouse orders kept both machines of the commanded battle in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = frags ]; then
    expect_in_step
    shown=$(grep 'tactic_level_peer: frags shown' "$work/join.err" | head -n 1)
    [ -n "$shown" ] || fail "the guest's scoreboard never showed"
    for name in Host Guest; do
        echo "$shown" | grep -q "Names/List: \(.*|\)\?$name (" || fail "the scoreboard has no row of $name: $shown"
    done
    # Both humans share the side's score, so both rows count the deaths.
    echo "$shown" | grep -q 'Death/List: [1-9][0-9]*|[1-9][0-9]* ' || fail "a row counts no death: $shown"
    grep -q 'tactic_level_peer: frags hidden' "$work/join.err" || fail "the scoreboard stayed after Tab was let go"
    grep -q 'tactic_level_peer: Tab held .* with [1-9][0-9]* deaths' "$work/join.err" ||
        fail "Tab was held before any unit died: $(grep 'Tab held' "$work/join.err")"
    echo "the guest's scoreboard showed both players while Tab was held, in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = weather ]; then
    expect_in_step
    # Weather index 1: the distances 34.5 and 14.5.
    head -n 1 "$work/host.txt" | grep -q '^weather: 420a0000 41680000 ' ||
        fail "the record is not the network weather's: $(head -n 1 "$work/host.txt" | cut -c 1-200)"
    grep -q 'rain system shown' "$work/host.err" || fail "the host shows no rain"
    grep -q 'rain system none' "$work/join.err" || fail "the guest shows rain without its template"
    # The environment's clouds, the same number on both machines.
    host_clouds=$(grep -o 'tactic_level_peer: clouds [0-9]*' "$work/host.err" | head -n 1)
    join_clouds=$(grep -o 'tactic_level_peer: clouds [0-9]*' "$work/join.err" | head -n 1)
    [ -n "$host_clouds" ] && [ "${host_clouds##* }" -gt 0 ] || fail "the host shows no clouds: $host_clouds"
    [ "$host_clouds" = "$join_clouds" ] || fail "the machines show other clouds: $host_clouds, $join_clouds"
    grep -q '^299 TacticLevelModule::frameStarted Rnd = ' "$work/host.txt" || fail "cycle 299 has no full string"
    echo "one machine with the rain and one without stayed in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = trees ]; then
    expect_in_step
    head -n 1 "$work/host.txt" | grep -q '^trees: SamplePalm [1-9][0-9]* SamplePine [1-9][0-9]*$' ||
        fail "the map's trees are not planted: $(head -n 1 "$work/host.txt" | cut -c 1-200)"
    echo "a machine with the trees switched off planted the same trees and stayed in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = houses ]; then
    expect_in_step
    head -n 1 "$work/host.txt" | grep -q '^houses: [^ ]* [^ ]* [^ ]*' ||
        fail "the layout's houses are not built: $(head -n 1 "$work/host.txt" | cut -c 1-200)"
    grep -q '^digest:$' "$work/host.txt" || fail "the host wrote no digest"
    grep -q '^cache: 1 levels [1-9][0-9]* clusters$' "$work/host.txt" ||
        fail "the level was not cached: $(grep '^cache:' "$work/host.txt")"
    for peer_log in host join; do
        grep -q 'tactic_level_peer: cache after the battle: 0 files' "$work/$peer_log.err" ||
            fail "the $peer_log's object cache was not emptied: $(grep 'cache after' "$work/$peer_log.err")"
    done
    echo "a machine with the houses switched off built the same houses and stayed in step for $cycles cycles"
    exit 0
fi

if [ "$mode" = same ] || [ "$mode" = orders ]; then
    expect_in_step
    [ "$(checkpoints "$work/host.network.log" | grep -c '^activate end  random pointer: ')" = 1 ] ||
        fail "the host's network log has no activation checkpoints"
    [ "$(checkpoints "$work/host.network.log")" = "$(checkpoints "$work/join.network.log")" ] ||
        fail "the activation checkpoints differ"
    grep -q '^units:.* CoopWingman[0-9]' "$work/host.txt" || fail "the mission script made no units"
    # The synchronisation strings carry the draws: both machines drew alike
    # while the script moved its cruiser and named its fighters.
    grep -q '^299 TacticLevelModule::frameStarted Rnd = ' "$work/host.txt" || fail "cycle 299 has no full string"
    echo "the machines stayed in step for $cycles cycles"
    exit 0
fi

[ "$(head -n 51 "$work/host.txt")" = "$(head -n 51 "$work/join.txt")" ] || fail "the machines parted before cycle 51"
[ "$(sed -n 52p "$work/host.txt")" != "$(sed -n 52p "$work/join.txt")" ] || fail "cycle 51 is alike on both machines"
if [ "$mode" = nudge ]; then
    for log in host join; do
        parted=$(grep -m 1 'the machines of the battle have parted ways in cycle' "$work/$log.log" |
            sed 's/.* parted ways in cycle \([0-9]*\).*/\1/')
        [ -n "$parted" ] || fail "the $log's log does not tell that the machines parted"
        [ "$parted" -le 61 ] || fail "the $log was told of the parting only in cycle $parted"
    done
    echo "the guest's unit parted the machines after cycle 50 without a draw; both were told by cycle 61"
    exit 0
fi
for log in host join; do
    problem=$(grep -n 'synchro problems!!!!!' "$work/$log.log" | head -n 1 | cut -d: -f1)
    before=$(cycle_line "$work/$log.log" 52)
    ran=$(cycle_line "$work/$log.log" 53)
    [ -n "$problem" ] || fail "the $log's log reports no synchro problem"
    [ -n "$before" ] && [ -n "$ran" ] || fail "the $log's log has no cycles 52 and 53"
    [ "$problem" -gt "$before" ] && [ "$problem" -lt "$ran" ] || fail "the $log reports its first problem outside cycle 53"
    # Parted for good: reported in full once, the rest counted.
    full=$(grep -c 'synchro problems!!!!! str = ' "$work/$log.log")
    [ "$full" -le 3 ] || fail "the $log reports $full mismatches in full"
    grep -q 'synchro problems!!!!! again: [0-9]* more strings differed' "$work/$log.log" ||
        fail "the $log does not count the later mismatches"
done
echo "the extra draws split the machines in cycle 51; both reported it in cycle 53"
