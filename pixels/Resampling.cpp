#include "Resampling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sigil {

namespace {

// Premultiplied sums of weighted pixels: alpha, and each channel times alpha.
struct Sums {
    std::int64_t alpha = 0, red = 0, green = 0, blue = 0;

    void Add(Rgba pixel, std::int64_t weight) {
        const std::int64_t a = AlphaOf(pixel) * weight;
        alpha += a;
        red += RedOf(pixel) * a, green += GreenOf(pixel) * a, blue += BlueOf(pixel) * a;
    }
    void Add(const Sums& other, std::int64_t weight) {
        alpha += other.alpha * weight;
        red += other.red * weight, green += other.green * weight, blue += other.blue * weight;
    }
};

// The average of sums whose weights add up to totalWeight, made straight again, each value to
// the nearest.
Rgba Averaged(const Sums& sums, std::int64_t totalWeight) {
    if (sums.alpha == 0) return 0;
    const auto straight = [&](std::int64_t sum) {
        return static_cast<int>((2 * sum + sums.alpha) / (2 * sums.alpha));
    };
    return MakeRgba(straight(sums.red), straight(sums.green), straight(sums.blue),
                    static_cast<int>((2 * sums.alpha + totalWeight) / (2 * totalWeight)));
}

struct Tap {
    int source;
    std::int64_t weight;
};

// For each pixel of a side of `target` pixels, the source pixels it is made of and their
// integer weights, which add up to total for every target pixel.
struct SideTaps {
    std::vector<std::vector<Tap>> taps;
    std::int64_t total = 1;
};

SideTaps TapsFor(int source, int target) {
    SideTaps side;
    side.taps.resize(static_cast<std::size_t>(target));
    const std::int64_t s = source, t = target;
    if (target <= source) {
        // In units of 1 / (s * t) of the side: target pixel i covers [i * s, (i + 1) * s),
        // source pixel j covers [j * t, (j + 1) * t).
        side.total = s;
        for (std::int64_t i = 0; i < t; ++i) {
            const std::int64_t begin = i * s, end = (i + 1) * s;
            for (std::int64_t j = begin / t; j * t < end; ++j) {
                const std::int64_t weight = std::min(end, (j + 1) * t) - std::max(begin, j * t);
                side.taps[static_cast<std::size_t>(i)].push_back({static_cast<int>(j), weight});
            }
        }
        return side;
    }
    // The centre of target pixel i lies at source position (i + 1/2) * s / t - 1/2, here in
    // units of 1 / (2 * t).
    side.total = 2 * t;
    for (std::int64_t i = 0; i < t; ++i) {
        const std::int64_t position = std::max<std::int64_t>((2 * i + 1) * s - t, 0);
        const std::int64_t j = position / (2 * t), fraction = position % (2 * t);
        const int next = static_cast<int>(std::min<std::int64_t>(j + 1, s - 1));
        side.taps[static_cast<std::size_t>(i)] = {{static_cast<int>(j), 2 * t - fraction},
                                                  {next, fraction}};
    }
    return side;
}

// Neighbouring source pixels of the same weight, which are summed first and weighted once:
// most of a shrinking side is pixels wholly inside one target pixel. A run's sums, each
// product below 2^16, stay within 32 bits.
constexpr int kLongestRun = 1 << 16;

struct Run {
    int first;
    int count;
    std::int64_t weight;
};

std::vector<std::vector<Run>> RunsOf(const SideTaps& side) {
    std::vector<std::vector<Run>> runs(side.taps.size());
    for (std::size_t i = 0; i < side.taps.size(); ++i) {
        for (const Tap& tap : side.taps[i]) {
            std::vector<Run>& target = runs[i];
            if (!target.empty() && target.back().weight == tap.weight &&
                target.back().first + target.back().count == tap.source &&
                target.back().count < kLongestRun) {
                ++target.back().count;
            } else {
                target.push_back({tap.source, 1, tap.weight});
            }
        }
    }
    return runs;
}

// The unweighted premultiplied sums of a run's pixels. A channel times alpha is at most 65025,
// so each product is taken in 16 bits, which vectors multiply eight at a time.
Sums RunSums(const Rgba* pixels, int count) {
    std::uint32_t alpha = 0, red = 0, green = 0, blue = 0;
    for (int i = 0; i < count; ++i) {
        const Rgba pixel = pixels[i];
        const auto a = static_cast<std::uint16_t>(pixel >> 24);
        alpha += a;
        red += static_cast<std::uint16_t>(static_cast<std::uint16_t>((pixel >> 16) & 0xFF) * a);
        green += static_cast<std::uint16_t>(static_cast<std::uint16_t>((pixel >> 8) & 0xFF) * a);
        blue += static_cast<std::uint16_t>(static_cast<std::uint16_t>(pixel & 0xFF) * a);
    }
    return {alpha, red, green, blue};
}

}  // namespace

