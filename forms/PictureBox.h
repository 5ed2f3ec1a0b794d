// A slot's picture box: a group box that the keyboard reaches, in slot order, and that shows
// when it has the focus. Screen readers press it as a button.
#pragma once

#include <QGroupBox>

namespace sigil {

class PictureBox final : public QGroupBox {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    // What a screen reader's Press does: pressed() once the caller has its answer, since what
    // it starts (a file dialog) waits for the user.
    void Press();

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sigil
