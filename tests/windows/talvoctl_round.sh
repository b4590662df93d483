#!/usr/bin/env bash
# One operator round with talvoctl.exe under Wine and the same round with the
# Linux talvoctl, each against a fresh Linux talvo-receiver-sim of 20
# receivers: search (multicast), adopt, list with live states, a group with a
# Chinese name, its reboot over HTTP and over the TCP command, a standby
# image, a kernel update followed to its end, a configuration read and saved.
# Afterwards the three store files of both rounds must be byte for byte the
# same, and so must the requests every receiver received (in order; repeated
# state and progress polls count once, as their number follows the clock).
#
#   talvoctl_round.sh LINUX_TALVOCTL SIMULATOR WINDOWS_TALVOCTL.exe WORK_FOLDER
#
# Runs inside a scripts/wine-run session (the test network with its own Wine
# server); ctest starts it so.
set -euo pipefail
linux_ctl=$1
simulator=$2
windows_ctl=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run

if [ -z "${KORVEL_WINE_SESSION:-}" ]; then
    echo "talvoctl_round.sh: run it inside scripts/wine-run --session" >&2
    exit 2
fi

export TALVOCTL_USER=admin TALVOCTL_PASSWORD=pelun TALVOCTL_WAIT=30
# Wine reads the program's arguments in the locale's character set.
export LC_ALL=C.UTF-8
unset KORVEL_DEBUG_OUTPUT

rm -rf "$work"
mkdir -p "$work/files"
# A standby image for TALVO_SX (a JPEG head of 1920 x 1080) and its kernel.
{ printf '\xFF\xD8\xFF\xC0\x00\x11\x08\x04\x38\x07\x80'; head -c 4000 /dev/zero | tr '\0' '\1'; } > "$work/files/standby.jpg"
head -c 300000 /dev/zero | tr '\0' 'k' > "$work/files/uImage-SX.bin"

# round NAME CTL...: the whole round in $work/NAME, with CTL as talvoctl.
round() {
    local name=$1
    shift
    local folder=$work/$name
    mkdir -p "$folder"
    cd "$folder"
    mkfifo simulator.in
    "$simulator" --count 20 --models mixed --base 127.1.0.1 --reboot-ms 300 --install-ms 1500 --log-limit 500 \
        < simulator.in > simulator.out 2> simulator.err &
    local simulator_pid=$!
    exec 7> simulator.in
    for _ in $(seq 100); do
        grep -q 'serving' simulator.out 2> /dev/null && break
        sleep 0.1
    done
    grep '^02:' simulator.out > fleet.txt

    local sx
    sx=$(awk '$2 == "TALVO_SX" {print $1}' fleet.txt | head -n 2)
    local first_sx
    first_sx=$(echo "$sx" | head -n 1)
    local step=0
    ctl() { # one talvoctl run; its output and status kept per step
        step=$((step + 1))
        local status=0
        "$@" > "step$step.out" 2> "step$step.err" || status=$?
        tr -d '\r' < "step$step.out" > "step$step.txt"
        echo "$status" > "step$step.status"
        if [ "$status" -ne 0 ]; then
            echo "$name step $step failed ($status): ${*:2}" >&2
            cat "step$step.err" >&2
        fi
    }
    ctl "$@" search
    ctl "$@" adopt --all-found
    ctl "$@" list --json
    ctl "$@" group add 会议室
    # shellcheck disable=SC2086
    ctl "$@" group move 会议室 $sx
    # After a reboot the receivers go away a moment after they answer and are
    # back 300 ms later: the next run must not find them still up and then gone.
    ctl "$@" reboot --group 会议室
    sleep 1.5
    ctl "$@" reboot --tcp --group 会议室
    sleep 1.5
    ctl "$@" screen standby ../files/standby.jpg --group 会议室
    ctl "$@" update kernel ../files/uImage-SX.bin --group 会议室
    ctl "$@" config get net "$first_sx" --json
    ctl "$@" config set net "$first_sx" wifi_on=true wifi_ssid=大厅
    ctl "$@" groups
    # The list apart from its times; search answers in the order they came.
    grep -vE '"(run_time|run_seconds|state_time|state_seconds)"' step3.txt > list.txt
    sort step1.txt > search.txt
    sort step2.txt > adopted.txt

    # The requests each receiver received, in the fleet's order.
    local mac
    while read -r mac _; do echo "log $mac 500"; done < fleet.txt >&7
    local expected
    expected=$(($(wc -l < fleet.txt)))
    for _ in $(seq 100); do
        [ "$(grep -c '^ok$' simulator.out)" -ge "$expected" ] && break
        sleep 0.1
    done
    exec 7>&-
    kill -TERM "$simulator_pid"
    wait "$simulator_pid" || true
    # Split the replies by receiver; fold repeated polls into one line.
    awk -v fleet=fleet.txt 'BEGIN { while ((getline line < fleet) > 0) { split(line, f, " "); macs[++n] = f[1] } i = 1 }
        /serving/ { started = 1; next }
        !started || /^talvo-receiver-sim/ || /^02:/ { next }
        /^ok$/ { i++; next }
        { if ($0 != last[i]) print macs[i] " " $0; last[i] = $0 }' simulator.out > requests.txt
    cd "$work"
}

round linux "$linux_ctl"
round windows "$wine_run" "$windows_ctl"

failed=0
fail() {
    echo "$*"
    failed=1
}
# Each round did the work: every step succeeded, the fleet is managed, and
# the receivers got each kind of request.
for name in linux windows; do
    for status in "$work/$name"/step*.status; do
        [ "$(cat "$status")" = 0 ] || fail "$name: $(basename "${status%.status}") ended with status $(cat "$status")"
    done
    managed=$(grep -c '"Wired_MacAddr"' "$work/$name/DevsInfo.ini" || true)
    [ "$managed" = 20 ] || fail "$name: $managed receivers managed, not 20"
    for request in 'action=reboot&section=dev_reboot' 'TCP {"MsgName":"DeviceReboot"' 'section=standby_screen' \
        'section=kernel_update' 'section=kernel_progress' 'action=save&section=net_settings'; do
        grep -qF "$request" "$work/$name/requests.txt" || fail "$name: no receiver got $request"
    done
done

compare() { # compare WHAT FILE
    if ! cmp -s "$work/linux/$2" "$work/windows/$2"; then
        fail "$1 differ between the Linux and the Windows round:"
        diff "$work/linux/$2" "$work/windows/$2" | head -n 40 || true
    fi
}
for store in DevsInfo.ini GroupsInfo.ini AccountInfo.ini; do compare "the store files $store" "$store"; done
compare "the receivers' requests" requests.txt
# What the operator reads.
compare "the search results" search.txt
compare "the adopted receivers" adopted.txt
compare "the list with live states" list.txt
for step in 4 5 6 7 8 9 10 11 12; do compare "the output of step $step" "step$step.txt"; done

if [ $failed -ne 0 ]; then
    echo "files of both rounds: $work"
    exit 1
fi
echo "talvoctl.exe and talvoctl: the same store files, $(wc -l < "$work/linux/requests.txt") requests alike"
