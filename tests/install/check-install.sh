#!/usr/bin/env bash
# Installs an already built tree into a temporary prefix and checks what a site gets: the four
# programs in bin/, which start; a menu entry for each of the two programs, in Portuguese,
# whose Exec= names an installed program and whose Icon= names an installed icon.
#   tests/install/check-install.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: check-install.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in zpt2config Quorvel zpt-terminal zpt-module-sim; do
    path=$prefix/bin/$program
    if [[ ! -x $path ]]; then
        fail "bin/$program is not installed"
        continue
    fi
    # The installed copy finds its libraries: --help answers and ends.
    if ! QT_QPA_PLATFORM=offscreen timeout 20 "$path" --help >/dev/null 2>&1; then
        fail "bin/$program --help does not run"
    fi
done

# A key of the [Desktop Entry] group (the only group the entries have).
key() { sed -n "s/^$2=//p" "$1"; }

check_entry() {
    local file=$prefix/share/applications/$1 program=$2 name=$3
    if [[ ! -f $file ]]; then
        fail "share/applications/$1 is not installed"
        return
    fi
    [[ $(head -n 1 "$file") == "[Desktop Entry]" ]] || fail "$1 does not begin with [Desktop Entry]"
    [[ $(key "$file" Type) == Application ]] || fail "$1: Type is not Application"
    [[ $(key "$file" Name) == "$name" ]] || fail "$1: Name is '$(key "$file" Name)', not '$name'"
    [[ -n $(key "$file" Comment) ]] || fail "$1 has no Comment"
    [[ $(key "$file" Terminal) == false ]] || fail "$1: Terminal is not false"
    [[ $(key "$file" Categories) == *\; ]] || fail "$1: Categories does not end with ;"
    iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$1 is not UTF-8"

    local exec
    exec=$(key "$file" Exec)
    [[ ${exec%% *} == "$program" ]] || fail "$1: Exec is '$exec', not $program"
    [[ -x $prefix/bin/${exec%% *} ]] || fail "$1: Exec names '${exec%% *}', which is not in bin/"

    local icon svg
    icon=$(key "$file" Icon)
    svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    if [[ -z $icon || ! -f $svg ]]; then
        fail "$1: Icon '$icon' is not installed in share/icons/hicolor/scalable/apps"
    elif ! grep -q '<svg' "$svg" || ! grep -q '</svg>' "$svg"; then
        fail "$icon.svg is not an SVG picture"
    fi

    # The desktop's own checker, where it is installed (scripts/setup.sh installs it).
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$file" || fail "desktop-file-validate refuses $1"
    else
        echo "desktop-file-validate not installed: $1 checked by the fields above only"
    fi
}

check_entry zpt2config.desktop zpt2config "ZPT2 Configuração"
check_entry quorvel.desktop Quorvel "Quorvel"

if ((failures)); then
    echo "check-install: $failures failure(s) in $prefix"
    exit 1
fi
echo "check-install: the four programs, two menu entries and two icons are installed"
