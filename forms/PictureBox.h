// A slot's picture box: a group box that the keyboard reaches, in slot order, and that shows
// when it has the focus.
#pragma once

#include <QGroupBox>

namespace sigil {

class PictureBox final : public QGroupBox {
public:
    explicit PictureBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sigil
