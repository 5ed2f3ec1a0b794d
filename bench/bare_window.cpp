// The yardsticks for start-up: a bare Qt Widgets window of the chooser's size and title, and,
// built with WITH_TEXT, the same window with one line of text, which starts Qt's font machinery.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sigilwork for Orbidex 5"));
    window.resize(353, 206);
#ifdef WITH_TEXT
    new QLabel(QStringLiteral("Please choose which  Icon Pack do you want to create"), &window);
#endif
    window.show();
    return QApplication::exec();
}
