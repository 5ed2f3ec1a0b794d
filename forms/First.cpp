/*
 * Runs the chooser: it paints a sample of each pack kind, and a button or a left click on a sample
 * brings up that kind's editor through the editor's global. Packs dropped here are handed on to be
 * opened. Closing the window first asks every editor whether it holds changes, then quits the
 * application.
 */
#include "First.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "AppWindows.h"
#include "ApplicationTitle.h"
#include "FormStyle.h"
#include "Message_box.h"
#include "PackOpening.h"
#include "Pack_kinds.h"
#include "ui_First.h"

namespace sigil {

// Null until AppWindows has built the windows, and null again once its destructor begins.
TFirstForm* FirstForm = nullptr;

QPixmap RenderPackSample(const PackKind& kind, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(QColor(0x2B, 0x3A, 0x4F));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const int gap = 6;
    // n icons need n - 1 gaps between them and this leaves about half a gap at each edge: for side
    // 100 and icons 22 wide, 94 / 28 gives 3 columns. At least one icon is drawn, even if it is
    // larger than the picture.
    const int columns = std::max(1, (side - gap) / (kind.width + gap));
    const int rows = std::max(1, (side - gap) / (kind.height + gap));
    // Centres the grid: 3 columns of 22 with two gaps of 6 take 78 of 100 pixels, so the first
    // starts at 11.
    const int left = (side - columns * kind.width - (columns - 1) * gap) / 2;
    const int top = (side - rows * kind.height - (rows - 1) * gap) / 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            const QRectF icon(left + column * (kind.width + gap), top + row * (kind.height + gap),
                              kind.width, kind.height);
            // Steps of 47 degrees set neighbouring icons apart in colour, and the remainder keeps
            // the hue within the 0 to 359 that fromHsv accepts: index 0 gives 200, index 4 gives
            // 388 - 360 = 28.
            const QColor base = QColor::fromHsv((index * 47 + 200) % 360, 150, 230);
            painter.setPen(Qt::NoPen);
            painter.setBrush(base);
            const qreal radius = std::min(kind.width, kind.height) / 5.0;
            painter.drawRoundedRect(icon, radius, radius);
            // A simple glyph: a light disc, or a bar on the flat small icons.
            painter.setBrush(QColor(255, 255, 255, 210));
            const qreal mark = std::min(icon.width(), icon.height()) * 0.45;
            // An icon 22 high gets the bar once it is wider than 30.8 pixels; squarer ones get the
            // disc.
            if (kind.width > kind.height * 1.4) {
                painter.drawRoundedRect(
                    QRectF(icon.left() + icon.width() * 0.2, icon.center().y() - mark / 4,
                           icon.width() * 0.6, mark / 2),
                    2, 2);
            } else {
                painter.drawEllipse(icon.center(), mark / 2, mark / 2);
            }
        }
    }
    return pixmap;
}

TFirstForm::TFirstForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TFirstForm>()) {
    // Styled first, so that the widgets the form makes measure text in its font alone (the
    // system's font would be loaded for nothing), and the label's bold is the form's font bold.
    ApplyFormStyle(this);
    // Creates the child widgets, so everything below that reaches through ui_ has to come after
    // it.
    ui_->setupUi(this);
    move(327, 321);

    const struct {
        QLabel* image;
        const PackKind& kind;
        const char* name;
    } samples[] = {{ui_->Image1, kLargeAppIcons, "Large App Icons sample"},
                   {ui_->Image2, kSmallAppIcons, "Small App Icons sample"},
                   {ui_->Image3, kCategoryIcons, "Category Icons sample"}};
    for (const auto& sample : samples) {
        sample.image->setPixmap(RenderPackSample(sample.kind, sample.image->width()));
        // A picture alone has no name for a screen reader.
        sample.image->setAccessibleName(QString::fromLatin1(sample.name));
        sample.image->setAccessibleDescription(
            QStringLiteral("A few icons of the kind at their real size; a click opens its editor"));
        // A QLabel has no clicked signal, so its mouse events come to eventFilter() instead.
        sample.image->installEventFilter(this);
    }
    connect(ui_->LargeBtn, &QPushButton::clicked, this, &TFirstForm::LargeBtnClick);
    connect(ui_->SmallBtn, &QPushButton::clicked, this, &TFirstForm::SmallBtnClick);
    connect(ui_->CatBtn, &QPushButton::clicked, this, &TFirstForm::CatBtnClick);
    for (QPushButton* button : {ui_->LargeBtn, ui_->SmallBtn, ui_->CatBtn}) PressedByReturn(button);
    auto* notice = new QLabel(kMakersNotice, ui_->StatusBar1);
    notice->setContentsMargins(3, 0, 0, 0);
    ui_->StatusBar1->addWidget(notice);
    setAcceptDrops(true);
}

// Defined here, where ui_First.h makes Ui::TFirstForm a complete type; the header only declares
// it, and unique_ptr cannot delete an incomplete type.
TFirstForm::~TFirstForm() = default;

void TFirstForm::LargeBtnClick() { Present(LargeAppForm); }
void TFirstForm::SmallBtnClick() { Present(SmallAppForm); }
void TFirstForm::CatBtnClick() { Present(CatForm); }

bool TFirstForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->Image1) LargeBtnClick();
        if (watched == ui_->Image2) SmallBtnClick();
        if (watched == ui_->Image3) CatBtnClick();
    }
    // The click is not consumed: the base class's answer lets the label go on to handle the event
    // itself.
    return QWidget::eventFilter(watched, event);
}

// Packs open in their editors; pictures have no slot here to go to.
void TFirstForm::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no drop after an enter event that was not accepted, so dropEvent() need not
    // check again that there is a pack. If packs and other files come together, only the packs are
    // passed on.
    if (!FilesOf(event->mimeData()).packs.isEmpty()) event->acceptProposedAction();
}

void TFirstForm::dropEvent(QDropEvent* event) {
    OpenIconPacks(FilesOf(event->mimeData()).packs);
    event->acceptProposedAction();
}

void TFirstForm::closeEvent(QCloseEvent* event) {
    // Work that is in no pack yet is not dropped without a word.
    QStringList holding;
    // Collects the titles of all editors with unsaved work first, so that the user answers one
    // question rather than one per editor. The null check covers a time when the globals are not
    // set.
    for (IconPackEditor* editor : EditorForms()) {
        if (editor && editor->HoldsChanges()) holding << editor->KindTitle();
    }
    if (!holding.isEmpty() &&
        ShowMessageBox(QString("%1 hold changes that are not in a pack yet. Quit anyway?")
                           .arg(holding.join(QStringLiteral(", ")))
                           .toStdString(),
                       kApplicationTitle.toStdString(),
                       MB_ICONQUESTION | MB_OKCANCEL) == IDCANCEL) {
        // Ignoring the event keeps the chooser open and the program running. With no changes held,
        // the question is skipped altogether.
        event->ignore();
        return;
    }
    event->accept();
    // Needed because editors or the instructions may still be open, and closing this window alone
    // would then leave the event loop running.
    QCoreApplication::quit();
}

}  // namespace sigil
