#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into a folder of their own and runs each for SECONDS.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (60 seconds, every target by default)
# Inputs found go to build-fuzz/corpus/TARGET, crashes to build-fuzz/crashes/TARGET; put a
# crash, once mended, into tests/fuzz/crashes/TARGET: ctest replays it from then on.
# Installs clang and libFuzzer itself: the normal builds and CI do not need them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-60}"
[ $# -gt 0 ] && shift
[[ "$seconds" =~ ^[0-9]+$ ]] || die "SECONDS must be a whole number, not $seconds"
all=(sql_tokens secrets values host_list dbf ical restore)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

install_packages clang libclang-rt-14-dev

dir="${MIREL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
if [ ! -f "$dir/build.ninja" ]; then
    flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DMIREL_BUILD_GUI=OFF -DMIREL_BUILD_BENCH=OFF \
        -DMIREL_BUILD_EXAMPLES=OFF -DMIREL_FUZZ_ENGINE=ON "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
fi
names=()
for t in "${targets[@]}"; do names+=("fuzz_$t"); done
log "building ${names[*]}"
cmake --build "$dir" --target "${names[@]}" -- -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
failed=0
for t in "${targets[@]}"; do
    corpus="$dir/corpus/$t" crashes="$dir/crashes/$t"
    mkdir -p "$corpus" "$crashes"
    log "fuzzing $t for ${seconds}s"
    # New inputs go to the first folder; the seeds and past crashes are read as well.
    seeds=("$ROOT/tests/fuzz/corpus/$t")
    [ -d "$ROOT/tests/fuzz/crashes/$t" ] && seeds+=("$ROOT/tests/fuzz/crashes/$t")
    if ! "$dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" \
        2>"$dir/$t.log"; then
        failed=1
        log "$t found a fault: see $dir/$t.log and $crashes"
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/$t.log" | sed "s/^/$t /" >&2 || true
done
exit "$failed"
