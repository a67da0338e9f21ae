#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 30).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Targets: dds_reader picture_decoder hlsl_effect_strip hlsl_include basic_parser model_import
# (default all).
# The corpus grown by a run stays in build-fuzz/corpus/<target>; a crash leaves its input in
# build-fuzz/artifacts/ and the script exits non-zero. Seeds are copied from files of the
# Debian packages scripts/install-deps.sh installs and from the project's own shaders and
# programs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dds_reader picture_decoder hlsl_effect_strip hlsl_include basic_parser model_import)
build=${TAVRO_FUZZ_BUILD:-$root/build-fuzz}

./scripts/install-deps.sh
if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVRO_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j 2 --target tavro_fuzzers

# Seeds: a few small real files per target, copied fresh each run (never committed).
seed_from() {  # seed_from TARGET FILE...
  local dir="$build/seeds/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do
    if [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 262144 ]; then cp "$f" "$dir/"; fi
  done
}
rm -rf "$build/seeds"
castle=/usr/src/castle-game-engine-7.0
pngsuite=/usr/share/doc/libsixel-examples/examples/images/pngsuite
allegro=/usr/share/doc/allegro5-doc/examples/data
mapfile -t dds_files < <(find "$castle" -name '*.dds' -size -256k 2>/dev/null | sort | head -n 12)
seed_from dds_reader "${dds_files[@]}"
mapfile -t pictures < <(
  ls "$pngsuite"/basic/*.png 2>/dev/null | head -n 8
  ls "$pngsuite"/corrupted/*.png 2>/dev/null | head -n 4
  find "$allegro" "$castle/vampyre_imaginglib/src/Demos/Data" -size -256k \
    \( -name '*.bmp' -o -name '*.tga' -o -name '*.jpg' -o -name '*.gif' -o -name '*.psd' -o -name '*.hdr' -o -name '*.pcx' \) 2>/dev/null | sort | head -n 16
)
seed_from picture_decoder "${pictures[@]}"
# The picture target reads its first byte as load switches: give every seed a leading 0x03.
for f in "$build/seeds/picture_decoder"/*; do
  [ -f "$f" ] && { printf '\x03' | cat - "$f" >"$f.seed" && rm "$f"; }
done
mapfile -t shaders < <(find resources/shaders tests -name '*.fx' -o -name '*.hlsl' 2>/dev/null | sort | head -n 16)
seed_from hlsl_effect_strip "${shaders[@]}"
mkdir -p "$build/seeds/hlsl_include"
printf 'L top.fx\nL inner/middle.fx\nL deeper/leaf.fx\n<\n<\nS vorrin\n<\n<\n' >"$build/seeds/hlsl_include/nested"
printf 'L inner/empty.fx\nL missing.fx\nS vorrin\n<\nL inner/deeper/leaf.fx\n' >"$build/seeds/hlsl_include/mixed"
# Inputs that once found faults stay seeds, so every run checks them again.
cp fuzz/findings/hlsl_include-* "$build/seeds/hlsl_include/" 2>/dev/null || true
mapfile -t programs < <(find tests/programs examples -name '*.dba' 2>/dev/null | sort | head -n 24)
seed_from basic_parser "${programs[@]}"
# Model import: small test models of several formats as model files (a leading 0x00 makes the
# target run the header checks on them), and the model reader's answers for them (0x01).
models=/usr/share/assimp/models
mapfile -t model_files < <(
  ls "$models"/OFF/*.off "$models"/PLY/*.ply "$models"/MD5/*.md5mesh "$models"/invalid/*.off 2>/dev/null
  ls "$models"/OBJ/box.obj "$models"/X/test_cube_binary.x "$models"/X/anim_test.x "$models"/Collada/duck.dae \
    "$models"/glTF2/BoxTextured-glTF/BoxTextured.gltf "$models"/STL/*.stl 2>/dev/null | head -n 12
)
seed_from model_import "${model_files[@]}"
for f in "$build/seeds/model_import"/*; do
  [ -f "$f" ] && { printf '\x00' | cat - "$f" >"$f.seed" && rm "$f"; }
done
"$build/fuzz/fuzz_model_handback_seeds" "$build/seeds/model_import" "${model_files[@]}"
cp fuzz/findings/model_import-* "$build/seeds/model_import/" 2>/dev/null || true

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/artifacts"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" "$corpus" "$build/seeds/$target" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=4096 -max_len=1048576 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      >"$build/$target.log" 2>&1; then
    echo "fuzz_$target found a fault; its input is in $build/artifacts/, the log in $build/$target.log"
    grep -E "ERROR|SUMMARY|Test unit written" "$build/$target.log" | head -n 5 || true
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" "$build/$target.log" | tail -n 3 || true
done
exit $status
