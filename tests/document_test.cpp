// The document's rules from the table of cases in data/document/cases.txt, which says what the
// file names decode to and what each line does.
#include "Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Generator.h"

namespace sigil {
namespace {

// One instruction of the table. The words include the verb itself, and number is the 1-based line
// that failure messages quote.
struct Line {
    int number = 0;
    std::vector<std::string> words;
    // Holds the whole line as read, verb included. RestAfter() skips the leading words when a text
    // is wanted, so the blanks inside that text survive.
    std::string rest;  // after the first words, for the texts
};

struct Case {
    std::string name;
    std::vector<Line> lines;
};

// gtest names a case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Skips empty lines and lines that begin with #, opens a case at each "case" line, and gives any
// other line to the case opened last; lines before the first case are dropped. A file that cannot
// be opened yields an empty vector, not a failure.
std::vector<Case> ReadCases() {
    std::ifstream file(SIGILWORK_DOCUMENT_CASES);
    std::vector<Case> cases;
    std::string text;
    // The count goes up in the loop header, so skipped lines are counted too and the number
    // matches what an editor shows.
    for (int number = 1; std::getline(file, text); ++number) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream in(text);
        Line line{number, {}, {}};
        for (std::string word; in >> word;) line.words.push_back(word);
        // A line of blanks passes the empty() test above but yields no words, and words[0] below
        // needs one.
        if (line.words.empty()) continue;
        if (line.words[0] == "case") {
            cases.push_back({line.words.at(1), {}});
            continue;
        }
        line.rest = text;
        if (!cases.empty()) cases.back().lines.push_back(std::move(line));
    }
    return cases;
}

// What follows the first n words of a line, its "\n" made line breaks.
std::string RestAfter(const std::string& text, int n) {
    // After the loop, at is on the blank behind the n-th word. With "expect error 1 Cannot load"
    // and n = 3 it is 14, and start becomes 15, the C.
    std::size_t at = 0;
    for (int word = 0; word < n; ++word) {
        at = text.find_first_not_of(' ', at);
        at = text.find(' ', at);
        // find() from npos gives npos again, so running out of words in either search ends here
        // with an empty text.
        if (at == std::string::npos) return {};
    }
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) return {};
    // Built up a character at a time: GCC 12's Release build warns falsely of a replace() here.
    std::string rest;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            rest += '\n';
            ++i;
        } else {
            rest += text[i];
        }
    }
    return rest;
}

// The colour words a file name may use. DecodeByName() looks them up with at(), so another word
// throws std::out_of_range instead of giving a picture.
const std::map<std::string, Rgba> kColours = {
    {"red", MakeRgba(0xFF, 0, 0)},         {"green", MakeRgba(0, 0xFF, 0)},
    {"blue", MakeRgba(0, 0, 0xFF)},        {"black", MakeRgba(0, 0, 0)},
    {"white", MakeRgba(0xFF, 0xFF, 0xFF)}, {"gray", MakeRgba(0x80, 0x80, 0x80)},
};

// The files of the table, decoded by their names.
DecodedFile DecodeByName(const std::string& path, PixelSize size) {
    const std::string name = FileNameOf(path);
    // Leaves before any parsing, so what follows "damaged" need not be a colour.
    if (name.starts_with("damaged")) {
        return DecodedFile::Failed("Cannot load the picture \"" + name + "\": it is damaged.");
    }
    std::string stem = name.substr(0, name.rfind(".png"));
    if (const std::size_t at = stem.find('@'); at != std::string::npos) {
        // stoi() stops at the x, so "50x40" gives 50. The height is read from behind the first x
        // after the @.
        size.width = std::stoi(stem.substr(at + 1));
        size.height = std::stoi(stem.substr(stem.find('x', at) + 1));
        stem.erase(at);
    }
    std::string last, alpha;
    if (const std::size_t dash = stem.find('-'); dash != std::string::npos) {
        const std::string mark = stem.substr(dash + 1);
        stem.erase(dash);
        (mark == "alpha" ? alpha : last) = mark;
    }
    Picture picture = BlankPicture(size);
    std::fill(picture.pixels.begin(), picture.pixels.end(), kColours.at(stem));
    // substr(4) drops the word "last", so "lastgreen" looks up "green". Any mark other than alpha
    // arrives here, and one shorter than four letters makes substr() throw.
    if (!last.empty()) picture.pixels.back() = kColours.at(last.substr(4));
    if (!alpha.empty()) {
        for (int y = 0; y < size.height; ++y) {
            // Clears the alpha byte of the left half and keeps the colour beneath it. The halving
            // rounds down: of 5 columns, 0 and 1 become clear and the middle one stays opaque.
            for (int x = 0; x < size.width / 2; ++x) picture.view().row(y)[x] &= 0x00FFFFFFu;
        }
    }
    return DecodedFile::Of(std::move(picture), !alpha.empty());
}

