#!/usr/bin/env bash
# Installs an already built tree into a temporary prefix and checks what a site gets: the four
# programs in bin/, which start; a menu entry for each of the two programs, in Portuguese,
# whose Exec= is the installed path of its program and whose Icon= names an installed icon.
# Then the entries of two other installs: under a prefix that the Exec= key has to quote, and
# with DESTDIR and the prefix /usr, as the Debian package is staged.
#   tests/install/check-install.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: check-install.sh BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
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

# desktop-file-validate, where it is installed (scripts/setup.sh installs it).
validate() {
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$1" || fail "desktop-file-validate refuses $1"
    else
        echo "desktop-file-validate not installed: $1 checked by its fields only"
    fi
}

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

    # The entry starts the program by its installed path: a desktop whose PATH lacks the
    # prefix's bin/ still finds it.
    local exec
    exec=$(key "$file" Exec)
    [[ $exec == "$prefix/bin/$program" ]] || fail "$1: Exec is '$exec', not $prefix/bin/$program"
    [[ -f $exec && -x $exec ]] || fail "$1: Exec names '$exec', which is not an installed program"

    local icon svg
    icon=$(key "$file" Icon)
    svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    if [[ -z $icon || ! -f $svg ]]; then
        fail "$1: Icon '$icon' is not installed in share/icons/hicolor/scalable/apps"
    elif ! grep -q '<svg' "$svg" || ! grep -q '</svg>' "$svg"; then
        fail "$icon.svg is not an SVG picture"
    fi

    validate "$file"
}

check_entry zpt2config.desktop zpt2config "ZPT2 Configuração"
check_entry quorvel.desktop Quorvel "Quorvel"

# Every line but Exec= is the template's; Exec= is the template's with the bin/ folder filled in.
for template in "$(dirname "$0")"/../../packaging/*.desktop.in; do
    entry=$(basename "$template" .in)
    expected=$(sed "s|@CMAKE_INSTALL_FULL_BINDIR@|$prefix/bin|" "$template")
    [[ $(<"$prefix/share/applications/$entry") == "$expected" ]] ||
        fail "$entry differs from its template beyond the Exec= path"
done

# A prefix with a space and a "%": the format wants the whole argument quoted and "%" doubled
# (a "%" alone would start a field code such as %f).
odd="$scratch/a b 100%"
cmake --install "$build" --prefix "$odd" >/dev/null
for pair in zpt2config.desktop:zpt2config quorvel.desktop:Quorvel; do
    entry=${pair%%:*} program=${pair#*:}
    file=$odd/share/applications/$entry
    exec=$(key "$file" Exec)
    [[ $exec == "\"${odd//%/%%}/bin/$program\"" ]] ||
        fail "$entry under '$odd': Exec is '$exec', not the quoted installed path"
    [[ -x $odd/bin/$program ]] || fail "bin/$program is not installed under '$odd'"
    validate "$file"
done

# The Debian package's layout: cpack installs with the prefix /usr under DESTDIR, and the
# entries must name /usr/bin, where dpkg puts the programs, not the staging folder.
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
for pair in zpt2config.desktop:zpt2config quorvel.desktop:Quorvel; do
    entry=${pair%%:*} program=${pair#*:}
    file=$stage/usr/share/applications/$entry
    exec=$(key "$file" Exec)
    [[ $exec == "/usr/bin/$program" ]] || fail "$entry staged for /usr: Exec is '$exec'"
    [[ -x $stage$exec ]] || fail "$entry staged for /usr: $exec is not in the staged bin/"
    validate "$file"
done

if ((failures)); then
    echo "check-install: $failures failure(s) in $prefix"
    exit 1
fi
echo "check-install: the four programs, two menu entries and two icons are installed;" \
    "the entries start the programs by path under each prefix"
