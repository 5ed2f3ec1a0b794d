#include "StatusLine.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <algorithm>

namespace sigil {

namespace {

// Where QStatusBar draws its message: from 6 pixels in, up to 2 pixels before the first
// permanent widget, or 12 pixels before the right end without one.
constexpr int kMessageLeft = 6, kRightEndInset = 12, kBeforeMark = 2;
// Between the message's last letter and the mark, and between the mark and the line's end.
constexpr int kMarkMargin = 8;

}  // namespace

QString FittedPathMessage(const QString& lead, const QString& path, const QFontMetrics& metrics,
                          int width) {
    const QString whole = lead + path;
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    const qsizetype nameStart =
        std::max(path.lastIndexOf(u'/'), path.lastIndexOf(QDir::separator())) + 1;
    const QString name = path.mid(nameStart);
    const int folderRoom = width - metrics.horizontalAdvance(lead + name);
    const QString folder = metrics.elidedText(path.left(nameStart), Qt::ElideMiddle, folderRoom);
    if (!folder.isEmpty()) return lead + folder + name;
    const int nameRoom = width - metrics.horizontalAdvance(lead);
    const QString shortName = metrics.elidedText(name, Qt::ElideMiddle, nameRoom);
    if (!shortName.isEmpty()) return lead + shortName;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent), mark_(new QLabel(this)) {
    setSizeGripEnabled(false);
    mark_->setContentsMargins(0, 0, kMarkMargin, 0);
    addPermanentWidget(mark_);
    mark_->hide();
}

void StatusLine::ShowFitted(const QString& text, const QString& path) {
    text_ = text;
    path_ = QDir::toNativeSeparators(path);
    Fit();
}

void StatusLine::SetMark(const QString& mark) {
    mark_->setText(mark);
    mark_->setVisible(!mark.isEmpty());
    Fit();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    Fit();
}

int StatusLine::MessageRoom() {
    int right = width() - kRightEndInset;
    if (!mark_->isHidden()) {
        // The mark's place follows its text only once the line's layout has run.
        if (QLayout* own = layout()) own->activate();
        right = std::min(right, mark_->x() - kBeforeMark - kMarkMargin);
    }
    return right - kMessageLeft;
}

void StatusLine::Fit() {
    const QString whole = text_ + path_;
    const QString shown = FittedPathMessage(text_, path_, fontMetrics(), MessageRoom());
    setToolTip(!path_.isEmpty() ? path_ : shown != whole ? whole : QString());
    if (shown != currentMessage()) showMessage(shown);
}

}  // namespace sigil
