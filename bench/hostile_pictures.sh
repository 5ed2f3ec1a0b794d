#!/usr/bin/env bash
# Peak memory and wall time of `sigilwork-pack build --kind large` from hostile pictures, each
# against the same build from ordinary ones: one file as slot 1's high-density picture (the
# rest missing) against an ordinary 44 x 44 PNG, and a folder of thirty (--high-dir and
# --low-dir, fifteen each) against thirty ordinary 44 x 44 and 22 x 22 PNGs.
#   The hostile families, made here: PNGs whose tEXt, zTXt or iTXt chunk, before or after the
# image data, claims 1.5 GB in a file of about 300 bytes (after it, never read: taken); an SVG holding the first of them as
# a data: picture; svgz files of 100 KB and 1 MB that inflate to 100 MB and 1 GB; an SVG of
# 25 000 elements; drawings of uses of uses, of entities, of 3 000 font families and of 5 000
# nested groups; an ICNS container of 200 000 entries; a 2048 x 2048 progressive JPEG of 3600
# scans; an MNG, a format that is not read. All the others are refused. Goal: at most 1.2 times the
# ordinary peak memory and 2 times its time. A 44 x 44 PNG whose image data goes on to inflate
# to 1 GiB after its last row is taken, with the same goals.
#   Beside them, as folders: thirty pictures at the size limit (2048 x 2048 BMPs; goal: at most
# 3 times the ordinary peak) and thirty 64-byte BMPs that declare 8192 x 8191 pixels (refused;
# goal: at most 1.2 times), and the ordinary pictures against themselves, the noise floor.
#   Runs are paired, each hostile build next to its ordinary one (which goes first alternates),
# on a fixed set of four cores (BENCH_CORES, 1-4 by default), so that the tool decodes with
# as many threads of its own as it would on a machine of four cores, and as many pictures
# at a time; each pair gives a ratio, and the table shows the median of those ratios and their
# p10-p90. With --check, a missed goal makes the script exit 1.
# Usage: bench/hostile_pictures.sh [--check] [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
build=${1:-build}
runs=${2:-9}
cores=${BENCH_CORES:-1-4}
# ImageMagick's own, whatever else PATH holds under that name.
convert=/usr/bin/convert
# install-deps says itself what is missing and how to install it.
scripts/install-deps --bench >/dev/null
trap 'echo "hostile_pictures.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack >/dev/null
tool="$build/cli/sigilwork-pack"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/files" "$work"/{ordinary,limit,giant}/{hi,lo}
for i in $(seq 1 15); do
    "$convert" -seed "$i" -size 44x44 plasma:fractal "PNG24:$work/ordinary/hi/$i.png"
    "$convert" -seed "$i" -size 22x22 plasma:fractal "PNG24:$work/ordinary/lo/$i.png"
    for side in hi lo; do
        "$convert" -size 2048x2048 gradient:red-blue -seed "$i" "BMP3:$work/limit/$side/$i.bmp"
        # An RLE8 header of 8192 x 8191 pixels, no palette entries used, two bytes of data.
        printf 'BM\x40\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x00\x20\x00\x00\xff\x1f\x00\x00\x01\x00\x08\x00\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x05' \
            >"$work/giant/$side/$i.bmp"
    done
done
"$convert" -size 2048x2048 xc:gray -interlace Plane JPEG:"$work/flat.jpg"
"$convert" -delay 10 -size 44x44 xc:red xc:blue -loop 0 MNG:"$work/files/frames.mng"
python3 - "$work/files" "$work/flat.jpg" <<'EOF'
import base64, os, struct, sys, zlib

folder = sys.argv[1]

def write(name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

# A 16 x 16 grey PNG that ends in a chunk of the given kind that claims 1.5 GB and holds 200
# bytes; before the image data, or after it.
def chunk_bomb(kind, data, after_image=False):
    start = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 0, 0, 0, 0))
    rows = b"".join(b"\0" + bytes(range(y, y + 16)) for y in range(16))
    bomb = struct.pack(">I", 1_500_000_000) + kind + data + b"x" * 200
    return start + (chunk(b"IDAT", zlib.compress(rows, 9)) if after_image else b"") + bomb

text = chunk_bomb(b"tEXt", b"Comment\0")
write("text.png", text)
write("ztxt.png", chunk_bomb(b"zTXt", b"Comment\0\0" + zlib.compress(b"x" * 100)))
write("itxt.png", chunk_bomb(b"iTXt", b"Comment\0\0\0en\0\0"))
write("after-image.png", chunk_bomb(b"tEXt", b"Comment\0", after_image=True))
write("nested.svg", b'<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">'
      b'<image width="44" height="44" href="data:image/png;base64,' +
      base64.b64encode(text) + b'"/></svg>')

