// Hostile and damaged pictures of every format: each is refused with its reason before it can
// cost more than an icon, or, when it is a sound file that merely makes a decoder warn, read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include "BmpFixtures.h"
#include "ByteOrder.h"
#include "DecoderMessages.h"
#include "PictureChecks.h"
#include "PictureFixtures.h"
#include "Pictures.h"
#include "SvgDocument.h"

namespace sigil {
namespace {

constexpr QSize kSlot(44, 44);

using namespace testing;

const QByteArray kPng = Png();

struct HostileCase {
    const char* name;
    QByteArray bytes;
    QByteArray reason;  // empty when the picture is taken
};

// A drawing of exactly `total` elements once every <use> is expanded: the root, a group of ten
// (a <defs> around it) and as many copies of the group as fit, each 11 with its <use>, then
// single rectangles to make up the rest.
QByteArray Copies(int total) {
    // 12 is what the drawing has without a copy: the root, the defs element, the group and its
    // nine rectangles. A total of 20000 leaves 19988, which is 1817 copies of 11 elements and one
    // rectangle over; 20001 adds a second. The total must be at least 12.
    const int uses = (total - 12) / 11, rest = (total - 12) % 11;
    return Svg("<defs><g id=\"a\">" + QByteArray("<rect width=\"4\" height=\"4\"/>").repeated(9) +
               "</g></defs>" + QByteArray("<use href=\"#a\"/>").repeated(uses) +
               QByteArray("<rect/>").repeated(rest));
}

// A drawing `depth` deep once its <use>s are expanded: thirty groups that each copy the one
// before, which adds two levels a group, beside a first group of depth - 62 levels.
QByteArray CopiesOfCopies(int depth) {
    // Around the first group lie the root and two levels for each of the thirty groups, and inside
    // it one rectangle: 1 + 60 + 1 = 62. A depth of 64 leaves a first group of 2 levels. Each
    // group copies just one other, so the drawing has about a thousand elements and is refused for
    // its depth, not for their number.
    const int first = depth - 62;
    QByteArray body = "<g id=\"l0\">" + QByteArray("<g>").repeated(first - 1) +
                      "<rect width=\"4\" height=\"4\"/>" + QByteArray("</g>").repeated(first);
    for (int level = 1; level <= 30; ++level) {
        body += "<g id=\"l" + QByteArray::number(level) + "\"><use href=\"#l" +
                QByteArray::number(level - 1) + "\"/></g>";
    }
    return Svg(body);
}

QByteArray Nested(int depth) {
    return Svg(QByteArray("<g>").repeated(depth - 2) + "<rect width=\"4\" height=\"4\"/>" +
               QByteArray("</g>").repeated(depth - 2));
}

// Text in `families` font families, one a <tspan>.
QByteArray Families(int families) {
    QByteArray spans;
    for (int i = 0; i < families; ++i) {
        spans += "<tspan " +
                 (i % 2 ? "font-family=\"Face " + QByteArray::number(i) + "\""
                        : "style=\"font-family: 'Face " + QByteArray::number(i) + "'\"") +
                 ">x</tspan>";
    }
    // The text itself names face 1, which is the second span's Face 1 in other capitals.
    // Families(8) is taken only if the two count as one family.
    return Svg("<text y=\"20\" font-family=\"face 1\">" + spans + "</text>");
}

// A style sheet of `families` font families, in both declarations.
QByteArray Sheet(int families) {
    QByteArray rules;
    // Even rules use font-family, odd ones the family at the end of the font shorthand, as in
    // .c1{font: 8px 'C1'}. The drawing that holds this sheet gives no element these classes, so a
    // family counts by being declared, not by being used.
    for (int i = 0; i < families; ++i) {
        rules += ".c" + QByteArray::number(i) + (i % 2 ? "{font: 8px 'C" : "{font-family:\"C") +
                 QByteArray::number(i) + (i % 2 ? "'}" : "\"}");
    }
    return rules;
}

// Entities of ten times the one before, `levels` of them, the last used once.
QByteArray Entities(int levels) {
    // e0 is 10 characters and each further entity ten times as many, so ten levels end in e9 with
    // 10,000,000,000 characters, from a few hundred bytes of declarations.
    QByteArray subset = "<!ENTITY e0 \"0123456789\">";
    for (int level = 1; level < levels; ++level) {
        subset += "<!ENTITY e" + QByteArray::number(level) + " \"" +
                  ("&e" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [" + subset + "]>" +
           Svg("<desc>&e" + QByteArray::number(levels - 1) + ";</desc>");
}

// An entity of `characters` made of one of half as many, used `uses` times.
QByteArray Entity(int characters, int uses) {
    // The characters come through h, so e has to be measured with h expanded: its own text is two
    // references and at most one letter. For 4097, h is 2048 characters and the y makes up the odd
    // one.
    return "<!DOCTYPE svg [<!ENTITY h \"" + QByteArray(characters / 2, 'x') +
           "\"><!ENTITY e \"&h;&h;" + QByteArray(characters % 2, 'y') + "\">]>" +
           Svg("<desc>" + QByteArray("&e;").repeated(uses) + "</desc>");
}

class HostilePicturesTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        return folder.Write(name, bytes);
    }

    // A case with a reason must give no picture and an error that holds both the file's name and
    // the reason; one without must give a picture and an empty error. The checks are not fatal, so
    // a failed case does not hide those after it.
    void Expect(const HostileCase& test) {
        const LoadedPicture loaded = LoadPictureFile(Write(test.name, test.bytes), kSlot);
        const std::string error = loaded.error.toStdString();
        if (test.reason.isEmpty()) {
            EXPECT_FALSE(loaded.image.isNull()) << test.name << ": " << error;
            EXPECT_TRUE(error.empty()) << test.name;
            return;
        }
        EXPECT_TRUE(loaded.image.isNull()) << test.name << " was taken";
        EXPECT_NE(error.find(test.name), std::string::npos) << error;
        EXPECT_NE(error.find(test.reason.toStdString()), std::string::npos)
            << test.name << ": " << error;
    }

    testing::ScratchFolder folder;
};

TEST_F(HostilePicturesTest, PicturesThatReachOutsideThemselvesAreRefused) {
    // A sound picture lies where image.svg and nested.svg point, so their refusal comes from the
    // reference itself and not from a file that is absent or damaged.
    const QString local = Write("local.png", kPng);
    // Nothing writes to this pipe, so opening it for reading would block: a loader that followed
    // the reference would hang here instead of failing.
    mkfifo(folder.Path("fifo").toLocal8Bit().constData(), 0600);
    const QByteArray outside = "refers to another file";
    const HostileCase cases[] = {
        {"image.svg",
         Svg("<image width=\"44\" height=\"44\" xlink:href=\"" + local.toUtf8() + "\"/>"),
         "refers to another file (" + local.toUtf8() + "), which Sigilwork does not follow"},
        {"fifo-named.png", Svg("<image href=\"" + folder.Path("fifo").toUtf8() + "\"/>"), outside},
        {"stdin.svg", Svg("<image href=\"/dev/stdin\"/>"), outside},
        {"use.svg", Svg("<use xlink:href=\"other.svg#shape\"/>"), outside},
        {"feimage.svg", Svg("<filter id=\"f\"><feImage href=\"file:///etc/icon.png\"/></filter>"),
         outside},
        {"css.svg", Svg("<style>rect { fill: url('shapes.svg#paint') }</style><rect/>"), outside},
        {"attribute.svg", Svg("<rect width=\"4\" height=\"4\" filter=\"url(f.svg#blur)\"/>"),
         outside},
        {"import.svg", Svg("<style>@import \"theme.css\";</style>"), outside},
        {"nested.svg", DataImage("image/svg+xml", Svg("<image href=\"" + local.toUtf8() + "\"/>")),
         "a picture inside it is refused: it refers to another file"},
        {"nested-bomb.svg", DataImage("image/png", PngWith(Chunk("tEXt", "Comment", 0x60000000))),
         "a picture inside it is refused: the picture is damaged: a chunk claims more bytes"},
        {"nested-cut.svg", DataImage("image/jpeg", Image(Plasma(44, 44), "JPEG").left(600)),
         "a picture inside it is refused: the picture is damaged or incomplete"},
        // References inside the document and data: pictures that load are followed.
        {"inside.svg",
         Svg("<defs><linearGradient id=\"g\"/><rect id=\"r\" width=\"9\" height=\"9\"/></defs>"
             "<use xlink:href=\"#r\" fill=\"url(#g)\"/><image width=\"9\" height=\"9\" "
             "href=\"data:image/png;base64," +
             kPng.toBase64() + "\"/>"),
         nullptr},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, BombsAreRefusedBeforeTheyAreInflatedOrWalked) {
    QByteArray manyElements = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">";
    for (int i = 0; i <= kMaxSvgElements; ++i) manyElements += "<g/>";
    manyElements += "</svg>";
    // Just the limit, with as many more tags where they start no element, which a quick count
    // must pass over.
    QByteArray justTheLimit =
        "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e \"<g/>\">]>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
        "<!-- " +
        QByteArray("<g/>").repeated(kMaxSvgElements) + " --><style><![CDATA[" +
        QByteArray("<g/>").repeated(kMaxSvgElements) + "]]></style>";
    // The root and the style element are the other two, which makes exactly 20000. The same tags
    // in the entity, the comment and the CDATA section must add nothing.
    justTheLimit += QByteArray("<g/>").repeated(kMaxSvgElements - 2) + "</svg>";
    QByteArray manyEntries;
    // An entry's length includes its own 8 bytes of type and length, so a length of 8 is an entry
    // without data, and 200000 of them make 1.6 MB.
    for (int i = 0; i < 200000; ++i) manyEntries += "ic04" + Be32(8);
    const QByteArray inflating = Gzip(Svg(QByteArray(32 * 1024 * 1024, ' ')));
    // The compressed file must itself be far below the 1024 KB limit, or the refusal could be for
    // the file's size and not for the 32 MB it inflates to.
    ASSERT_LT(inflating.size(), 64 * 1024) << "a bomb is small";
    const HostileCase cases[] = {
        {"text.png", PngWith(Chunk("tEXt", "Comment", 0x60000000)),
         "a chunk claims more bytes than the file holds"},
        // After the image data, which is all the pixels need, nothing is read.
        {"ztxt.png", PngWith(Chunk("zTXt", QByteArray("Comment\0\0", 9), 0x7FFFFFF0), true), {}},
        {"itxt.png", PngWith(Chunk("iTXt", "x", 0xFFFFFFF0)), "a chunk claims more bytes"},
        {"bomb.svgz", inflating, "inflates to more than 1024 KB of text"},
        {"long.svg", Svg("<!--" + QByteArray(1100 * 1024, 'x') + "-->"), "larger than 1024 KB"},
        {"many.svg", manyElements, "more than 20000 elements"},
        {"limit.svg", justTheLimit, {}},
        {"many.icns", Icns(manyEntries), "more than 100 entries"},
        {"overlong.icns", Icns("ic07" + Be32(1 << 30)), "an entry claims more bytes"},
        {"overlong.ico", Ico(kPng, 1 << 30), "an image in its directory claims more bytes"},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, UsesCountAsWhatTheyCopyAndAsALevel) {
    const char* elements = "more than 20000 elements (a <use> counting as many as it copies)";
    const char* deep = "nests its elements more than 64 deep";
    // Ten copies a level, five levels: a hundred thousand elements from 52.
    QByteArray bomb = "<g id=\"c0\"><rect width=\"4\" height=\"4\"/></g>";
    // c0 counts 2 elements and each further group 1 + 10 x (1 + the one before): 31, 321, 3221,
    // 32221. The limit of 20000 is thus passed at the fourth level, while the depth stays well
    // under 64.
    for (int level = 1; level <= 5; ++level) {
        bomb += "<g id=\"c" + QByteArray::number(level) + "\">" +
                ("<use href=\"#c" + QByteArray::number(level - 1) + "\"/>").repeated(10) + "</g>";
    }
    // loop.svg copies its own parent without end, and must be refused with the message about
    // elements, not the one about depth. nested-5000.svg has too few elements to pass the first
    // limit, so its refusal is for the depth alone.
    const HostileCase cases[] = {
        {"copies-20000.svg", Copies(20000), nullptr},
        {"copies-20001.svg", Copies(20001), elements},
        {"copies-of-copies.svg", Svg(bomb), elements},
        {"loop.svg", Svg("<g id=\"x\"><use href=\"#x\"/></g>"), elements},
        {"deep-64.svg", CopiesOfCopies(64), nullptr},
        {"deep-65.svg", CopiesOfCopies(65), deep},
        {"nested-64.svg", Nested(64), nullptr},
        {"nested-65.svg", Nested(65), deep},
        {"nested-5000.svg", Nested(5000), deep},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, EntitiesAreMeasuredBeforeTheyAreExpanded) {
    // As drawing programs export drawings: the namespaces as entities.
    const QByteArray namespaces =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
        "\t<!ENTITY ns_extend \"http://ns.adobe.com/Extensibility/1.0/\">\n"
        "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
        "\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\n]>\n"
        "<svg xmlns:x=\"&ns_extend;\" xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" width=\"44\" "
        "height=\"44\"><rect width=\"40\" height=\"40\" fill=\"#08f\"/></svg>\n";
    const char* expands = "its entities expand the drawing to more than 1024 KB of text";
    // This limit is on a single entity, the one above on the whole drawing. Entities(10) passes
    // this one at e3, which is 10000 characters.
    const char* entity = "an entity in it expands to more than 4096 characters";
    // The text besides the references, and as many as fit within 1 MB with it.
    const auto mostUses = static_cast<int>((1024 * 1024 - Entity(4096, 0).size()) / 4096);
    // 256 uses of 4096 characters would fill 1024 KB by themselves, so with the text around them
    // at most 255 fit. In hidden-url.svg the reference shows once the entity is put in its place,
    // so references have to be looked for in the expanded text.
    const HostileCase cases[] = {
        {"namespaces.svg", namespaces, nullptr},
        {"entity-4096.svg", Entity(4096, 1), nullptr},
        {"entity-4097.svg", Entity(4097, 1), entity},
        {"entities-1m.svg", Entity(4096, mostUses), nullptr},
        {"entities-over-1m.svg", Entity(4096, mostUses + 1), expands},
        {"entities-10g.svg", Entities(10), entity},
        {"parameter.svg", "<!DOCTYPE svg [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]>" + Svg("<rect/>"),
         "declares parameter entities"},
        {"external.svg", "<!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/passwd\">]>" + Svg("&e;"),
         "it refers to another file (/etc/passwd)"},
        {"hidden-url.svg",
         "<!DOCTYPE svg [<!ENTITY u \"url(other.svg#p)\">]>" + Svg("<rect fill=\"&u;\"/>"),
         "it refers to another file (other.svg#p)"},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, EveryReferenceIsCheckedHoweverItIsWritten) {
    const QByteArray outside = "it refers to another file (other.svg#p)";
    const QByteArray local = Write("secret.png", kPng).toUtf8();
    // In CSS \72 is the letter r, and \75 with the space that ends it is u, so both cases spell
    // url(. The next two interrupt the style's text, with a child element and with a CDATA section
    // in the middle of the word. An animation can set a reference too, so its values are checked,
    // including those later in a list: animate.svg is refused for its second.
    const HostileCase cases[] = {
        {"escaped.svg", Svg("<style>rect { fill: u\\72l(other.svg#p) }</style><rect/>"), outside},
        {"escaped-attribute.svg", Svg("<rect style=\"fill: \\75 rl('other.svg#p')\"/>"), outside},
        {"after-child.svg",
         Svg("<style>rect { }<g/>rect { fill: url(other.svg#p) }</style><rect/>"), outside},
        {"split.svg", Svg("<style>rect { fill: u<![CDATA[rl(other.svg#p)]]> }</style><rect/>"),
         outside},
        {"set.svg",
         Svg("<image width=\"44\" height=\"44\"><set attributeName=\"href\" to=\"" + local +
             "\"/></image>"),
         "it refers to another file (" + local + ")"},
        {"animate.svg",
         Svg("<image width=\"44\" height=\"44\"><animate attributeName=\"xlink:href\" "
             "dur=\"1s\" values=\"data:,;#secret.png\"/></image>"),
         "an image in it names #secret.png, where a drawing's pictures must be data: URIs"},
        {"foreign.svg",
         Svg("<foreignObject width=\"44\" height=\"44\"><p xmlns=\"http://www.w3.org/1999/xhtml\""
             ">x</p></foreignObject>"),
         "holds a foreign object (<foreignObject>), which Sigilwork does not draw"},
        // Inside the drawing, animations and styles that name nothing outside it are taken.
        {"animated.svg",
         Svg("<style>rect { fill: url(#g) }</style><linearGradient id=\"g\"/><rect width=\"9\" "
             "height=\"9\"><set attributeName=\"width\" to=\"20\"/></rect>"),
         nullptr},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, AnImageTakesOnlyAPictureItHolds) {
    // A folder named "#" in the current one, which the renderer would read "#/..." from.
    struct BackInPlace {
        // The current folder belongs to the whole process. A destructor puts it back even when an
        // ASSERT leaves the test early, and does so before the fixture's scratch folder is
        // destroyed.
        ~BackInPlace() { QDir::setCurrent(folder); }
        // Read when the struct is created, before the test changes folders. Inside the struct this
        // name hides the fixture's member.
        QString folder = QDir::currentPath();
    } back;
    // The path #/../#secret.png resolves on disk only if a folder named # exists, and then leads
    // back to #secret.png. With sound pictures in place, a refusal cannot come from a file that
    // was not found.
    ASSERT_TRUE(QDir(folder.dir.path()).mkpath("#"));
    Write("#secret.png", kPng);
    Write("#/secret.png", kPng);
    ASSERT_TRUE(QDir::setCurrent(folder.dir.path()));
    const QByteArray where = "where a drawing's pictures must be data: URIs inside it";
    const HostileCase cases[] = {
        {"hash.svg", Svg("<image width=\"44\" height=\"44\" href=\"#secret.png\"/>"),
         "an image in it names #secret.png, " + where},
        {"hash-folder.svg",
         Svg("<image width=\"44\" height=\"44\" xlink:href=\"#/../#secret.png\"/>"),
         "an image in it names #/../#secret.png, " + where},
        {"filter.svg", Svg("<filter id=\"f\"><feImage href=\"#secret.png\"/></filter>"),
         "an image in it names #secret.png"},
        {"held.svg", DataImage("image/png", kPng), nullptr},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, FontFamiliesAreCountedBeforeTheTextIsDrawn) {
    const HostileCase cases[] = {
        {"families-8.svg", Families(8), nullptr},
        {"families-9.svg", Families(9), "the drawing names more than 8 font families"},
        {"font-attribute.svg", Svg([] {
             // The font shorthand as an attribute names its family after the size. This makes nine
             // families, F0 to F8, one more than is allowed.
             QByteArray spans;
             for (int i = 0; i < 9; ++i)
                 spans += "<tspan font=\"8px F" + QByteArray::number(i) + "\">x</tspan>";
             return "<text y=\"20\">" + spans + "</text>";
         }()),
         "more than 8 font families"},
        {"sheet.svg", Svg("<style>" + Sheet(9) + "</style><text y=\"20\">x</text>"),
         "more than 8 font families"},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, EachSideIsHeldTo2048FromTheHeaderAndTheDecodedPicture) {
    const QByteArray wide = Image(Blank(4096, 1024), "PNG");
    const QByteArray hugePng = Image(Blank(4096, 4096), "PNG");
    const char* tooLarge = "the picture is larger than the 2048 x 2048 pixels";
    // The limit is on each side and not on the number of pixels: 2049 x 1 is refused and 2048 x 1
    // is taken. A picture inside an icon file is held to it as well, with its own size in the
    // message.
    const HostileCase cases[] = {
        {"wide.png", wide, "at 4096 x 1024 pixels"},
        {"line.png", Image(Blank(2049, 1), "PNG"), "at 2049 x 1 pixels"},
        {"wide.jpg", Image(Blank(4096, 1024), "JPEG"), tooLarge},
        {"long.gif", Gif(65535, 65535), "at 65535 x 44 pixels"},
        {"big.ico", Ico(hugePng), "at 4096 x 4096 pixels"},
        {"big.icns", Icns("ic10" + Be32(static_cast<std::uint32_t>(8 + hugePng.size())) + hugePng),
         "at 4096 x 4096 pixels"},
        {"edge.png", Image(Blank(2048, 1), "PNG"), nullptr},
        {"sound.icns", Icns("ic07" + Be32(static_cast<std::uint32_t>(8 + kPng.size())) + kPng),
         nullptr},
        {"sound.ico", Ico(kPng), nullptr},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, DamageIsRefusedAndWarningsOfSoundFilesAreNot) {
    // Large enough that half of the file ends in its image data, not in its tables.
    const QByteArray jpeg = Image(Plasma(200, 200), "JPEG");
    // A progressive file stores the whole picture in several passes, so half of it can still
    // decode to a full-size, coarser picture. The cut must be reported all the same.
    const QByteArray progressive = Image(Plasma(200, 200), "JPEG", true);
    const QByteArray gif = Gif();
    const char* cut = "the file is cut short";
    // The marker FF D9 at the end of half-ended.jpg hides the cut from a look at the last bytes,
    // so the reason expected is libjpeg's own. A failed checksum refuses image data but not a text
    // chunk, which the pixels do not need. In gamma.png, 100000 stands for a gamma of 1.0, which
    // does not agree with the sRGB chunk beside it.
    const HostileCase cases[] = {
        {"half.jpg", jpeg.left(jpeg.size() / 2), cut},
        {"half-progressive.jpg", progressive.left(progressive.size() / 2), cut},
        // Cut, but ending in the end marker: libjpeg finds the data missing.
        {"half-ended.jpg", jpeg.left(jpeg.size() / 2) + "\xff\xd9",
         "premature end of data segment"},
        {"no-trailer.gif", gif.left(gif.size() - 1), "before its trailer"},
        {"cut-frame.gif", gif.left(gif.size() - 4), cut},
        {"cut.png", kPng.left(kPng.size() - 30), cut},
        {"bad-data.png", BadImageData(), "its IDAT chunk fails its checksum"},
        {"bad-type.png", PngWith(Chunk("tE\x01t", "x")), "a chunk's type is not four letters"},
        {"cut.tiff", Tiff(true), "damaged or incomplete (TIFFFillStrip"},
        // Sound files that make decoders warn.
        {"bad-text-crc.png", PngWith(Chunk("tEXt", QByteArray("Comment\0hi", 10), 0, false)),
         nullptr},
        {"gamma.png", PngWith(Chunk("sRGB", QByteArray(1, '\0')) + Chunk("gAMA", Be32(100000))),
         nullptr},
        {"unknown-tag.tiff", Tiff(false), nullptr},
        {"partial-frame.gif", gif, nullptr},
        {"sound.jpg", jpeg, nullptr},
        {"sound-progressive.jpg", progressive, nullptr},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST_F(HostilePicturesTest, MessagesSayWhatTheFileIs) {
    // What `convert x.png x.tga` writes: a TGA without the 2.0 footer, whose first bytes an
    // icon's header begins with too.
    QByteArray tga =
        QByteArray("\0\0\x02", 3) + QByteArray(9, '\0') + Le16(2) + Le16(2) + "\x18\x20";
    // The header is 3 + 9 + 2 + 2 + 2 = 18 bytes, and 2 x 2 pixels of 24 bits are these 12, so the
    // file is complete and is refused for its format alone.
    tga += QByteArray(12, '\x7f');
    // prefix.svg is written out without Svg(), since its root must not declare xlink. In
    // latin1.svg the byte E9 before an ASCII character is not UTF-8, whatever the declaration
    // says. In damaged-after-refusal.svg the foreign object comes first, but the damage after it
    // is what must be reported.
    const HostileCase cases[] = {
        {"empty.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
         "the drawing has no size or content"},
        {"deep.svg", Nested(5000), "the drawing nests its elements more than 64 deep"},
        // Damage in the core's words, which the page gives too, and told before a refusal.
        {"prefix.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\">\n<image xlink:href=\"data:,\"/></svg>",
         "damaged at line 2: the prefix of xlink:href in <image> names no namespace declared."},
        {"latin1.svg",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + Svg("<title>\xE9</title>"),
         "damaged at line 2: its text is not UTF-8, the one encoding Sigilwork reads drawings in."},
        {"damaged-after-refusal.svg", Svg("<foreignObject/>\n<g>"),
         "damaged at line 2: the end tag </svg> ends <g>, opened at line 2."},
        {"x.tga", tga, "not a picture in any format Sigilwork reads"},
    };
    for (const HostileCase& test : cases) Expect(test);
}

TEST(DecoderMessagesTest, EachThreadCollectsItsOwn) {
    // Four threads read at once, as the tool does: each damaged read is told by its own
    // messages, and a sound one carries none of another's.
    const QByteArray jpeg = Image(Plasma(200, 200), "JPEG");
    // libjpeg makes up for the lost data and merely warns, so the collected message is what turns
    // this file into a refusal. A message that went to another thread would let it through, and
    // could refuse a sound file there.
    const QByteArray damaged = jpeg.left(jpeg.size() / 2) + "\xff\xd9";
    QList<QByteArray> inputs;
    // Damaged files are at even places and sound ones at odd places, so that both kinds are read
    // side by side.
    for (int i = 0; i < 64; ++i) inputs << (i % 2 ? jpeg : damaged);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const QList<bool> taken =
        QtConcurrent::blockingMapped(&pool, inputs, [](const QByteArray& bytes) {
            return !LoadPictureBytes(bytes, QStringLiteral("x.jpg"), kSlot).image.isNull();
        });
    // blockingMapped keeps the order of its input, so taken[i] belongs to inputs[i]. The checks
    // run on the test's own thread, after the reads are done.
    for (int i = 0; i < inputs.size(); ++i) EXPECT_EQ(taken[i], i % 2 == 1) << i;
}

}  // namespace
}  // namespace sigil
