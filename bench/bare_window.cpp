// The yardsticks for start-up and for an editor's first showing. Without arguments: a plain
// window of the chooser's title and size holding the chooser's widgets, made in a few lines: a
// bold label, three labels with a picture each, three buttons and a status line with a label,
// in the forms' font and background (ApplyFormStyle). With WIDGETS TITLE: the same, and its
// first button shows a second window of that title and style holding as many widgets as an
// editor form, of the same classes.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>
#include <memory>

#include "FormStyle.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sigilwork for Orbidex 5"));
    window.resize(353, 206);
    sigil::ApplyFormStyle(&window);
    auto* label =
        new QLabel(QStringLiteral("Please choose which  Icon Pack do you want to create"), &window);
    label->setGeometry(8, 8, 340, 21);
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    const QString captions[] = {QStringLiteral("Large App's Icons"),
                                QStringLiteral("Small App's Icons"),
                                QStringLiteral("Category Icons")};
    QPushButton* button = nullptr;
    for (int column = 0; column < 3; ++column) {
        QPixmap picture(106, 106);
        picture.fill(QColor(0x2B, 0x3A, 0x4F));
        auto* image = new QLabel(&window);
        image->setGeometry(8 + 116 * column, 40, 106, 106);
        image->setPixmap(picture);
        image->setAlignment(Qt::AlignCenter);
        image->setCursor(Qt::PointingHandCursor);
        auto* choice = new QPushButton(captions[column], &window);
        choice->setGeometry(8 + 116 * column, 152, 106, 25);
        if (!button) button = choice;
    }
    auto* status = new QStatusBar(&window);
    status->setGeometry(0, 187, 353, 19);
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("Made with Sigilwork"), status));

    std::unique_ptr<QWidget> second;
    if (argc > 2) {
        const QString title = QString::fromLocal8Bit(argv[2]);
        QObject::connect(button, &QPushButton::clicked, [&second, title] {
            second = std::make_unique<QWidget>();
            second->setWindowTitle(title);
            second->setFixedSize(743, 349);
            sigil::ApplyFormStyle(second.get());
            // As an editor: fifteen slots of an outer box, two picture boxes with an image
            // each and a check box; seven buttons, a panel and a status line.
            for (int slot = 0; slot < 15; ++slot) {
                auto* outer = new QGroupBox(QString::number(slot + 1), second.get());
                outer->setGeometry(4 + 120 * (slot % 5), 4 + 108 * (slot / 5), 117, 105);
                for (int box = 0; box < 2; ++box) {
                    auto* picture = new QGroupBox(QStringLiteral("44x44"), outer);
                    picture->setGeometry(8 + 56 * box, 16, 53, 61);
                    new QLabel(picture);
                }
                (new QCheckBox(QStringLiteral("Transparency"), outer))->setGeometry(8, 80, 97, 17);
            }
            for (int i = 0; i < 7; ++i) {
                (new QPushButton(QStringLiteral("Generate Icon Pack"), second.get()))
                    ->setGeometry(608, 12 + 32 * i, 128, 25);
            }
            new QLabel(QStringLiteral("Made with Sigilwork"), second.get());
            (new QStatusBar(second.get()))->setGeometry(0, 326, 743, 23);
            second->show();
        });
    }
    window.show();
    return QApplication::exec();
}
