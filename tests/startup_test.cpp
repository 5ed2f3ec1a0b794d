// Start-up reads its own pictures with Qt's built-in readers alone, before Qt has looked for
// its image plugins. These tests run in a process of their own, each as the first to ask for
// an image format, as the program's start-up is.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "Pictures.h"

namespace sigil {
namespace {

// Were a Qt upgrade to find its plugins some other way, start-up would quietly load them all
// again; were the paths not given back, no picture of a plugin's format would load.
TEST(WithoutImagePluginsTest, HidesThePluginsFormatsWhileItLivesAndBringsThemBack) {
    {
        const WithoutImagePlugins builtInOnly;
        const QList<QByteArray> builtIn = QImageReader::supportedImageFormats();
        EXPECT_FALSE(builtIn.contains("svg"));
        EXPECT_TRUE(builtIn.contains("png"));
        EXPECT_TRUE(builtIn.contains("bmp"));
    }
    // The SVG plugin is installed with the program.
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
    QImage drawing;
    EXPECT_TRUE(drawing.loadFromData(
        QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'/>"),
        "svg"));
    EXPECT_EQ(drawing.size(), QSize(4, 2));
}

}  // namespace
}  // namespace sigil
