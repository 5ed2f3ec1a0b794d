#include "Instructions.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

#include "Editor_hints.h"
#include "FormStyle.h"
#include "ScreenPlacement.h"
#include "ui_Instructions.h"

namespace sigil {

TInstructionsForm* InstructionsForm = nullptr;

const QStringList& InstructionLines() {
    static const QStringList lines = [] {
        QStringList list;
        for (const std::string_view line : text::kInstructionLines) {
            list << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        }
        return list;
    }();
    return lines;
}

TInstructionsForm::TInstructionsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("InstructionsForm"));
    setWindowTitle(QString::fromUtf8(text::kInstructionsTitle.data(),
                                     static_cast<qsizetype>(text::kInstructionsTitle.size())));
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

namespace {

// The smallest text the memo takes to fit its lines; smaller is hard to read.
constexpr int kSmallestMemoPixels = 9;

// Tab stops every eight average characters, as a plain text box has them.
qreal TabStopDistance(const QFontMetricsF& metrics) { return 8 * metrics.averageCharWidth(); }

qreal WidestInstructionLine(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal tabStop = TabStopDistance(metrics);
    qreal widest = 0;
    for (const QString& line : InstructionLines()) {
        // A blank at the end of a line never makes it wrap.
        const QString text = line.trimmed();
        const qsizetype tab = text.indexOf('\t');
        qreal width = metrics.horizontalAdvance(text);
        if (tab >= 0) {
            const qreal beforeTab = metrics.horizontalAdvance(text.left(tab));
            width = (std::floor(beforeTab / tabStop) + 1) * tabStop +
                    metrics.horizontalAdvance(text.mid(tab + 1));
        }
        widest = std::max(widest, width);
    }
    return widest;
}

}  // namespace

void TInstructionsForm::CreateComponents() {
    ui_ = std::make_unique<Ui::TInstructionsForm>();
    ui_->setupUi(this);
    ui_->Memo1->setPlainText(InstructionLines().join('\n'));
    // The window's only widget: a screen reader names it, as the title names the window.
    ui_->Memo1->setAccessibleName(QStringLiteral("Instructions"));
    ui_->Memo1->viewport()->installEventFilter(this);
    FitMemoFont();
}

bool TInstructionsForm::eventFilter(QObject* watched, QEvent* event) {
    if (ui_ && watched == ui_->Memo1->viewport() && event->type() == QEvent::Resize) {
        FitMemoFont();
    }
    return QWidget::eventFilter(watched, event);
}

// The lines were written for a narrow face; with a wider one they would wrap and leave single
// words on lines of their own. The memo takes the largest size, up to the form's, at which every
// line fits its width.
void TInstructionsForm::FitMemoFont() {
    QPlainTextEdit* memo = ui_->Memo1;
    const qreal available = memo->viewport()->width() - 2 * memo->document()->documentMargin() - 1;
    QFont font = FormFont();
    while (font.pixelSize() > kSmallestMemoPixels && WidestInstructionLine(font) > available) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    if (memo->font() == font && memo->tabStopDistance() > 0) return;
    memo->setFont(font);
    memo->setTabStopDistance(TabStopDistance(QFontMetricsF(font)));
}

TInstructionsForm::~TInstructionsForm() = default;

}  // namespace sigil