PixelSize FitSize(PixelSize picture, PixelSize slot) {
    if (picture.width <= 0 || picture.height <= 0) return slot;
    const std::int64_t widthAtSlotHeight =
        std::int64_t{slot.height} * picture.width / picture.height;
    PixelSize size = widthAtSlotHeight <= slot.width
                         ? PixelSize{static_cast<int>(widthAtSlotHeight), slot.height}
                         : PixelSize{slot.width, static_cast<int>(std::int64_t{slot.width} *
                                                                  picture.height / picture.width)};
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    return size;
}

void Resample(ConstPixelView picture, PixelView out) {
    if (picture.width <= 0 || picture.height <= 0 || out.width <= 0 || out.height <= 0) return;
    const SideTaps across = TapsFor(picture.width, out.width);
    const SideTaps down = TapsFor(picture.height, out.height);
    const std::vector<std::vector<Run>> acrossRuns = RunsOf(across);
    // Each source row is resampled across once, as it comes, and added into the output rows it
    // is part of; so only the output's sums are kept, never a row for each source row. Sums
    // are exact, so the order they are added in does not change a pixel.
    // For each source row, the output rows it is part of (as taps of output rows) and weights.
    std::vector<std::vector<Tap>> usedBy(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < out.height; ++y) {
        for (const Tap& tap : down.taps[static_cast<std::size_t>(y)]) {
            usedBy[static_cast<std::size_t>(tap.source)].push_back({y, tap.weight});
        }
    }
    const auto width = static_cast<std::size_t>(out.width);
    std::vector<Sums> outputRows(static_cast<std::size_t>(out.height) * width);
    std::vector<Sums> acrossRow(width);
    for (int y = 0; y < picture.height; ++y) {
        const std::vector<Tap>& targets = usedBy[static_cast<std::size_t>(y)];
        if (targets.empty()) continue;
        const Rgba* in = picture.row(y);
        for (std::size_t x = 0; x < width; ++x) {
            Sums sums;
            for (const Run& run : acrossRuns[x]) {
                sums.Add(RunSums(in + run.first, run.count), run.weight);
            }
            acrossRow[x] = sums;
        }
        for (const Tap& target : targets) {
            Sums* sums = outputRows.data() + static_cast<std::size_t>(target.source) * width;
            for (std::size_t x = 0; x < width; ++x) sums[x].Add(acrossRow[x], target.weight);
        }
    }
    const std::int64_t total = across.total * down.total;
    for (int y = 0; y < out.height; ++y) {
        const Sums* sums = outputRows.data() + static_cast<std::size_t>(y) * width;
        Rgba* result = out.row(y);
        for (std::size_t x = 0; x < width; ++x) result[x] = Averaged(sums[x], total);
    }
}

void Halve(ConstPixelView picture, PixelView out) {
    if (out.width != picture.width / 2 || out.height != picture.height / 2) return;
    for (int y = 0; y < out.height; ++y) {
        const Rgba* upper = picture.row(2 * y);
        const Rgba* lower = picture.row(2 * y + 1);
        Rgba* result = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            Sums sums;
            for (const Rgba pixel :
                 {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]}) {
                sums.Add(pixel, 1);
            }
            result[x] = Averaged(sums, 4);
        }
    }
}

void Double(ConstPixelView picture, PixelView out) {
    if (out.width != 2 * picture.width || out.height != 2 * picture.height) return;
    for (int y = 0; y < out.height; ++y) {
        const Rgba* in = picture.row(y / 2);
        Rgba* result = out.row(y);
        for (int x = 0; x < out.width; ++x) result[x] = in[x / 2];
    }
}

}  // namespace sigil
