// The pixel rules over plain views, without Qt.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Bmpresource.h"
#include "Flattening.h"
#include "PictureTexts.h"
#include "Placement.h"
#include "Resampling.h"
#include "SlotPictures.h"
#include "SlotRules.h"
#include "SvgReferences.h"

namespace sigil {
namespace {

// A picture that owns its pixels, for views over it.
struct Pixels {
    Pixels(int width, int height, std::vector<Rgba> words = {})
        : width(width), height(height), words(std::move(words)) {
        this->words.resize(static_cast<std::size_t>(width * height));
    }
    ConstPixelView view() const { return {words.data(), width, height, std::size_t(width)}; }
    PixelView view() { return {words.data(), width, height, std::size_t(width)}; }
    Rgba at(int x, int y) const { return words[static_cast<std::size_t>(y * width + x)]; }

    int width, height;
    std::vector<Rgba> words;
};

Rgba FlattenedPixel(Rgba pixel, std::optional<TColor> key, TColor matte) {
    const Pixels in(1, 1, {pixel});
    Pixels out(1, 1);
    Flatten(in.view(), out.view(), key, matte);
    return out.words[0];
}

TEST(PictureSideTest, WholeSidesFromOneToTheLimit) {
    const struct {
        double given;
        std::optional<int> side;
    } cases[] = {
        {1, 1},
        {44, 44},
        {kMaxPictureSide, kMaxPictureSide},
        {0, std::nullopt},
        {-3, std::nullopt},
        {kMaxPictureSide + 1, std::nullopt},
        {2.5, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureSide(c.given), c.side) << c.given;
}

TEST(CompositingTest, EachChannelIsRoundedNotTruncated) {
    // round((c * a + m * (255 - a)) / 255): fractions of a half and more go up, where
    // truncation would give one less; the others go down, where rounding up would give one
    // more.
    const struct {
        int over, alpha, matte, expected;
    } cases[] = {
        {1, 128, 0, 1},        // 0.502
        {77, 191, 0, 58},      // 57.67
        {1, 200, 0, 1},        // 0.78
        {250, 140, 3, 139},    // 138.61
        {200, 200, 255, 212},  // 211.86
        {200, 128, 0, 100},    // 100.39
        {50, 153, 101, 70},    // 70.4
        {255, 130, 0, 130},    // exact
        {1, 255, 254, 1},      // opaque: the colour as it is
    };
    for (const auto& c : cases) {
        const Rgba shown = Composited(MakeRgba(c.over, c.over, c.over, c.alpha),
                                      static_cast<TColor>(c.matte * 0x010101));
        EXPECT_EQ(RedOf(shown), c.expected) << c.over << " at " << c.alpha << " over " << c.matte;
        EXPECT_EQ(GreenOf(shown), c.expected);
        EXPECT_EQ(BlueOf(shown), c.expected);
        EXPECT_EQ(AlphaOf(shown), 255);
    }
}

TEST(FlattenTest, TheThresholdTheMatteAndTheKeysFlip) {
    const TColor key = 0x00FF00FF, matte = 0x00336699;
    const struct {
        const char* name;
        Rgba pixel;
        std::optional<TColor> key;
        Rgba expected;
    } cases[] = {
        {"below the threshold: the key", MakeRgba(9, 9, 9, 127), key, RgbaOf(key)},
        {"below the threshold, no key: the matte", MakeRgba(9, 9, 9, 127), std::nullopt,
         RgbaOf(matte)},
        {"at the threshold: composited", MakeRgba(255, 255, 255, 128), key,
         MakeRgba(0xCC, 0xB3, 0x99)},
        {"the key itself: its green's lowest bit flipped", MakeRgba(255, 0, 255), key,
         RgbaOf(RGB565ToColor(0xF83F))},
        {"the key in 5-6-5 only", MakeRgba(250, 3, 252), key, RgbaOf(RGB565ToColor(0xF83F))},
        {"the key's colour without a key: kept", MakeRgba(255, 0, 255), std::nullopt,
         MakeRgba(255, 0, 255)},
        // Over the matte, (233, 22, 211).
        {"composited into the key", MakeRgba(255, 0, 255, 200), 0x00D316E9u,
         RgbaOf(RGB565ToColor(ColorToRGB565(0x00D316E9u) ^ 0x20))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlattenedPixel(c.pixel, c.key, matte), c.expected) << c.name;
    }
}

TEST(ShowOnBoxTest, BelowTheThresholdSeeThroughAboveComposited) {
    const Pixels in(3, 1, {MakeRgba(9, 9, 9, 127), MakeRgba(255, 0, 0, 128), MakeRgba(1, 2, 3)});
    Pixels out(3, 1);
    ShowOnBox(in.view(), out.view(), 0);
    EXPECT_EQ(out.words, (std::vector<Rgba>{0, MakeRgba(128, 0, 0), MakeRgba(1, 2, 3)}));
}

// Pictures that use the given colours, opaque.
TColor KeyFor(std::vector<TColor> colours, TColor matte = kWhite) {
    Pixels picture(static_cast<int>(colours.size()), 1);
    for (std::size_t i = 0; i < colours.size(); ++i) picture.words[i] = RgbaOf(colours[i]);
    const ConstPixelView views[] = {picture.view()};
    return ChooseKeyColour(views, matte);
}

TEST(ChooseKeyColourTest, TheCandidatesInTheirOrderThenTheHighestUnusedValue) {
    EXPECT_EQ(kKeyCandidates, (std::array<TColor, 6>{0x00FF00FF, 0x0000FF00, 0x00FFFF00, 0x000000FF,
                                                     0x00FF0000, 0x0000FFFF}));
    // Each row uses the candidates before the one expected.
    for (std::size_t used = 0; used < kKeyCandidates.size(); ++used) {
        const std::vector<TColor> colours(kKeyCandidates.begin(), kKeyCandidates.begin() + used);
        EXPECT_EQ(KeyFor(colours), kKeyCandidates[used]) << used << " used";
    }
    std::vector<TColor> all(kKeyCandidates.begin(), kKeyCandidates.end());
    EXPECT_EQ(KeyFor(all), kWhite) << "then 0xFFFF, the highest value";
    all.push_back(kWhite);
    EXPECT_EQ(KeyFor(all), RGB565ToColor(0xFFFE));
    // Two pictures count together; colours count as 5-6-5.
    const Pixels magenta(1, 1, {MakeRgba(250, 1, 252)}), green(1, 1, {MakeRgba(3, 255, 0)});
    const ConstPixelView both[] = {magenta.view(), green.view()};
    EXPECT_EQ(ChooseKeyColour(both, kWhite), 0x00FFFF00u);
}

TEST(ChooseKeyColourTest, PixelsCountAsTheyAreShown) {
    // Below the threshold a pixel is the key and uses no colour; above it, its colour over the
    // matte is what it uses.
    const Pixels hidden(1, 1, {MakeRgba(255, 0, 255, 127)});
    const ConstPixelView hiddenView[] = {hidden.view()};
    EXPECT_EQ(ChooseKeyColour(hiddenView, kWhite), 0x00FF00FFu);
    const Pixels halfBlue(1, 1, {MakeRgba(0, 0, 255, 128)});  // over red: #7F0080, not magenta
    const Pixels overBlack(1, 1, {MakeRgba(255, 0, 255, 255)});
    const ConstPixelView views[] = {halfBlue.view(), overBlack.view()};
    EXPECT_EQ(ChooseKeyColour(views, 0x000000FF), 0x0000FF00u);
}

TEST(FitSizeTest, TheLargestSizeOfTheSameShape) {
    const struct {
        PixelSize picture, slot, expected;
    } cases[] = {
        {{64, 20}, {44, 44}, {44, 13}},     {{20, 64}, {30, 18}, {5, 18}},
        {{7, 5}, {44, 44}, {44, 31}},       {{100, 50}, {30, 18}, {30, 15}},
        {{1, 1000}, {18, 18}, {1, 18}},     {{1000, 1}, {18, 18}, {18, 1}},
        {{30, 18}, {15, 9}, {15, 9}},       {{3, 2}, {4, 3}, {4, 3}},
        {{2048, 2048}, {44, 44}, {44, 44}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitSize(c.picture, c.slot), c.expected)
            << c.picture.width << " x " << c.picture.height;
    }
}

TEST(ResampleTest, ShrinkingAveragesByAreaOfPremultipliedPixels) {
    const Rgba red = MakeRgba(255, 0, 0), blue = MakeRgba(0, 0, 255);
    const struct {
        const char* name;
        Pixels in;
        Pixels expected;
    } cases[] = {
        {"4 to 2: pairs", Pixels(4, 1, {red, blue, red, red}),
         Pixels(2, 1, {MakeRgba(128, 0, 128), red})},
        // Each of 2 covers one and a half of 3: the middle pixel counts half for each.
        {"3 to 2: by the area each covers",
         Pixels(3, 1, {MakeRgba(0, 0, 0), MakeRgba(90, 0, 0), MakeRgba(210, 0, 0)}),
         Pixels(2, 1, {MakeRgba(30, 0, 0), MakeRgba(170, 0, 0)})},
        {"3 to 1 down", Pixels(1, 3, {MakeRgba(0, 30, 0), MakeRgba(0, 60, 0), MakeRgba(0, 90, 0)}),
         Pixels(1, 1, {MakeRgba(0, 60, 0)})},
        // The transparent pixel's colour does not show; its lack of alpha does.
        {"premultiplied", Pixels(2, 1, {MakeRgba(0, 255, 0, 0), MakeRgba(200, 0, 0, 100)}),
         Pixels(1, 1, {MakeRgba(200, 0, 0, 50)})},
        {"2 x 2 to 1 x 1", Pixels(2, 2, {red, blue, MakeRgba(0, 0, 0), MakeRgba(0, 0, 0, 0)}),
         Pixels(1, 1, {MakeRgba(85, 0, 85, 191)})},
        {"the same size: unchanged", Pixels(2, 1, {red, MakeRgba(1, 2, 3, 4)}),
         Pixels(2, 1, {red, MakeRgba(1, 2, 3, 4)})},
        // 70 000 x 255 x 255 is more than 32 bits hold.
        {"a row of sums beyond 32 bits",
         Pixels(70000, 1, std::vector<Rgba>(70000, MakeRgba(255, 255, 255))),
         Pixels(1, 1, {MakeRgba(255, 255, 255)})},
        {"a column of the same", Pixels(1, 70000, std::vector<Rgba>(70000, MakeRgba(255, 1, 2))),
         Pixels(1, 1, {MakeRgba(255, 1, 2)})},
    };
    for (const auto& c : cases) {
        Pixels out(c.expected.width, c.expected.height);
        Resample(c.in.view(), out.view());
        EXPECT_EQ(out.words, c.expected.words) << c.name;
    }
}

TEST(ResampleTest, EnlargingInterpolatesBetweenTheNearestCentres) {
    // 2 to 4: the centres of the new pixels lie at -1/4, 1/4, 3/4 and 5/4 of the old.
    const Pixels in(2, 1, {MakeRgba(0, 0, 0), MakeRgba(200, 0, 0)});
    Pixels out(4, 1);
    Resample(in.view(), out.view());
    EXPECT_EQ(out.words, (std::vector<Rgba>{MakeRgba(0, 0, 0), MakeRgba(50, 0, 0),
                                            MakeRgba(150, 0, 0), MakeRgba(200, 0, 0)}));
}

TEST(HalveTest, TwoByTwoBlocksTheOddColumnLeftOut) {
    const Pixels in(3, 2,
                    {MakeRgba(100, 0, 0), MakeRgba(0, 0, 0, 0), MakeRgba(9, 9, 9),
                     MakeRgba(50, 0, 0, 51), MakeRgba(0, 0, 0, 0), MakeRgba(9, 9, 9)});
    Pixels out(1, 1);
    Halve(in.view(), out.view());
    // (100 * 255 + 50 * 51) / 306 = 91.67, alpha 306 / 4 = 76.5.
    EXPECT_EQ(out.words[0], MakeRgba(92, 0, 0, 77));
}

TEST(PlacementTest, CentredAsTheEncoderCentres) {
    const struct {
        PixelSize picture, slot;
        PixelRect kept;  // of the picture
        int left, top;   // where it lies in the slot
    } cases[] = {
        {{13, 11}, {18, 18}, {0, 0, 13, 11}, 2, 3},    // smaller by odd numbers: truncated
        {{45, 45}, {44, 44}, {0, 0, 44, 44}, 0, 0},    // larger by one: not moved
        {{47, 10}, {44, 44}, {1, 0, 44, 10}, -1, 17},  // larger by three: one lost at the left
        {{44, 44}, {44, 44}, {0, 0, 44, 44}, 0, 0},   {{1, 50}, {30, 18}, {0, 16, 1, 18}, 14, -16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CentredRegion(c.picture, c.slot), c.kept) << c.picture.width;
        Pixels in(c.picture.width, c.picture.height);
        for (std::size_t i = 0; i < in.words.size(); ++i) in.words[i] = MakeRgba(0, 0, 1) + Rgba(i);
        Pixels out(c.slot.width, c.slot.height,
                   std::vector<Rgba>(static_cast<std::size_t>(c.slot.width * c.slot.height), 7));
        PlaceCentred(in.view(), out.view());
        for (int y = 0; y < c.slot.height; ++y) {
            for (int x = 0; x < c.slot.width; ++x) {
                const int px = x - c.left, py = y - c.top;
                const bool inside =
                    px >= 0 && py >= 0 && px < c.picture.width && py < c.picture.height;
                ASSERT_EQ(out.at(x, y), inside ? in.at(px, py) : Rgba{0})
                    << c.picture.width << " x " << c.picture.height << " at " << x << ", " << y;
            }
        }
    }
}

TEST(SlotRulesTest, OffMeansWhiteAndAPictureBringsAKeyOnlyWhereThereIsNone) {
    const TColor red = 0x000000FF;
    EXPECT_EQ(KeySetTo(true, red), (SlotKey{true, red}));
    EXPECT_EQ(KeySetTo(false, red), (SlotKey{false, kWhite}));
    EXPECT_EQ(KeyForAll(red), (SlotKey{true, red}));
    const struct {
        bool seeThrough;
        SlotKey slot;
        bool brings;
    } cases[] = {
        {true, {false, kWhite}, true},
        {true, {true, red}, false},  // the user's key is kept
        {false, {false, kWhite}, false},
        {false, {true, red}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureBringsKey(c.seeThrough, c.slot), c.brings)
            << c.seeThrough << " " << c.slot.on;
    }
    EXPECT_EQ(FlatteningKey({true, red}), red);
    EXPECT_EQ(FlatteningKey({false, kWhite}), std::nullopt);
}

TEST(AnyAlphaBelowTest, LooksAtEveryPixel) {
    const Pixels picture(
        2, 2, {MakeRgba(0, 0, 0), MakeRgba(0, 0, 0), MakeRgba(0, 0, 0), MakeRgba(0, 0, 0, 127)});
    EXPECT_TRUE(AnyAlphaBelow(picture.view(), kAlphaThreshold));
    EXPECT_FALSE(AnyAlphaBelow(picture.view(), 127));
}

// What a 4 x 4 slot keeps of a picture, and whether it brings a key: only alpha the picture
// had, below the threshold and in the part kept, does; transparent padding does not.
TEST(PreparedForSlotTest, WhatIsKeptAndWhetherItBringsAKey) {
    const Rgba opaque = MakeRgba(10, 20, 30), clear = MakeRgba(10, 20, 30, 127),
               faint = MakeRgba(10, 20, 30, kAlphaThreshold);
    const struct {
        const char* name;
        Picture decoded;
        bool fit;
        PixelSize kept;
        bool seeThrough;
    } cases[] = {
        {"larger, cropped", {6, 2, std::vector<Rgba>(12, opaque)}, false, {4, 2}, false},
        {"smaller, kept as it is", {2, 1, {opaque, clear}}, false, {2, 1}, true},
        {"at the threshold", {2, 1, {opaque, faint}}, false, {2, 1}, false},
        {"alpha cropped away",
         {6, 1, {clear, opaque, opaque, opaque, opaque, opaque}},
         false,
         {4, 1},
         false},
        {"fitted, padded", {2, 1, {opaque, opaque}}, true, {4, 4}, false},
        {"fitted with alpha", {2, 1, {clear, clear}}, true, {4, 4}, true},
    };
    for (const auto& c : cases) {
        const SlotPicture prepared = PreparedForSlot(c.decoded, {4, 4}, c.fit);
        EXPECT_EQ(prepared.picture.size(), c.kept) << c.name;
        EXPECT_EQ(PreparedSize(c.decoded.size(), {4, 4}, c.fit), c.kept) << c.name;
        EXPECT_EQ(prepared.seeThrough, c.seeThrough) << c.name;
        if (c.decoded.size() == c.kept) {
            EXPECT_EQ(prepared.picture, c.decoded) << c.name;
        }
    }
    EXPECT_EQ(PreparedForSlot(Picture{}, {4, 4}, true).picture, Picture{}) << "no picture";
}

// The key a see-through picture brings avoids the colours of both of the slot's pictures; a
// slot's own key stays.
TEST(KeyAfterPlacingTest, AvoidsBothPicturesAndKeepsTheSlotsOwnKey) {
    const Picture high{1, 1, {MakeRgba(255, 0, 255)}}, low{1, 1, {MakeRgba(0, 255, 0)}};
    EXPECT_EQ(KeyAfterPlacing(true, SlotKey{}, high, low, kWhite), KeySetTo(true, 0x00FFFF00u));
    EXPECT_EQ(KeyAfterPlacing(true, KeySetTo(true, 0x000000FFu), high, low, kWhite),
              KeySetTo(true, 0x000000FFu));
    EXPECT_EQ(KeyAfterPlacing(false, SlotKey{}, high, low, kWhite), SlotKey{});
}

// Only a picture with alpha is flattened: an opaque pixel of the key's colour stays the key
// there, and is kept from it in a picture with alpha.
TEST(EncodedColoursTest, OnlyAPictureWithAlphaIsFlattened) {
    const TColor key = 0x00FF00FF;
    const Rgba keyColoured = RgbaOf(key);
    const SlotKey slot = KeySetTo(true, key);
    EXPECT_EQ(EncodedColours({1, 1, {keyColoured}}, slot, kWhite), std::vector<TColor>{key});
    const std::vector<TColor> flattened =
        EncodedColours({2, 1, {keyColoured, MakeRgba(0, 0, 0, 0)}}, slot, kWhite);
    EXPECT_EQ(ColorToRGB565(flattened[0]), 0xF83F) << "the key's green gets its lowest bit";
    EXPECT_EQ(flattened[1], key);
}

TEST(CssUnescapedTest, EscapesAreTheCharactersTheyStandFor) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"u\\72l(", "url("},        {"\\75 rl(", "url("},  // the space ends the escape
        {"\\000075rl(", "url("},                           // six digits end it too
        {"\\0000751", "u1"},      // and a seventh is a character of its own
        {"\\75\r\nrl", "url"},    // CR LF counts as one space
        {"u\\rl", "url"},         // any other character stands for itself
        {"a\\\nb", "ab"},         // a line continued
        {"\\0", "\xEF\xBF\xBD"},  // NUL and surrogates are U+FFFD
        {"\\D800", "\xEF\xBF\xBD"}, {"\\e9", "\xC3\xA9"}, {"\\1F600", "\xF0\x9F\x98\x80"},
        {"end\\", "end\\"},
    };
    for (const auto& [css, plain] : cases) EXPECT_EQ(CssUnescaped(css), plain) << css;
    EXPECT_EQ(CssReferences("fill: u\\72l(a.svg); @\\69mport 'b.css';"),
              (std::vector<std::string>{"a.svg", "b.css"}));
    // An escaped backslash is a backslash, read once: it begins no escape of its own.
    EXPECT_EQ(CssReferences("u\\\\72l(a.svg) url(b\\\\)"), (std::vector<std::string>{"b\\"}));
}