# A drawing of empty groups, gzip's best ratio (about 1000 to 1), compressed to about size.
def svgz(name, size):
    deflate = zlib.compressobj(1, zlib.DEFLATED, 31)
    parts = [deflate.compress(b'<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">')]
    block = b"<g/>" * (1 << 18)
    while sum(map(len, parts)) < size:
        parts.append(deflate.compress(block))
    parts.append(deflate.compress(b"</svg>") + deflate.flush())
    write(name, b"".join(parts))

svgz("small.svgz", 100_000)
svgz("large.svgz", 1_000_000)
write("elements.svg", b'<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">' +
      b'<rect width="1" height="1"/>' * 25000 + b"</svg>")
# Drawings that cost in their structure: ten uses a level, five and seven levels deep (1 and
# 1.4 KB); entities of ten times the one before, ten deep; 3 000 tspans of a font family each;
# 5 000 nested groups.
def svg(body):
    return b'<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">' + body + b"</svg>"

def uses(levels):
    body = b'<g id="c0"><rect width="4" height="4"/></g>'
    for level in range(1, levels + 1):
        body += b'<g id="c%d">' % level + b'<use href="#c%d"/>' % (level - 1) * 10 + b"</g>"
    return svg(b"<defs>" + body + b'</defs><use href="#c%d"/>' % levels)

write("uses-5.svg", uses(5))
write("uses-7.svg", uses(7))
subset = b'<!ENTITY e0 "0123456789">' + b"".join(
    b'<!ENTITY e%d "%s">' % (level, b"&e%d;" % (level - 1) * 10) for level in range(1, 10))
write("entities.svg", b"<!DOCTYPE svg [" + subset + b"]>" + svg(b"<text>&e9;</text>"))
write("fonts.svg", svg(b"<text>" + b"".join(
    b'<tspan font-family="Face %d">x</tspan>' % i for i in range(3000)) + b"</text>"))
write("nested-groups.svg", svg(b"<g>" * 5000 + b"</g>" * 5000))

# The last scan of a progressive JPEG again and again, as many times as fit in 58 KB.
with open(sys.argv[2], "rb") as f:
    jpeg = f.read()
