# The profile the release builds are laid out by (sourced by scripts/bench and scripts/run, from the
# checkout's root). A debugger statement's road runs more code than the instruction cache holds; the
# profile lets the compiler pack what the road runs and move the rest aside.
#
# profile_trained prints the folder of a profile that fits this checkout's sources, training one
# when there is none: an instrumented build of the benchmarks in build/profile runs the debugger's
# own work (parsing the routine corpus, running statements of every kind and fetching a million rows
# over the server of the VELTRANE_TEST_* variables, the rest once at its smallest size). A release
# tree configured with
#   -DVELTRANE_PROFILE=use -DVELTRANE_PROFILE_DATA=<that folder>
# is then built by it; each training gets a new folder, so a tree built by an older one builds anew.
# It fails, saying why, when the build or the training does.

profile_training_programs=(bench_parse bench_interpret bench_output bench_fetch bench_lazytree)

profile_train() {
  local raw=$1
  if [ -z "${VELTRANE_TEST_HOST:-}" ]; then
    echo "profile: no server to train over (VELTRANE_TEST_* are not set)" >&2
    return 1
  fi
  local log=$PWD/build/profile/training.log
  echo "profile: training the release build (build/profile, about four minutes)" >&2
  rm -rf "$raw"
  (
    set -e
    cd build/profile/bench
    ./bench_parse
    ./bench_interpret
    ./bench_fetch
    for program in bench_output bench_lazytree; do
      QT_QPA_PLATFORM=offscreen "./$program" --smoke
    done
  ) >"$log" 2>&1 || { tail -20 "$log" >&2; echo "profile: the training run failed ($log)" >&2; return 1; }
}

profile_trained() {
  local tree=build/profile
  local raw=$PWD/$tree/raw last data
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRANE_SANITIZE=OFF -DVELTRANE_BENCH=ON \
    -DVELTRANE_PROFILE=generate -DVELTRANE_PROFILE_DATA="$raw" >/dev/null || return 1
  cmake --build "$tree" -j "$(nproc)" --target "${profile_training_programs[@]}" >&2 || return 1
  last=$(cat "$tree/trained" 2>/dev/null || true)
  # A program built after the last training runs code that profile did not see; a training changed
  # since runs other work.
  if [ -n "$last" ] && [ -d "$last" ] &&
    [ -z "$(find "$tree/bench" scripts/lib/profile.sh -maxdepth 1 \( -name 'bench_*' -o -name profile.sh \) \
      -newer "$tree/trained")" ]; then
    echo "$last"
    return
  fi
  profile_train "$raw" || return 1
  data=$PWD/$tree/data-$(date +%s)
  [ -z "$last" ] || rm -rf "$last"
  mv "$raw" "$data" && echo "$data" >"$tree/trained" && echo "$data"
}