TEST(FontDeclarationsTest, FamilyAndFontDeclarationsOnly) {
    EXPECT_EQ(FontDeclarations("font-family: 'A', serif; font:8px B !important; fontsize: 3;"
                               "x-font-family: C; FONT-FAMILY : D}"),
              (std::vector<std::string>{"'a', serif", "8px b", "d"}));
    EXPECT_TRUE(FontDeclarations("font-size: 8px; font-weight: bold").empty());
}

std::string NotUtf8(int line) {
    return "the drawing is damaged at line " + std::to_string(line) +
           ": its text is not UTF-8, the one encoding Sigilwork reads drawings in.";
}

// COUNT elements of font families "face 0", "face 1", ...
std::string Families(int count) {
    std::string elements;
    for (int i = 0; i < count; ++i) {
        elements += "<tspan font-family=\"Face " + std::to_string(i) + "\">x</tspan>";
    }
    return elements;
}

TEST(SvgTextProblemTest, EntitiesTagsAndDepthFromTheTextAlone) {
    const std::pair<std::string, std::string> cases[] = {
        {"<svg><g/></svg>", ""},
        // UTF-8 whatever it declares, with the line of the first fault.
        {"<svg>\n\xF0\x9F\x98\x80\xC3\xA9\n\xC3</svg>", NotUtf8(3)},
        {"<svg>\xC0\x80</svg>", NotUtf8(1)},
        {"<svg>\xED\xA0\x80</svg>", NotUtf8(1)},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><svg>\xE9</svg>", NotUtf8(1)},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><svg>e</svg>", ""},
        // Literals may hold ] and >, and what is declared twice binds once.
        {"<!DOCTYPE svg [<!ENTITY a \"]>\"><!ENTITY a \"" + std::string(5000, 'x') +
             "\"><!-- ] --><!ATTLIST svg x CDATA \">\">]><svg>&a;</svg>",
         ""},
        {"<!DOCTYPE svg [<!ENTITY a \"" + std::string(4097, 'x') + "\">]><svg/>",
         "an entity in it expands to more than 4096 characters."},
        // Unused, it is measured all the same; a loop expands without end.
        {"<!DOCTYPE svg [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><svg/>",
         "an entity in it expands to more than 4096 characters."},
        {"<!DOCTYPE svg [%p;]><svg/>",
         "the drawing declares parameter entities, which Sigilwork "
         "does not read."},
        {"<!DOCTYPE svg [<!ENTITY e PUBLIC \"-//x\" \"x.ent\">]><svg/>",
         "it refers to another file (-//x), which Sigilwork does not follow."},
        // Quoted values may hold '>' and '/>', and close no element.
        {"<svg>" +
             [] {
                 std::string nested;
                 for (int i = 0; i < kMaxSvgDepth; ++i) nested += "<g a=\"/>\" b='>'>";
                 return nested;
             }(),
         "the drawing nests its elements more than 64 deep (a <use> counting as one more than "
         "what it copies)."},
        {"<svg>" +
             [] {
                 std::string flat;
                 for (int i = 1; i < kMaxSvgDepth + 5; ++i) flat += "<g/><g></g>";
                 return flat;
             }() +
             "</svg>",
         ""},
        // Font families from the start tags, as the structure counts them: the ninth refused,
        // the same family in other case, spacing or line ends once, none from a comment, a
        // CDATA section or a value with a reference in it, which the structure sees expanded.
        {"<svg>" + Families(8) + "<g font-family=' FACE\r\n0'/><g style='font-family: Face 1'/>" +
             "<!-- <g font-family='x'/> --><![CDATA[<g font-family='y'/>]]>" +
             "<g font-family='&#65;'/><g xmlns:font-family='z'/></svg>",
         ""},
        {"<svg>" + Families(8) + "<text x:font-family=\"other\"/></svg>",
         "the drawing names more than 8 font families."},
        {"<svg>" + Families(8) + "<g style=\"fill: red; font-family: other\"/></svg>",
         "the drawing names more than 8 font families."},
    };
    for (const auto& [xml, problem] : cases) {
        EXPECT_EQ(SvgTextProblem(xml), problem) << xml.substr(0, 80);
    }
}

