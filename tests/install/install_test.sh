#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks what lands there, then builds a program
# outside the tree against the installed library twice (its CMake package, its pkg-config
# file) and runs both against the test server (MIREL_TEST_DB_*; without it they are only
# built, and the test is skipped).
#   install_test.sh BUILD_DIR WORK_DIR SOURCE_DIR CXX
set -euo pipefail
build="$1" work="$2" src="$3" cxx="$4"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"

fail() { printf 'install test: %s\n' "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

pc="$(find "$prefix" -name brovan.pc -path '*/pkgconfig/*' | head -n1)"
[ -n "$pc" ] || fail "no brovan.pc installed"
[ -n "$(find "$prefix" -name BrovanConfig.cmake)" ] || fail "no CMake package installed"
libdir="$(dirname "$(dirname "$pc")")"
soname="$(find "$libdir" -maxdepth 1 -name 'libbrovan.so.*' -type l | head -n1)"
[ -n "$soname" ] || fail "no libbrovan.so.N in $libdir"
# The public headers stand on their own: none includes the client library's.
if grep -rlE '#include *[<"](mysql|mariadb)' "$prefix/include"; then
    fail "an installed header includes the client library's headers"
fi
# Only public headers are installed, and every header one of them includes is installed too.
incdir="$prefix/include/brovan"
[ -d "$incdir/db" ] || fail "no headers in $incdir/db"
if [ -e "$incdir/db/internal" ] || [ -e "$incdir/db/binding" ]; then
    fail "the library's internal headers were installed"
fi
while IFS= read -r included; do
    [ -f "$incdir/$included" ] || fail "an installed header includes $included, which is not installed"
done < <(grep -rhoE '^#include "[^"]+"' "$incdir" | sed -E 's/^#include "(.*)"$/\1/' | sort -u)

# Only the public interface is exported: every name of the library's namespace in the
# exported symbols is declared in an installed header (comments aside), nothing is exported
# of a class the headers only name (the binding's handles, the caches), and the public
# classes and functions are. The one exception is the binding's test seam (brovan::fault),
# which the program's tests arm through the shared library.
command -v nm >/dev/null || fail "nm is missing"
public_code="$(find "$incdir" -name '*.h' -exec cat {} + | sed -E 's://.*$::')"
named_only="$(comm -23 \
    <(grep -oE '^(class|struct) [A-Za-z_][A-Za-z0-9_]*;' <<<"$public_code" |
      sed -E 's/^[a-z]+ //; s/;$//' | sort -u) \
    <(grep -E '^(class|struct) ' <<<"$public_code" | grep -v ';' |
      sed -E 's/^[a-z]+ (BROVAN_EXPORT )?([A-Za-z_][A-Za-z0-9_]*).*/\2/' | sort -u) |
    paste -sd'|')"
[ -n "$named_only" ] || fail "the public headers name no class of the binding (test out of date)"
check_exports() {
    local lib="$1" symbols name
    symbols="$(nm -DC --defined-only "$lib" | cut -d' ' -f3-)"
    while IFS= read -r name; do
        grep -qwF -- "$name" <<<"$public_code" ||
            fail "$(basename "$lib") exports brovan::$name, which no installed header declares"
    done < <(grep -oE 'brovan::(\(anonymous namespace\)|[A-Za-z_][A-Za-z0-9_]*)' <<<"$symbols" |
             sed 's/^brovan:://' | grep -vx fault | sort -u)
    if grep -E '^brovan::fault::detail::' <<<"$symbols"; then
        fail "$(basename "$lib") exports the inner parts of the test seam"
    fi
    if sed 's/(.*//' <<<"$symbols" | grep -E "(^|for |<)brovan::($named_only)(::|,|>|\$)"; then
        fail "$(basename "$lib") exports classes that the public headers only name"
    fi
    for name in 'brovan::TBrovanSrv::New(' 'brovan::TBrovanQry::Skip(' 'brovan::TBrovanRow::' \
                'brovan::TBrovanTransaction::' 'brovan::Value::toInt() const' \
                'typeinfo for brovan::FieldReadError' 'vtable for brovan::TBrovanToExcel' \
                'brovan::CLIPVALUE2SQL' 'brovan::MYSQLOPTIONFILES('; do
        grep -qF -- "$name" <<<"$symbols" || fail "$(basename "$lib") does not export $name"
    done
}
check_exports "$soname"