last = jpeg.rindex(b"\xff\xda")
scan = jpeg[last:-2]
write("scans.jpg", jpeg[:-2] + scan * (58_000 // len(scan)) + b"\xff\xd9")

# 44 x 44 RGBA rows, then 1 GiB of zeros in the same zlib stream.
rows = b"".join(b"\0" + bytes(range(y, y + 176)) for y in range(44))
deflate = zlib.compressobj(9)
data = deflate.compress(rows)
for _ in range(64):
    data += deflate.compress(bytes(1 << 24))
data += deflate.flush()
write("surplus.png", b"\x89PNG\r\n\x1a\n" +
      chunk(b"IHDR", struct.pack(">IIBBBBB", 44, 44, 8, 6, 0, 0, 0)) + chunk(b"IDAT", data) +
      chunk(b"IEND", b""))
entries = 200_000
write("entries.icns", b"icns" + struct.pack(">I", 8 + 8 * entries) +
      (b"xxxx" + struct.pack(">I", 8)) * entries)
EOF

# Families: name, file, the memory goal, the time goal ("-": none) and, when it is taken,
# "built".
families=("PNG tEXt:text.png:1.2:2" "PNG zTXt:ztxt.png:1.2:2" "PNG iTXt:itxt.png:1.2:2"
          "PNG after IDAT:after-image.png:1.2:2:built" "SVG of PNG bomb:nested.svg:1.2:2"
          "svgz 100 KB:small.svgz:1.2:2" "svgz 1 MB:large.svgz:1.2:2"
          "SVG 25000 elems:elements.svg:1.2:2" "ICNS 200000:entries.icns:1.2:2"
          "SVG uses 5 deep:uses-5.svg:1.2:2" "SVG uses 7 deep:uses-7.svg:1.2:2"
          "SVG entities:entities.svg:1.2:2" "SVG 3000 fonts:fonts.svg:1.2:2"
          "SVG 5000 groups:nested-groups.svg:1.2:2"
          "JPEG 3600 scans:scans.jpg:1.2:2")
for family in "${families[@]}"; do
    IFS=: read -r _ file _ _ <<<"$family"
    mkdir -p "$work/folder-$file"/{hi,lo}
    for i in $(seq 1 15); do
        for side in hi lo; do ln "$work/files/$file" "$work/folder-$file/$side/$i-$file"; done
    done
done

# Cases: name, what is built (the hostile one, then its ordinary counterpart), whether the
# hostile build is refused, and the goals for memory and time.
single="--high 1=$work/ordinary/hi/1.png"
folder() { echo "--high-dir $1/hi --low-dir $1/lo"; }
cases=("ordinary itself|$single|$single|built|-|-")
for family in "${families[@]}"; do
    IFS=: read -r name file memory time outcome <<<"$family"
    cases+=("$name|--high 1=$work/files/$file|$single|${outcome:-refused}|$memory|$time")
done
# Single files only: a folder's listing passes over names of formats that are not read.
cases+=("MNG|--high 1=$work/files/frames.mng|$single|refused|1.2|2"
        "PNG 1 GiB surplus|--high 1=$work/files/surplus.png|$single|built|1.2|2")
cases+=("30 ordinary itself|$(folder "$work/ordinary")|$(folder "$work/ordinary")|built|-|-")
for family in "${families[@]}"; do
    IFS=: read -r name file memory time outcome <<<"$family"
    hostile=$(folder "$work/folder-$file")
    cases+=("30 $name|$hostile|$(folder "$work/ordinary")|${outcome:-refused}|$memory|$time")
done
cases+=("30 at the limit|$(folder "$work/limit")|$(folder "$work/ordinary")|built|3|-"
        "30 giants|$(folder "$work/giant")|$(folder "$work/ordinary")|refused|1.2|-")

try_build() {  # sources: the build's exit status, after its messages went to $work/said
    local status=0
    # shellcheck disable=SC2086 # the sources are options and paths without spaces
    "$tool" build --kind large -o "$work/out/pack" $1 --yes >/dev/null 2>"$work/said" || status=$?
    return $status
}
measure() {  # sources: "microseconds KiB" of one build on the pinned cores
    local start end
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    taskset -c "$cores" /usr/bin/time -f %M -o "$work/mem" "$tool" build --kind large \
        -o "$work/out/pack" $1 --yes >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(tail -n 1 "$work/mem")"
}

# Each hostile build is refused for the reason meant, and each ordinary one is built, before
# anything is timed.
mkdir -p "$work/out"
for index in "${!cases[@]}"; do
    IFS='|' read -r name hostile ordinary outcome _ _ <<<"${cases[$index]}"
    try_build "$ordinary" || { echo "hostile_pictures.sh: $name: the ordinary build failed:" \
        "$(cat "$work/said")" >&2; exit 1; }
    if try_build "$hostile"; then said=built; else said="refused: $(head -n 1 "$work/said")"; fi
    [ "${said%%:*}" = "$outcome" ] ||
        { echo "hostile_pictures.sh: $name: $outcome was meant, but $said" >&2; exit 1; }
    [ "$outcome" = refused ] && printf '%-20s %s\n' "$name" "${said#refused: sigilwork-pack: }"
done
echo

for run in $(seq "$runs"); do
    for index in "${!cases[@]}"; do
        IFS='|' read -r _ hostile ordinary _ _ _ <<<"${cases[$index]}"
        if [ $((run % 2)) -eq 1 ]; then
            echo "$(measure "$hostile") $(measure "$ordinary")"
        else
            ordinary_run=$(measure "$ordinary")
            echo "$(measure "$hostile") $ordinary_run"
        fi >>"$work/pairs.$index"
    done
done

median_of() {  # pairs-file column divisor format
    awk -v c="$2" -v d="$3" '{print $c / d}' "$1" | median | xargs printf "$4"
}
# The ratio of each pair of runs, which were made one right after the other: its median and
# p10-p90, steadier than a ratio of medians on a busy machine.
paired() {  # pairs-file hostile-column ordinary-column: "median p10-p90"
    awk -v h="$2" -v o="$3" '{print $h / $o}' "$1" | spread %.2f | tr -d '()'
}
goal_of() {  # median goal: $judged, or nothing where there is no goal
    judged=""
    if [ "$2" != - ]; then judge "$1" "$2"; fi
}
printf '%-20s %8s %8s  %-16s %-4s %-4s  %9s %9s  %-16s %-4s %s\n' case "ms" "base ms" \
    "time ratio" goal "" "KiB" "base KiB" "memory ratio" goal ""
for index in "${!cases[@]}"; do
    IFS='|' read -r name _ _ _ memory_goal time_goal <<<"${cases[$index]}"
    pairs="$work/pairs.$index"
    read -r time_ratio time_spread <<<"$(paired "$pairs" 1 3)"
    read -r memory_ratio memory_spread <<<"$(paired "$pairs" 2 4)"
    goal_of "$time_ratio" "$time_goal"
    time_verdict=$judged
    goal_of "$memory_ratio" "$memory_goal"
    printf '%-20s %8s %8s  %4s (%-9s) %-4s %-4s  %9s %9s  %4s (%-9s) %-4s %s\n' "$name" \
        "$(median_of "$pairs" 1 1000 %.1f)" "$(median_of "$pairs" 3 1000 %.1f)" "$time_ratio" \
        "$time_spread" "$time_goal" "$time_verdict" \
        "$(median_of "$pairs" 2 1 %.0f)" "$(median_of "$pairs" 4 1 %.0f)" "$memory_ratio" \
        "$memory_spread" "$memory_goal" "$judged"
done
echo "ratios: median (p10-p90) of the $runs paired ratios; on cores $cores"
echo "the tool decodes with $(taskset -c "$cores" nproc) threads there"
bench_end
