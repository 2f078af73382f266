#!/usr/bin/env bash
# Checks the quiet start of scripts/run.sh without a display and without building the project:
#   1. logged, the helper of scripts/setup.sh, alone;
#   2. scripts/setup.sh --log, copied into a one-file project, with stand-ins for dpkg-query,
#      apt-get and sudo first on the PATH, so that nothing is installed;
#   3. scripts/run.sh, copied into a folder where setup.sh and the programs are stand-ins that
#      write down their arguments.
#   tests/install/check-run-log.sh SOURCE_DIR
# setup.sh is sourced from the folder given, and the single-quoted scripts run in a bash of their
# own, which expands them.
# shellcheck disable=SC1090,SC2016
set -euo pipefail

source_dir=${1:?usage: check-run-log.sh SOURCE_DIR}
setup=$source_dir/scripts/setup.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# has TEXT LINE: TEXT holds LINE as a whole line.
has() { grep -qxF -- "$2" <<<"$1"; }

# 1. logged ------------------------------------------------------------------------------------

# Sourcing setup.sh defines logged and does nothing else: no package check, no build, no cd.
here=$(pwd)
(
    cd "$scratch"
    source "$setup"
    declare -F logged >/dev/null || { echo "FAIL: sourcing setup.sh defines no logged"; exit 1; }
    [[ $(pwd) == "$scratch" ]] || { echo "FAIL: sourcing setup.sh changes the folder"; exit 1; }
) || failures=$((failures + 1))
[[ $(pwd) == "$here" ]] || fail "the test lost its folder"
[[ ! -e $scratch/build ]] || fail "sourcing setup.sh created build/"

log=$scratch/steps.log
status=0
out=$(source "$setup" && logged "$log" bash -c 'echo "para o registro"; echo "erro também" >&2' 2>&1) ||
    status=$?
((status == 0)) || fail "a step that succeeds: logged returns $status"
[[ -z $out ]] || fail "a step that succeeds still writes to the terminal: '$out'"
has "$(<"$log")" "para o registro" || fail "the step's output is not in the log"
has "$(<"$log")" "erro também" || fail "the step's errors are not in the log"

# A failing step: its status comes back, and the terminal gets the log's name and exactly the
# log's last 20 lines, the step's first lines not among them.
status=0
out=$(source "$setup" &&
    logged "$log" bash -c 'for i in $(seq 1 30); do echo "linha $i"; done; exit 3' 2>&1) ||
    status=$?
((status == 3)) || fail "a step that fails with 3: logged returns $status"
[[ $out == *"$log"* ]] || fail "the failure does not name the log: '$out'"
[[ $(tail -n 20 <<<"$out") == "$(tail -n 20 "$log")" ]] ||
    fail "the failure does not end with the log's last 20 lines"
has "$out" "linha 11" || fail "the failure misses line 11 of 30"
has "$out" "linha 30" || fail "the failure misses the last line"
! has "$out" "linha 10" || fail "the failure shows more than the last 20 lines"
# The log keeps every step of the run, the first one's included.
has "$(<"$log")" "para o registro" || fail "the second step overwrote the log"
has "$(<"$log")" "linha 1" || fail "the failing step's first line is not in the log"

# A step never waits for terminal input (apt asking a question nobody sees): cat gets an input
# that stays open and would block it, unless logged gives it none.
mkfifo "$scratch/input"
exec 3<>"$scratch/input"
status=0
timeout 10 bash -c 'source "$1" && logged "$2" cat' _ "$setup" "$log" <&3 || status=$?
exec 3>&-
((status == 0)) || fail "a step read the terminal's input (status $status; 124 is the timeout)"

# 2. scripts/setup.sh --log ----------------------------------------------------------------------

project=$scratch/project
mkdir -p "$project/scripts" "$scratch/bin"
cp "$setup" "$project/scripts/setup.sh"
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(sandbox NONE)
foreach(i RANGE 1 40)
    message(STATUS "ruído de configuração ${i}")
endforeach()
if(EXISTS "${CMAKE_SOURCE_DIR}/break")
    message(FATAL_ERROR "a causa do erro")
endif()
EOF
# Every package is installed but pkg-config; apt-get writes down what it is asked.
cat >"$scratch/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
[[ ${*: -1} == pkg-config ]] && exit 1
printf 'install ok installed'
EOF
cat >"$scratch/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$scratch/apt-calls"
echo "saída do apt \$1"
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$scratch/bin/sudo"
chmod +x "$scratch/bin/"*