TEST(SvgStructureTest, UsesExpandOnlyWhatTheyName) {
    // Uses of an element further on and of no element, then two groups of one id, 6 665
    // elements each, of which the first binds: 3 + 2 * 6 665 elements, and 6 665 a use.
    const auto structure = [](int uses) {
        SvgStructure drawing;
        EXPECT_TRUE(drawing.Start("svg", {}));
        for (int i = 0; i < uses; ++i) {
            EXPECT_TRUE(drawing.Start("use", {{"href", " #later"}}));
            EXPECT_TRUE(drawing.End());
        }
        EXPECT_TRUE(drawing.Start("use", {{"href", "#nowhere"}}));
        EXPECT_TRUE(drawing.End());
        for (int group = 0; group < 2; ++group) {
            EXPECT_TRUE(drawing.Start("g", {{"id", "later"}}));
            for (int i = 0; i < 6664; ++i) {
                EXPECT_TRUE(drawing.Start("rect", {}));
                EXPECT_TRUE(drawing.End());
            }
            EXPECT_TRUE(drawing.End());
        }
        EXPECT_TRUE(drawing.End());
        return drawing.Finish() ? std::string() : drawing.problem();
    };
    EXPECT_EQ(structure(1), "");  // 2 + 1 + 13 330 + 6 665 = 19 998
    EXPECT_EQ(structure(2),
              "the drawing has more than 20000 elements (a <use> counting as many as it copies).");
}