# The guide, and the API reference beside it when the build made it.
guide="$(find "$prefix" -name guide.md -path '*/doc/*' | head -n1)"
[ -n "$guide" ] || fail "the guide was not installed"
if [ -f "$build/db/docs/html/index.html" ]; then
    [ -f "$(dirname "$guide")/reference/index.html" ] || fail "the API reference was not installed"
    grep -rq "TBrovanTransaction" "$(dirname "$guide")/reference" ||
        fail "the installed reference lacks the library's classes"
fi

if [ -e "$prefix/bin/mirel-calendar" ]; then
    command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing"
    desktop-file-validate "$prefix/share/applications/mirel-calendar.desktop"
    for f in share/icons/hicolor/scalable/apps/mirel-calendar.svg \
             share/icons/hicolor/48x48/apps/mirel-calendar.png \
             share/mirel-calendar/bitmaps/32x32/people.bmp \
             share/mirel-calendar/bitmaps/16x16/additem.bmp; do
        [ -f "$prefix/$f" ] || fail "$f was not installed"
    done
    # The installed program loads the installed library, not the build folder's.
    loaded="$(ldd "$prefix/bin/mirel-calendar" | awk '/libbrovan/ { print $3 }')"
    [ -n "$loaded" ] && [ "$(dirname "$(realpath "$loaded")")" = "$(realpath "$libdir")" ] ||
        fail "the installed program loads ${loaded:-no brovan library}, not the installed one"
fi

# The command-line tool is installed beside the library and loads the installed one.
if [ -e "$build/tools/brovan/brovan" ]; then
    [ -x "$prefix/bin/brovan" ] || fail "the brovan tool was not installed"
    loaded="$(ldd "$prefix/bin/brovan" | awk '/libbrovan/ { print $3 }')"
    [ -n "$loaded" ] && [ "$(dirname "$(realpath "$loaded")")" = "$(realpath "$libdir")" ] ||
        fail "the installed brovan tool loads ${loaded:-no brovan library}, not the installed one"
    "$prefix/bin/brovan" --help | grep -q restore || fail "the installed brovan tool does not run"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$src/tests/install/outside" -B "$work/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" "${launcher[@]}" >"$work/configure.log" ||
    { cat "$work/configure.log" >&2; fail "the outside project does not configure"; }
cmake --build "$work/cmake" >"$work/build.log" ||
    { cat "$work/build.log" >&2; fail "the outside project does not build with CMake"; }

export PKG_CONFIG_PATH="$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
cc=("$cxx")
command -v ccache >/dev/null && cc=(ccache "$cxx")
# shellcheck disable=SC2046 # pkg-config's output is a list of flags
"${cc[@]}" -std=c++20 -o "$work/outside-pc" "$src/tests/install/outside/main.cpp" \
    $(pkg-config --cflags brovan) $(pkg-config --libs brovan) \
    -Wl,-rpath,"$(pkg-config --variable=libdir brovan)" ||
    fail "the outside program does not build with pkg-config"

# The embedded-server variant, when the build has it: installed beside the other, and a
# program built against it both ways runs its own server (no test server needed).
if [ -e "$build/db/libbrovan-embedded.so" ]; then
    [ -n "$(find "$libdir" -maxdepth 1 -name 'libbrovan-embedded.so.*' -type l)" ] ||
        fail "no libbrovan-embedded.so.N in $libdir"
    check_exports "$(find "$libdir" -maxdepth 1 -name 'libbrovan-embedded.so.*' -type l | head -n1)"
    [ -e "$work/cmake/outside_embedded" ] ||
        fail "the CMake package gives no Brovan::brovan_embedded"
    # shellcheck disable=SC2046 # pkg-config's output is a list of flags
    "${cc[@]}" -std=c++20 -o "$work/outside-embedded-pc" \
        "$src/tests/install/outside/embedded.cpp" \
        $(pkg-config --cflags brovan-embedded) $(pkg-config --libs brovan-embedded) \
        -Wl,-rpath,"$(pkg-config --variable=libdir brovan-embedded)" ||
        fail "the embedded-server program does not build with pkg-config"
    for program in "$work/cmake/outside_embedded" "$work/outside-embedded-pc"; do
        if ldd "$program" | grep -q 'libmariadb\.so'; then
            fail "$program loads the client library beside the embedded server"
        fi
        data="$(mktemp -d "$work/embedded-data.XXXXXX")"
        "$program" "$data" || fail "$program failed (its server's messages: $data/server.log)"
    done
fi

if [ -z "${MIREL_TEST_DB_HOST:-}" ]; then
    echo "no test database: MIREL_TEST_DB_* are not set; built only"
    exit 77
fi
"$work/cmake/outside"
"$work/outside-pc"