quiet_setup() {
    PATH=$scratch/bin:$PATH timeout 120 "$project/scripts/setup.sh" --log "$project/build/run.log" \
        </dev/null 2>&1
}
status=0
out=$(cd "$scratch" && quiet_setup) || status=$?
run_log=$project/build/run.log
((status == 0)) || fail "setup.sh --log in a sound project ends with $status: '$out'"
expected="instalando os pacotes: pkg-config
compilando… (registro em $run_log)"
[[ $out == "$expected" ]] || fail "setup.sh --log prints '$out', not the two lines '$expected'"
[[ $(<"$scratch/apt-calls") == $'update -q\ninstall -y -q --no-install-recommends pkg-config' ]] ||
    fail "apt-get was asked '$(<"$scratch/apt-calls")'"
has "$(<"$run_log")" "saída do apt install" || fail "apt's output is not in run.log"
has "$(<"$run_log")" "-- ruído de configuração 40" || fail "cmake's output is not in run.log"

# A configuration that fails: non-zero, and the cause is on the terminal.
touch "$project/break"
status=0
out=$(cd "$scratch" && quiet_setup) || status=$?
((status != 0)) || fail "setup.sh --log ends with 0 when cmake fails"
has "$out" "compilando… (registro em $run_log)" || fail "the failing run does not say it compiles"
[[ $out == *"registro completo em $run_log"* ]] || fail "the failure does not name run.log: '$out'"
[[ $out == *"a causa do erro"* ]] || fail "the failure does not show cmake's error: '$out'"
! has "$out" "-- ruído de configuração 1" || fail "the failure shows the whole log"
# Each run starts the log afresh, so its last lines are this run's.
(($(grep -c "ruído de configuração 40" "$run_log") == 1)) || fail "run.log keeps the earlier run"

# 3. scripts/run.sh -----------------------------------------------------------------------------

sandbox=$scratch/run
mkdir -p "$sandbox/scripts" "$sandbox/build/console" "$sandbox/build/finder"
cp "$source_dir/scripts/run.sh" "$sandbox/scripts/run.sh"
printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@" >"%s"\n' "$sandbox/setup-args" \
    >"$sandbox/scripts/setup.sh"
for program in console/zpt2config finder/Quorvel; do
    printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@" >"%s"\n' "$sandbox/program-args" \
        >"$sandbox/build/$program"
done
chmod +x "$sandbox/scripts/"*.sh "$sandbox/build/console/zpt2config" "$sandbox/build/finder/Quorvel"

run() { (cd "$scratch" && QT_QPA_PLATFORM=offscreen timeout 20 "$sandbox/scripts/run.sh" "$@" </dev/null); }

status=0
out=$(run -- --data-dir "dados do teste") || status=$?
((status == 0)) || fail "run.sh -- ARGS ends with $status"
[[ $out == "programa: $sandbox/build/console/zpt2config" ]] ||
    fail "run.sh prints '$out', not the one line with the console's path"
[[ $(<"$sandbox/setup-args") == $'--log\n'"$sandbox/build/run.log" ]] ||
    fail "run.sh calls setup.sh with '$(<"$sandbox/setup-args")', not --log build/run.log"
[[ $(<"$sandbox/program-args") == $'--data-dir\ndados do teste' ]] ||
    fail "the console got '$(<"$sandbox/program-args")'"

status=0
out=$(run quorvel -- --broadcast 127.255.255.255) || status=$?
((status == 0)) || fail "run.sh quorvel ends with $status"
[[ $out == "programa: $sandbox/build/finder/Quorvel" ]] || fail "run.sh quorvel prints '$out'"
[[ $(<"$sandbox/program-args") == $'--broadcast\n127.255.255.255' ]] ||
    fail "the finder got '$(<"$sandbox/program-args")'"

# A wrong name and a missing display are said before any setup.
rm -f "$sandbox/setup-args"
status=0
out=$(run consola 2>&1) || status=$?
((status == 2)) || fail "run.sh consola ends with $status, not 2"
[[ $out == "uso: scripts/run.sh "* ]] || fail "run.sh consola prints '$out', not the usage"
status=0
out=$(cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    timeout 20 "$sandbox/scripts/run.sh" 2>&1 </dev/null) || status=$?
((status == 1)) || fail "run.sh without a display ends with $status, not 1"
[[ $out == *"nenhuma tela encontrada"* ]] || fail "run.sh without a display prints '$out'"
[[ ! -e $sandbox/setup-args ]] || fail "run.sh ran setup.sh before refusing its arguments"

if ((failures)); then
    echo "check-run-log: $failures failure(s)"
    exit 1
fi
echo "check-run-log: quiet setup and start checked (logged, setup.sh --log, run.sh)"
