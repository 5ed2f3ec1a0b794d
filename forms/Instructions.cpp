#include "Instructions.h"

#include <QEvent>

#include "FormStyle.h"
#include "ScreenPlacement.h"
#include "ui_Instructions.h"

namespace sigil {

TInstructionsForm* InstructionsForm = nullptr;

const QStringList& InstructionLines() {
    static const QStringList lines = {
        "Icon Pack consists of 15 icons.",
        "",
        "It means that you should select the corresponding icons, and generate the Icon Pack in "
        "order to create it.",
        "",
        "Please note that you must grant both Hi-Res and Low-Res icons, so you'll need 30 icons "
        "altogether.",
        "",
        "Generally, to create Icon Pack, you should follow these steps: (1) select icons; (2) "
        "adjust icons; (3) generate the Pack. ",
        "",
        "1)\tOn the main form you can see 15 numbered boxes. Each box contains 2 smaller boxes "
        "with icon sizes. You should fill in all these ",
        "boxes. To select the box image, you should click it. Besides, you can fill in all boxes "
        "at once by pressing the corresponding button on the ",
        "right and choosing the group of files.",
        "",
        "2)\tShould this be necessary, you can adjust icon transparency. Each numbered box "
        "contains a checkbox that enables you to set ",
        "transparent color for every single icon. What is more, you can set transparent color "
        "for all icons at once by pressing the corresponding ",
        "button on the right.",
        "",
        "3)\tAfter all preparations have been made, you can generate Icon Pack. To do this, press "
        "the corresponding button on the right and ",
        "enter the name of a new Icon Pack. ",
        "",
    };
    return lines;
}

TInstructionsForm::TInstructionsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("InstructionsForm"));
    setWindowTitle(QStringLiteral("Sigilwork Instructions"));
    setFont(FormFont());
    // Both place the frame; the size is the client's until the frame is known.
    move(kFramePosition);
    resize(kOuterSize);
}

void TInstructionsForm::setVisible(bool visible) {
    if (visible && !ui_) {
        CreateComponents();
        KeepOnScreen(*this);
    }
    QWidget::setVisible(visible);
    if (visible) FitOuterSize();
}

bool TInstructionsForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The window manager makes the frame after the window is shown and then moves the window.
    if (event->type() == QEvent::Move) FitOuterSize();
    return handled;
}

void TInstructionsForm::FitOuterSize() {
    const QSize frame = frameGeometry().size() - size();
    if (frame == fittedFrame_) return;
    fittedFrame_ = frame;
    resize(kOuterSize - frame);
}

void TInstructionsForm::CreateComponents() {
    ui_ = std::make_unique<Ui::TInstructionsForm>();
    ui_->setupUi(this);
    // Tab stops every eight average characters, as a plain text box has them.
    ui_->Memo1->setTabStopDistance(8 * ui_->Memo1->fontMetrics().averageCharWidth());
    ui_->Memo1->setPlainText(InstructionLines().join('\n'));
}

TInstructionsForm::~TInstructionsForm() = default;

}  // namespace sigil
