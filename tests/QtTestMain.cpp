// Runs GoogleTest inside a QApplication on the offscreen platform unless one is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "PackFiles.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings the dialogs keep go to a test folder, not the user's, and one of this process's
    // own: CTest runs many test processes at once.
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication::setOrganizationName(QStringLiteral("sigilwork-tests"));
    QApplication::setApplicationName(QStringLiteral("sigilwork-tests"));
    // Generations in these tests write real files, as the program does.
    sigil::PackFileService packFiles;
    sigil::ScopedPackOutputService packFileGuard(packFiles);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
