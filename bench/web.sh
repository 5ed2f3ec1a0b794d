#!/usr/bin/env bash
# The browser edition, measured in one run, everything on one pinned core (BENCH_CORE):
#   encode: the page's generation of a large app pack in the WebAssembly core under node (an
#     editor's document filled as the page fills it, then its generatePack), against the native
#     EncodeLargeAppPack on its SSE2 path, as wide as WebAssembly's
#     vectors, (bench/web_encode_native.cpp) from the same thirty pictures, the two packs checked
#     to be the same bytes; samples of BENCH_ENCODES packs each, taking turns
#     (bench/web_encode.mjs). Goal: at most 1.5 times. Beside it, the native AVX2 path, which the
#     program and the tool take where the processor has it.
#     Beside it, the core's encodePack of slots read from JavaScript, and the encoder alone in
#     WebAssembly (bench/web_encode_wasm.cpp, built with the core's flags into BUILD_DIR).
#   load: the page's first load in headless Chromium, from navigation start until "Generate Icon
#     Pack" is enabled with the WebAssembly module instantiated, against a blank page with one
#     button, served alike, each in a fresh context, taking turns (bench/web_load.mjs). Goal: at
#     most 1.5 times. Beside them, a page that only instantiates the core (fetched and compiled as
#     the page does it) and enables its button: what the core alone costs any page.
#   transfer: the gzip sizes of the page's HTML, JavaScript, CSS and WebAssembly in build-web/
#     as scripts/build-web makes it, each file once. Goal: at most 250 KB (1 KB = 1000 bytes).
#     Beside it, what a first visit fetches: every file the server sent until the page's service
#     worker was active (which fetches them all again as it installs), each as often as sent.
# Each pair of runs gives a ratio; the figures are the median of those ratios and their p10-p90.
# The core's module may be sigilwork-core.js or sigilwork-core.mjs, and the page's modules .js
# or .mjs. With --check, a missed goal makes the script exit 1.
# Usage: bench/web.sh [--check] [BUILD_DIR] [SAMPLES]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
build=${1:-build}
samples=${2:-21}
core=${BENCH_CORE:-1}
encodes=${BENCH_ENCODES:-500}
# install-deps says itself what is missing and how to install it.
scripts/install-deps --bench >/dev/null
trap 'echo "web.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
node=/usr/bin/node
node_major=$("$node" -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 18 ]; then
    echo "web.sh: needs Node.js 18 or later as $node; install Debian's nodejs (apt-get install nodejs)" >&2
    exit 1
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target web_encode_native >/dev/null
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S web/core -B "$build/web-core-bench" -DCMAKE_BUILD_TYPE=Release \
    -DSIGILWORK_WEB_BENCH=ON >/dev/null 2>&1
cmake --build "$build/web-core-bench" -j"$(nproc)" --target web-encode-wasm >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The page and, beside it, the core it copies, both at the root.
scripts/build-web >"$work/build-web.log" 2>&1 || { cat "$work/build-web.log" >&2; exit 1; }
mkdir "$work/blank"
cat >"$work/blank/index.html" <<'EOF'
<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Blank</title></head>
<body><button type="button">Generate Icon Pack</button></body>
</html>
EOF
core_module=sigilwork-core.mjs
mkdir "$work/core"
cp "build-web/$core_module" build-web/sigilwork-core.wasm "$work/core/"
cat >"$work/core/index.html" <<EOF
<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Core only</title>
<script>self.compiled = WebAssembly.compileStreaming(fetch('sigilwork-core.wasm'));</script>
<link rel="modulepreload" href="$core_module">
<script type="module">
import createSigilworkCore from './$core_module';
await createSigilworkCore({
  instantiateWasm(imports, receive) {
    self.compiled.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
    return {};
  },
});
document.querySelector('button').disabled = false;
</script>
</head>
<body><button type="button" disabled>Generate Icon Pack</button></body>
</html>
EOF

column() { awk -v c="$2" -v d="${4:-1}" '{print $c / d}' "$1" | spread "$3"; }
ratio() { awk -v a="$2" -v b="$3" '{print $a / $b}' "$1" | spread %.2f; }

