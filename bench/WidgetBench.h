// What benchmarks of the windows share: dialogs and message boxes that answer at once, and a
// main that runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise and reports
// the goals (Goals.h).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Colour.h"
#include "Dialogs.h"
#include "Goals.h"
#include "Message_box.h"

namespace sigil::bench {

class NoDialogs final : public Dialogs {
public:
    std::optional<QString> OpenPicture(QWidget*, const QString&) override { return {}; }
    QStringList OpenPictures(QWidget*, const QString&) override { return {}; }
    std::optional<TColor> ChooseColour(QWidget*, TColor) override { return {}; }
    std::optional<QString> AskSavePath(QWidget*, const QString&, const QString&) override {
        return {};
    }
    std::optional<QString> OpenPack(QWidget*, const QString&) override { return {}; }
    void Worked(FileKind, const QString&) override {}
};

class Silent final : public MessageBoxService {
public:
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }
};

inline int RunWidgetBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RunWithGoals(argc, argv);
}

}  // namespace sigil::bench
