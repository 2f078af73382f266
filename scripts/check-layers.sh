#!/usr/bin/env bash
# Checks the console's layers from the #include lines. Bottom to top:
#   common/ -> store/, settings/ -> operator/ -> link/, history/ -> config/
#           -> access/, tables/, bio/, maint/ -> shell/
# A file may include its own folder and the folders below it: never one above, nor another
# folder of its own level (what such a folder needs from another, the composition root in
# shell/ hands it as an interface or a callback). Outside a ui/ folder nothing includes a
# window (X/ui/...). common/, the finder and tools/ are below or beside the console: they never
# include it. The link owns communication: outside console/link/ nothing of the console reaches
# its reassembly or its transports, and outside a ui/ folder nothing reads the start button's
# caption to learn whether communication runs. A POSIX header is included only by a file whose
# name starts with Posix. Prints every offending file and line, and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A level=(
    [store]=1 [settings]=1
    [operator]=2
    [link]=3 [history]=3
    [config]=4
    [access]=5 [tables]=5 [bio]=5 [maint]=5
    [shell]=6
)

status=0
fail() {
    echo "check-layers: $1: #include \"$2\": $3" >&2
    status=1
}

while IFS= read -r file; do
    case $file in
        console/*/*) own=${file#console/}; own=${own%%/*} ;;
        console/*) own=top ;; # main.cpp: the program itself
        *) own=outside ;;
    esac
    in_ui=false
    [[ $file == */ui/* ]] && in_ui=true
    while IFS= read -r target; do
        folder=${target%%/*}
        [[ $target == */* && -n ${level[$folder]:-} ]] || continue
        if [[ $own == outside ]]; then
            fail "$file" "$target" "only the console includes the console"
        elif [[ $target == */ui/* && $in_ui == false && $own != top ]]; then
            fail "$file" "$target" "a window, included outside a ui/ folder"
        elif [[ $own == top || $folder == "$own" ]]; then
            continue
        elif [[ -z ${level[$own]:-} ]]; then
            fail "$file" "$target" "console/$own/ has no place in the layers"
        elif ((level[$folder] > level[$own])); then
            fail "$file" "$target" "$folder/ is above $own/"
        elif ((level[$folder] == level[$own])); then
            fail "$file" "$target" "$folder/ is beside $own/, not below it"
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find common console finder tools -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

while IFS= read -r hit; do
    echo "check-layers: $hit: reaches into the link; ask TerminalLink instead" >&2
    status=1
done < <(grep -rnE '\.reassembly\(\)|link/(Reassembler|TcpListener|TcpConnection)\.h' console \
    --include='*.h' --include='*.cpp' | grep -v '^console/link/' || true)
# The programs build where Qt runs: a POSIX header only in a file whose name says so, behind an
# interface that a portable file also implements (CMake option ZPT_PORTABLE_SOCKETS).
while IFS= read -r hit; do
    echo "check-layers: $hit: a POSIX header outside a Posix*-named file" >&2
    status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(sys/|netinet/|arpa/|unistd\.h|fcntl\.h|poll\.h)' \
    common console finder --include='*.h' --include='*.cpp' | grep -vE '^[^:]*/Posix[^/:]*:' || true)
while IFS= read -r hit; do
    echo "check-layers: $hit: reads the start button; ask TerminalLink::isRunning() instead" >&2
    status=1
done < <(grep -rnE 'kStopped|kRunning|"btIniciar"' console --include='*.h' --include='*.cpp' \
    | grep -vE '^console/(link|settings)/|/ui/' || true)

if ((status == 0)); then
    echo "check-layers: every include points down"
fi
exit $status