// The picture a file of the table decodes to.
Picture PictureNamed(const std::string& name, PixelSize size) {
    const DecodedFile decoded = DecodeByName(name, size);
    // The target has the size of the decoded file, which is not the size passed in when the name
    // carries its own @WxH.
    Picture picture = BlankPicture(decoded.pixels.size());
    PrepareForSlot(decoded.pixels, picture.view(), false);
    return picture;
}

// Any other word is recorded as a failure and then read as low, so the case still runs to its end.
Density DensityOf(const std::string& word) {
    EXPECT_TRUE(word == "high" || word == "low") << word;
    return word == "high" ? Density::High : Density::Low;
}

// RRGGBB as the document's colours hold it.
TColor ColourOfHex(const std::string& hex) {
    // The digits come without a #, on which stoul() would throw. The OR sets the top byte, so
    // ColourOf() gets an opaque pixel.
    const auto value = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
    return ColourOf(0xFF000000u | value);
}

// The words from index first on. The min() keeps the start from passing end() when the line is
// shorter, which then gives an empty list.
std::vector<std::string> After(const std::vector<std::string>& words, std::size_t first) {
    return {words.begin() + static_cast<std::ptrdiff_t>(std::min(first, words.size())),
            words.end()};
}

// Puts single blanks between the words and writes an empty list as "none", so two lists compare,
// and fail, as readable text.
std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
    return joined.empty() ? "none" : joined;
}

class DocumentCases : public testing::TestWithParam<Case> {};

