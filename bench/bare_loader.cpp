// The yardstick for sigilwork-pack build: a program linked with Qt Gui that only loads the
// thirty bitmap files named on its command line with QImage and writes 73 758 bytes.
#include <QFile>
#include <QImage>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QByteArray bytes(73758, '\0');
    for (int i = 2; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull()) return 1;
        bytes[i] = static_cast<char>(image.pixel(0, 0));
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? 0 : 1;
}
