// Writes small Windows bitmap files for tests, in every depth the loader must read.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "Types.h"

namespace sigil::testing {

struct BmpSpec {
    int width = 1;
    int height = 1;
    int bitsPerPixel = 24;  // 1, 4, 8 (with a palette), 16 (5-5-5), 24 or 32
    bool topDown = false;
};

// The colour at (x, y) must be one of the palette's colours for 1-, 4- and 8-bit files and
// have channels that 5 bits hold exactly (0x00 or 0xF8) for 16-bit files.
QByteArray MakeBmp(const BmpSpec& spec, const std::function<TColor(int, int)>& colourAt);

// Eight colours whose channels are 0x00 or 0xF8, exact in every depth.
TColor PrimaryColour(int index);

bool WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace sigil::testing

#include <QStringList>
#include <QTemporaryDir>

#include "ErrorDisplay.h"

namespace sigil::testing {

// Installed for its lifetime; keeps every platform error shown.
class RecordingErrorDisplay final : public ErrorDisplay {
public:
    RecordingErrorDisplay() : guard_(*this) {}
    void Show(const QString& text) override { shown << text; }
    QStringList shown;

private:
    ScopedErrorDisplay guard_;
};

}  // namespace sigil::testing