// Runs the lines of one case in order. Change lines act on the document and may fill outcome, made
// or generated; an expectation about a load therefore speaks of the load that ran last.
TEST_P(DocumentCases, Hold) {
    const Case& c = GetParam();
    // Large app icons unless a "kind" line puts a new document in its place. That starts a new
    // history, while outcome, made and generated keep their values.
    std::unique_ptr<Document> document = std::make_unique<Document>(kLargeAppIcons, &DecodeByName);
    LoadOutcome outcome;
    int made = 0;
    // Empty until a "generate" line has run, which tells "not tried" from "no pack came out".
    std::optional<bool> generated;
    for (const Line& line : c.lines) {
        SCOPED_TRACE("cases.txt:" + std::to_string(line.number));
        const std::vector<std::string>& w = line.words;
        const std::string& verb = w[0];
        // The table counts slots from 1 and the document from 0, so the word "7" gives 6.
        const auto slot = [&](std::size_t at) { return std::stoi(w.at(at)) - 1; };
        if (verb == "kind") {
            document = std::make_unique<Document>(*PackKindByName(w.at(1)), &DecodeByName);
        } else if (verb == "load") {
            outcome = document->LoadPicture(slot(2), DensityOf(w.at(1)), w.at(3));
        } else if (verb == "load-all") {
            outcome = document->LoadAll(DensityOf(w.at(1)), After(w, 2));
        } else if (verb == "series") {
            outcome = document->LoadSeries(slot(2), DensityOf(w.at(1)), After(w, 3));
        } else if (verb == "clear") {
            document->Clear(slot(2), DensityOf(w.at(1)));
        } else if (verb == "make") {
            document->Derive(slot(2), DensityOf(w.at(1)));
        } else if (verb == "make-missing") {
            made =
                w.size() > 1 ? document->DeriveMissing(DensityOf(w[1])) : document->DeriveMissing();
        } else if (verb == "transparency") {
            // Switching off passes white, the colour that the "key" expectation pairs with off.
            document->SetTransparency(slot(1), w.at(2) == "on",
                                      w.at(2) == "on" ? ColourOfHex(w.at(3)) : kWhite);
        } else if (verb == "transparency-all") {
            document->SetTransparencyForAll(ColourOfHex(w.at(1)));
        } else if (verb == "fit") {
            document->SetFit(w.at(1) == "on");
        } else if (verb == "undo") {
            document->Undo();
        } else if (verb == "redo") {
            document->Redo();
        } else if (verb == "mark-clean") {
            document->MarkClean();
        } else if (verb == "generate") {
            std::vector<Answer> answers;
            for (const std::string& word : After(w, 1)) {
                // Any word other than go-on counts as Cancel.
                answers.push_back(word == "go-on" ? Answer::GoOn : Answer::Cancel);
            }
            generated = document->GeneratePack(answers, "Test", 0).has_value();
        } else if (verb == "expect") {
            const std::string& what = w.at(1);
            if (what == "slot") {
                const Density density = DensityOf(w.at(3));
                const SharedPicture& held = document->SlotByTag(slot(2))->picture(density);
                if (w.at(4) == "empty") {
                    EXPECT_EQ(held, nullptr);
                } else if (w.at(4) == "holds") {
                    EXPECT_NE(held, nullptr);
                } else {
                    // The remaining words are file names. A picture whose name gives its own @WxH
                    // is brought to the slot's size here before it is compared.
                    const PixelSize size = document->NominalSize(density);
                    const Picture wanted =
                        PreparedForSlot(PictureNamed(w[4], size), size, false).picture;
                    // Stops the case at an empty slot, since the next line dereferences the
                    // pointer.
                    ASSERT_NE(held, nullptr);
                    EXPECT_TRUE(*held == wanted) << w[4];
                }
            } else if (what == "key") {
                const SlotKey key = document->SlotByTag(slot(2))->key;
                const SlotKey wanted =
                    w.at(3) == "on" ? SlotKey{true, ColourOfHex(w.at(4))} : SlotKey{false, kWhite};
                EXPECT_EQ(key, wanted);
            } else if (what == "key-from-alpha") {
                EXPECT_EQ(document->SlotByTag(slot(2))->keyFromAlpha, w.at(3) == "yes");
            } else if (what == "loaded") {
                EXPECT_EQ(outcome.loaded, std::stoi(w.at(2)));
            } else if (what == "made") {
                EXPECT_EQ(made, std::stoi(w.at(2)));
            } else if (what == "steps") {
                EXPECT_EQ(document->StepCount(), std::stoi(w.at(2)));
            } else if (what == "index") {
                EXPECT_EQ(document->StepIndex(), std::stoi(w.at(2)));
            } else if (what == "failed") {
                std::vector<std::string> names;
                for (const PictureFailure& failure : outcome.failures) {
                    names.push_back(failure.fileName);
                }
                // The table's "none" becomes an empty list first, and Joined() then writes both
                // sides the same way.
                EXPECT_EQ(Joined(names), Joined(After(w, 2) == std::vector<std::string>{"none"}
                                                    ? std::vector<std::string>{}
                                                    : After(w, 2)));
            } else if (what == "error") {
                const std::vector<std::string> errors = ErrorTexts(outcome);
                // Errors are counted from 1. A 0 in the table turns into a huge index, which the
                // assertion below catches.
                const auto at = static_cast<std::size_t>(std::stoi(w.at(2)) - 1);
                ASSERT_LT(at, errors.size());
                // Three words stand before the text: expect, error and the error's number.
                EXPECT_EQ(errors[at], RestAfter(line.rest, 3));
            } else if (what == "notice") {
                const std::string wanted = RestAfter(line.rest, 2);
                EXPECT_EQ(NoticeText(outcome), wanted == "none" ? std::string() : wanted);
            } else if (what == "clean") {
                EXPECT_EQ(document->IsClean(), w.at(2) == "yes");
            } else if (what == "questions") {
                std::vector<std::string> asked;
                for (const Question question : document->QuestionsBeforeGenerating()) {
                    asked.push_back(question == Question::HighMissing ? "high" : "low");
                }
                EXPECT_EQ(Joined(asked), Joined(After(w, 2) == std::vector<std::string>{"none"}
                                                    ? std::vector<std::string>{}
                                                    : After(w, 2)));
            } else if (what == "offered") {
                EXPECT_EQ(document->ColourToOffer(), ColourOfHex(w.at(2)));
            } else if (what == "generated") {
                // An expectation without an earlier "generate" line ends the case here, before the
                // empty optional is dereferenced.
                ASSERT_TRUE(generated.has_value());
                EXPECT_EQ(*generated, w.at(2) == "yes");
            } else {
                // A misspelt word fails the case instead of passing unnoticed.
                ADD_FAILURE() << "no such expectation: " << what;
            }
        } else {
            ADD_FAILURE() << "no such change: " << verb;
        }
    }
}

// gtest takes only letters, digits and underscores in these names, so "load-all" becomes load_all.
// Two cases that differ only in - and _ would clash.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentCases, testing::ValuesIn(ReadCases()), CaseName);

