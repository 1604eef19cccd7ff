# The real-driver guest's scenarios, sourced by init: scenario_NAME runs for
# tarvel.scenario=NAME. Each writes what it saw into /results, one fact a file;
# scripts/real-drivers judges it there.
R=/results
IMAGE=/fixtures/image.hex
SCALE=$(sed -n 's/.*tarvel\.time_scale=\([0-9.]*\).*/\1/p' /proc/cmdline)
ADAPTER=/sys/bus/usb-serial/devices/ttyUSB0

# Seconds since boot, to the hundredth.
now() {
  read -r up _ < /proc/uptime
  echo "$up"
}

# Asks the host to act and waits for its answer (scripts/real-drivers lists what it can do).
requests=0
host() {
  requests=$((requests + 1))
  echo "$*" > "$R/.request"
  mv "$R/.request" "$R/request.$requests"
  while [ ! -e "$R/reply.$requests" ]; do sleep 0.02; done
  cat "$R/reply.$requests"
}

# within SECONDS COMMAND...: whether COMMAND succeeds within SECONDS, tried every 20 ms.
within() {
  tries=$(($1 * 50))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.02
  done
}

# wait_for PATH SECONDS: whether PATH is there within SECONDS.
wait_for() {
  within "$2" test -e "$1"
}

# tool NAME ARGS...: tarvel-flash ARGS with a trace; output, errors and exit status in NAME.*
tool() {
  name=$1
  shift
  tarvel-flash "$@" --time-scale "$SCALE" --trace "$R/$name.trace" \
    > "$R/$name.out" 2> "$R/$name.err"
  echo $? > "$R/$name.status"
}

update() {
  name=$1
  shift
  tool "$name" update "$IMAGE" "$@"
}

# port_state NAME DEVICE: the flags the serial core reports and the line settings.
port_state() {
  serial-flags "$2" > "$R/$1.flags" 2>&1
  stty -a -F "$2" > "$R/$1.stty" 2>&1
}

# The latency timer's values every 20 ms while process $1 runs.
watch_latency() {
  while kill -0 "$1" 2> /dev/null; do
    cat "$ADAPTER/latency_timer"
    sleep 0.02
  done | sort -u
}

# The empty legacy UART slots (no chip behind ttyS2) are still refused at open.
empty_slot() {
  update empty_slot --port /dev/ttyS2
}

scenario_usb() {
  wait_for "$ADAPTER" 10 || { echo "no USB serial adapter appeared"; return 1; }
  tarvel-flash ports --json > "$R/ports.out" 2> "$R/ports.err"
  # What a real FTDI adapter starts with (QEMU's starts at 0).
  echo 16 > "$ADAPTER/latency_timer"
  cat "$ADAPTER/latency_timer" > "$R/latency.before"
  port_state usb.before /dev/ttyUSB0
  update usb --port /dev/ttyUSB0 &
  watch_latency $! > "$R/latency.during"
  wait
  cat "$ADAPTER/latency_timer" > "$R/latency.after"
  port_state usb.after /dev/ttyUSB0
  empty_slot
}

scenario_uart() {
  # (busybox stty asks a serial line for its window size too, and says it has none)
  stty -a -F /dev/ttyS0 > "$R/console.before" 2> /dev/null
  tool search discover
  stty -a -F /dev/ttyS0 > "$R/console.after" 2> /dev/null
  port_state uart.before /dev/ttyS1
  update uart --port /dev/ttyS1
  port_state uart.after /dev/ttyS1
}

scenario_unplug() {
  wait_for "$ADAPTER" 10 || { echo "no USB serial adapter appeared"; return 1; }
  update cut --port /dev/ttyUSB0 &
  job=$!
  host await firmware-block 2
  pulled=$(now)
  host unplug
  wait $job
  echo "$pulled $(now)" > "$R/unplug.times"
  ps > "$R/unplug.ps"
  ls -l /proc/[0-9]*/fd 2> /dev/null | grep -e ttyUSB -e usb > "$R/unplug.fds"
  plugged=$(now)
  host plug
  wait_for /dev/ttyUSB0 10
  echo "$plugged $(now)" > "$R/plug.times"
  ls /sys/bus/usb-serial/devices > "$R/plug.devices"
  update again --port /dev/ttyUSB0
}

# The adapter pulled while the tool awaits the answer to its restart frame, which the
# display heard but did not act on: the update has failed, with the flash written and the
# display in its loader. The tool runs at full time, so that the wait for that answer (two
# seconds) leaves the unplug time to land.
scenario_restart_unplug() {
  wait_for "$ADAPTER" 10 || { echo "no USB serial adapter appeared"; return 1; }
  scale=$SCALE
  SCALE=1
  update restart_cut --port /dev/ttyUSB0 &
  job=$!
  SCALE=$scale
  host await-heard restart 1
  host unplug
  wait $job
}

# has_lines FILE TEXT N: whether FILE holds N lines with TEXT.
has_lines() {
  [ "$(grep -c -F -e "$2" "$1" 2> /dev/null)" -ge "$3" ]
}

# station_printed TEXT N SECONDS PROBLEM: waits until the station has printed N lines with
# TEXT; says PROBLEM if it has not within SECONDS.
station_printed() {
  within "$3" has_lines "$R/station.out" "$1" "$2" || echo "$4" >&2
}

# stamp NAME: the time now, into station.NAME.
stamp() {
  now > "$R/station.$1"
}

# The station watches ttyUSB0 before the adapter is there: plugged in, the display behind
# it is updated; unplugged and plugged in again, it is a new display, whose adapter is then
# pulled while blocks are written; plugged in once more, it is taken up again and recovered.
scenario_station() {
  tarvel-flash station "$IMAGE" --port /dev/ttyUSB0 --json --gone-after 1 \
    --log "$R/station.log" --time-scale "$SCALE" --trace "$R/station.trace" \
    > "$R/station.out" 2> "$R/station.err" &
  station=$!
  sleep 0.5
  stamp plug
  host plug
  station_printed '"type":"display"' 1 60 "no first update"
  stamp first
  host unplug
  station_printed '"event":"gone"' 1 10 "not gone"
  host plug
  host await firmware-block +2
  stamp pulled
  host unplug
  station_printed '"type":"display"' 2 10 "no report of the cut"
  stamp reported
  host plug
  station_printed '"type":"display"' 3 60 "no recovery"
  stamp recovered
  kill -INT $station
  wait $station
  echo $? > "$R/station.status"
}