taskset -c "$core" "$node" --no-experimental-fetch bench/web_encode.mjs build-web-core \
    "$build/web-core-bench" "$build/bench/web_encode_native" "$work" "$samples" "$encodes" >"$work/encode"
encode=$(ratio "$work/encode" 1 2)
judge "$encode" 1.5
printf 'encode    WebAssembly generatePack %s us  native EncodeLargeAppPack (SSE2) %s us\n' \
    "$(column "$work/encode" 1 %.1f 1000)" "$(column "$work/encode" 2 %.1f 1000)"
printf '          paired ratio %s  goal at most 1.5: %s\n' "$encode" "$judged"
if awk '$5 == 0 {found = 1} END {exit !found}' "$work/encode"; then
    echo "          native AVX2: this processor has none"
else
    printf '          native on AVX2, as the program and the tool run here, %s us; WebAssembly over it %s, SSE2 over it %s\n' \
        "$(column "$work/encode" 5 %.1f 1000)" "$(ratio "$work/encode" 1 5)" "$(ratio "$work/encode" 2 5)"
fi
printf '          encodePack of slots read from JavaScript (the core'"'"'s tests call it) %s us, over native %s\n' \
    "$(column "$work/encode" 3 %.1f 1000)" "$(ratio "$work/encode" 3 2)"
printf '          the encoder alone in WebAssembly (EncodeLargeAppPack, the core'"'"'s flags) %s us, over native %s\n' \
    "$(column "$work/encode" 4 %.1f 1000)" "$(ratio "$work/encode" 4 2)"

taskset -c "$core" "$node" bench/web_load.mjs "$PWD/build-web" "$work/blank" "$samples" "$work/core" \
    "$work/visit" >"$work/load"
load=$(ratio "$work/load" 1 2)
judge "$load" 1.5
printf 'load      page %s ms  blank page %s ms  paired ratio %s  goal at most 1.5: %s\n' \
    "$(column "$work/load" 1 %.1f)" "$(column "$work/load" 2 %.1f)" "$load" "$judged"
steps=(document main.mjs "all scripts" DOMContentLoaded sigilwork-core.wasm "instantiation begun"
       instantiated)
printf '          the page, ms from navigation start (medians):'
for index in "${!steps[@]}"; do
    printf ' %s %s,' "${steps[$index]}" "$(awk -v c=$((index + 3)) '{print $c}' "$work/load" | spread %.0f | cut -d' ' -f1)"
done
printf ' interactive %s\n' "$(column "$work/load" 1 %.0f | cut -d' ' -f1)"
printf '          the core alone (instantiated, a button enabled) %s ms, over the blank page %s; the page over it %s\n' \
    "$(column "$work/load" 10 %.1f)" "$(ratio "$work/load" 10 2)" "$(ratio "$work/load" 1 10)"

total=0
sizes=""
for file in build-web/*.html build-web/*.js build-web/*.mjs build-web/*.css build-web/*.wasm; do
    [ -f "$file" ] || continue
    size=$(gzip -9 -c "$file" | wc -c)
    total=$((total + size))
    sizes+=" ${file#build-web/} $size,"
done
judge "$total" 250000
printf 'transfer  gzip -9 %s KB (%d bytes)  goal at most 250 KB: %s\n' "$(awk -v t="$total" 'BEGIN{printf "%.1f", t / 1000}')" \
    "$total" "$judged"
echo "          bytes:${sizes%,}"
# What the first visit fetched, gzipped as a server would send it.
visit=0 fetches=0 files=0 fetched=""
while read -r name count _; do
    size=$(gzip -9 -c "build-web/$name" | wc -c)
    visit=$((visit + count * size)) fetches=$((fetches + count)) files=$((files + 1))
    fetched+=" $name ${count}x$size,"
done <"$work/visit"
printf '          a first visit, until the service worker is active: %d fetches of %d files, gzip -9 %s KB (%d bytes)\n' \
    "$fetches" "$files" "$(awk -v t="$visit" 'BEGIN{printf "%.1f", t / 1000}')" "$visit"
echo "          fetched:${fetched%,}"
echo "on core $core: $samples samples of $encodes packs each; $samples loads of each page, which went first alternating"
bench_end