// Keeps a table that could not be read, and so yields no cases, from passing as success.
TEST(DocumentCasesFile, IsRead) { EXPECT_GT(ReadCases().size(), 20u); }

// The history keeps its last kHistoryLimit steps, and a clean state that left it is gone.
TEST(DocumentHistory, KeepsTheLastHundredSteps) {
    Document document(kLargeAppIcons, &DecodeByName);
    // This step on slot 1 is the clean state. The loop pushes it out of the history, so the undos
    // below can no longer take it back.
    document.SetTransparency(0, true, 0x000000FFu);
    document.MarkClean();
    // One more than the limit after the clean state: it leaves the history.
    for (int step = 0; step < kHistoryLimit + 1; ++step) {
        // Even steps switch on and odd ones off, so each is a real change and adds a step.
        document.SetTransparency(1, step % 2 == 0, 0x0000FF00u);
    }
    // kHistoryLimit + 2 steps were made in all, so the two oldest are gone: the one on slot 1 and
    // the loop's first.
    EXPECT_EQ(document.StepCount(), kHistoryLimit);
    while (document.CanUndo()) document.Undo();
    EXPECT_EQ(document.SlotByTag(0)->key, (SlotKey{true, 0x000000FFu})) << "the first went";
    EXPECT_FALSE(document.IsClean());
    EXPECT_EQ(document.UndoAction(), std::nullopt);
    // The oldest step left is the loop's step 1, an odd one, which switches transparency off.
    EXPECT_EQ(document.RedoAction(), EditAction::NoTransparency) << "the third step is first";
}

// A series of two files from tag 2 on has to report tags 2 and 3 but only one history change, and
// its undo reports the same two tags again.
TEST(DocumentHistory, TellsOfTheSlotsEachChangeChanged) {
    Document document(kLargeAppIcons, &DecodeByName);
    std::vector<int> changed;
    int historyChanges = 0;
    document.OnSlotChanged([&](int tag) { changed.push_back(tag); });
    document.OnHistoryChanged([&] { ++historyChanges; });
    document.LoadSeries(2, Density::High, {"red.png", "blue.png"});
    EXPECT_EQ(changed, (std::vector<int>{2, 3}));
    EXPECT_EQ(historyChanges, 1);
    EXPECT_EQ(document.UndoAction(), EditAction::DropPictures);
    changed.clear();
    document.Undo();
    EXPECT_EQ(changed, (std::vector<int>{2, 3}));
    EXPECT_EQ(historyChanges, 2);
}

// A front end that decodes on its own asks the plan how many files to decode and whether to
// go on: Load all asks for none after a damaged file, a series asks for every file.
TEST(DocumentPlans, SayHowManyFilesToDecode) {
    Document document(kLargeAppIcons, &DecodeByName);
    const PixelSize size = document.NominalSize(Density::High);
    LoadPlan all = document.PlanLoadAll(Density::High, {"red.png", "damaged.png", "blue.png"});
    EXPECT_EQ(all.Count(), 3);
    EXPECT_TRUE(all.Add(DecodeByName("red.png", size)));
    EXPECT_FALSE(all.Add(DecodeByName("damaged.png", size))) << "Load all stops";
    EXPECT_FALSE(all.Add(DecodeByName("blue.png", size))) << "and takes no more";
    EXPECT_EQ(document.StepCount(), 0) << "nothing is placed before the end";
    // Finish() places what was added before the stop, red.png alone, as one step. stoppedAt counts
    // from 0, so 1 is damaged.png.
    const LoadOutcome outcome = all.Finish();
    EXPECT_EQ(outcome.loaded, 1);
    EXPECT_EQ(outcome.stoppedAt, 1);
    EXPECT_EQ(document.SlotByTag(2)->high, nullptr);
    EXPECT_EQ(document.StepCount(), 1);

    // Index 13 leaves room for two of the three files, at indices 13 and 14.
    LoadPlan series = document.PlanSeries(13, Density::Low, {"a.png", "b.png", "c.png"});
    EXPECT_EQ(series.Count(), 2) << "slots 14 and 15";
    EXPECT_EQ(series.SlotOf(1), 14);
    EXPECT_TRUE(series.Add(DecodeByName("damaged.png", size))) << "a series goes on";
    // False here means that no further file is wanted, not that this one failed.
    EXPECT_FALSE(series.Add(DecodeByName("red.png", document.NominalSize(Density::Low))));
    const LoadOutcome went = series.Finish();
    EXPECT_EQ(went.loaded, 1);
    EXPECT_TRUE(went.TooMany());
    // The failure carries the name given to the plan, not the one the decoder was called with.
    EXPECT_EQ(went.failures.at(0).fileName, "a.png");
}

