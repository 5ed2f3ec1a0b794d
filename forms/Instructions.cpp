#include "Instructions.h"

#include "IconPackForm.h"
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
    // The client area; with a usual frame the window is 682 x 365 outside.
    setGeometry(261, 228, 674, 338);
}

void TInstructionsForm::setVisible(bool visible) {
    if (visible && !ui_) CreateComponents();
    QWidget::setVisible(visible);
}

void TInstructionsForm::CreateComponents() {
    ui_ = std::make_unique<Ui::TInstructionsForm>();
    const QRect geometry = this->geometry();
    ui_->setupUi(this);
    setGeometry(geometry);
    // Tab stops every eight average characters, as a plain text box has them.
    ui_->Memo1->setTabStopDistance(8 * ui_->Memo1->fontMetrics().averageCharWidth());
    ui_->Memo1->setPlainText(InstructionLines().join('\n'));
}

TInstructionsForm::~TInstructionsForm() = default;

}  // namespace sigil