TEST(SvgStructureTest, TheStyleSheetIsReadWholeAndTheEmbeddedPicturesKept) {
    SvgStructure structure;
    EXPECT_TRUE(structure.Start("svg", {}));
    EXPECT_TRUE(structure.Start("image", {{"href", "data:,abc"}}));
    EXPECT_TRUE(structure.End());
    EXPECT_TRUE(structure.Start("style", {}));
    EXPECT_TRUE(structure.Text("rect { fill: u"));
    EXPECT_TRUE(structure.Start("style", {}));
    EXPECT_TRUE(structure.End());
    EXPECT_TRUE(structure.Text("rl(a.svg) }"));
    EXPECT_FALSE(structure.End());
    EXPECT_EQ(structure.problem(),
              "it refers to another file (a.svg), which Sigilwork does not follow.");
    ASSERT_EQ(structure.embedded().size(), 1u);
    EXPECT_EQ(structure.embedded()[0], (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // Refused, it stays refused.
    EXPECT_FALSE(structure.Start("g", {}));
    EXPECT_FALSE(structure.Finish());
}

TEST(FindXmlDamageTest, TheLineAndTheFaultInOurOwnWords) {
    struct Case {
        std::string xml;
        std::int64_t line;
        std::string_view reason;
    };
    const Case cases[] = {
        {"<svg>\n<g>\n</svg>", 3, "the end tag </svg> ends <g>, opened at line 2"},
        {"<svg>\n<g>", 2, "the element <g> opened at line 2 is not closed"},
        {"<svg/>\n</g>", 2, "the end tag </g> ends no element"},
        {"<svg/><svg/>", 1, "an element follows the root element"},
        {"<svg/>\nx", 2, "text lies outside the root element"},
        {"<svg><rect\nwidth=4/></svg>", 2, "the attribute width has no value in quotes"},
        {"<svg><rect a='1' a='2'/></svg>", 1, "the attribute a appears twice in <rect>"},
        {"<svg><rect a='<'/></svg>", 1, "the value of a holds a <"},
        {"<svg>\n\nAT&T</svg>", 3, "an & begins no reference (write &amp; for the character)"},
        {"<svg>&nbsp;</svg>", 1, "the entity &nbsp; is not declared"},
        {"<svg>&#x4g;</svg>", 1, "a character reference is malformed"},
        {"<svg><use xlink:href='#a'/></svg>", 1,
         "the prefix of xlink:href in <use> names no namespace declared"},
        {"<svg><x:g/></svg>", 1, "the prefix of <x:g> names no namespace declared"},
        {"<svg>< g/></svg>", 1, "a < begins no tag (write &lt; for the character)"},
        {"<svg><!-- x", 1, "a comment is not closed"},
        {"<svg><rect", 1, "the tag <rect> is not closed"},
        {"", 1, "it holds no element"},
    };
    for (const Case& test : cases) {
        const std::optional<XmlDamage> damage = FindXmlDamage(test.xml);
        ASSERT_TRUE(damage) << test.xml;
        EXPECT_EQ(damage->line, test.line) << test.xml;
        EXPECT_EQ(damage->reason, test.reason) << test.xml;
    }
    // Sound documents, with what XML allows around and inside them.
    const std::string_view sound[] = {
        "\xEF\xBB\xBF<?xml version='1.0'?>\n<!DOCTYPE svg>\n<!-- c --><svg/>\n<?pi x?>\n",
        "<!DOCTYPE svg [<!ENTITY e 'x'>]><svg xmlns:x='u'><x:g x:a='&e;&amp;&#65;&#x41;'/>"
        "<![CDATA[ <&> ]]></svg>",
        "<svg><g a = \"1\" b='>'\n/></svg >",
    };
    for (const std::string_view xml : sound) EXPECT_FALSE(FindXmlDamage(xml)) << xml;
}

}  // namespace
}  // namespace sigil