// Builds a large-icon pack whose pixels all hold one 5-6-5 value. Slot 2 alone is transparent,
// with its own colour, so a test can tell the pack's keys from the default white.
PackContents PackOfOneColour(std::uint16_t value) {
    PackContents pack;
    pack.kind = kLargeAppIcons;
    pack.typeCode = kLargeAppIcons.typeCode;
    for (int number = 1; number <= kSlotCount; ++number) {
        PackSlot slot;
        slot.number = number;
        slot.transparent = number == 2;
        slot.transparentColour = number == 2 ? 0x0000FF00u : kWhite;
        slot.high = {44, 44, std::vector<std::uint16_t>(44 * 44, value)};
        slot.low = {22, 22, std::vector<std::uint16_t>(22 * 22, value)};
        pack.iconSlots.push_back(slot);
    }
    return pack;
}

TEST(DocumentPacks, OpeningIsOneStepAndTheCleanState) {
    Document document(kLargeAppIcons, &DecodeByName);
    document.LoadPicture(0, Density::High, "red.png");
    PackContents pack = PackOfOneColour(0x001F);
    EXPECT_EQ(document.OpenPack(pack), PackOpened::Opened);
    EXPECT_EQ(document.StepCount(), 2);
    EXPECT_EQ(document.UndoAction(), EditAction::OpenPack);
    EXPECT_TRUE(document.IsClean());
    EXPECT_EQ(document.SlotByTag(1)->key, (SlotKey{true, 0x0000FF00u}));
    // 0x001F has just its five blue bits set and widens to full blue.
    EXPECT_EQ(document.SlotByTag(14)->low->pixels.front(), MakeRgba(0, 0, 0xFF));
    document.Undo();
    EXPECT_TRUE(*document.SlotByTag(0)->high ==
                PictureNamed("red.png", document.NominalSize(Density::High)));
    EXPECT_TRUE(document.HoldsChanges());

    // The same pack with a problem added still opens, but answers with another result.
    pack.problems.push_back({0, "a problem"});
    EXPECT_EQ(document.OpenPack(pack), PackOpened::OpenedWithProblems);
    // rfind() with position 0 finds the sentence only at the very start of the text.
    EXPECT_EQ(PackOpenedText(PackOpened::OpenedWithProblems, "x.pdb", pack.problems)
                  .rfind("\"x.pdb\" was opened, but it breaks these rules of the format:", 0),
              0u);
    EXPECT_EQ(PackOpenedText(PackOpened::Opened, "x.pdb", {}), "");
}

TEST(DocumentPacks, APackThatDoesNotOpenChangesNothing) {
    Document document(kSmallAppIcons, &DecodeByName);
    EXPECT_EQ(document.OpenPack(PackOfOneColour(0)), PackOpened::NotOpened) << "another kind";
    PackContents incomplete = PackOfOneColour(0);
    incomplete.kind = kSmallAppIcons;
    incomplete.iconSlots.pop_back();
    EXPECT_EQ(document.OpenPack(incomplete), PackOpened::NotOpened);
    EXPECT_EQ(document.StepCount(), 0);
    EXPECT_EQ(document.SlotByTag(0)->high, nullptr);
}

// The snapshot the document generates from is the pack that the encoder makes of the same
// pictures read straight.
TEST(DocumentPacks, GenerationEncodesTheSlotsAsTheyAre) {
    Document document(kCategoryIcons, &DecodeByName);
    document.LoadAll(Density::High, std::vector<std::string>(15, "red-alpha.png"));
    document.LoadAll(Density::Low, std::vector<std::string>(15, "blue-lastgreen.png"));
    // Both densities of all 15 slots are filled, so an empty list of answers is enough.
    const std::optional<std::vector<std::uint8_t>> pack = document.GeneratePack({}, "Test", 0);
    ASSERT_TRUE(pack.has_value());
    // Encoded with the same name and last argument as above, so that the two results can match
    // byte for byte.
    const std::optional<std::vector<std::uint8_t>> again =
        EncodeIconPack(document.PreviewRequest(), "Test", 0);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*pack, *again) << "a full document reads the same for a look and for a pack";
}

}  // namespace
}  // namespace sigil
