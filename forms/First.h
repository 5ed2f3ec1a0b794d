// The chooser: the main window, which opens the editor form of a pack kind.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <memory>

#include "Pack_kinds.h"

namespace Ui {
class TFirstForm;
}

namespace sigil {

class TFirstForm final : public QWidget {
    Q_OBJECT

public:
    explicit TFirstForm(QWidget* parent = nullptr);
    ~TFirstForm() override;

public slots:
    void LargeBtnClick();
    void SmallBtnClick();
    void CatBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the chooser ends the program, whatever other windows are open.
    void closeEvent(QCloseEvent* event) override;
    // A pack dropped on the chooser opens in the editor of its kind.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::unique_ptr<Ui::TFirstForm> ui_;
};

// A picture of a few sample icons of the kind at their real size, for the chooser.
QPixmap RenderPackSample(const PackKind& kind, int side);

extern TFirstForm* FirstForm;

}  // namespace sigil
