// An editor's status line: a message at the left that keeps to the room left of the lasting
// mark at the right end, cut short rather than cut off.
#pragma once

#include <QStatusBar>
#include <QString>

class QFontMetrics;
class QLabel;

namespace sigil {

// `lead` followed by `path` in at most `width` pixels: whole when it fits; else the middle of
// the path's folders gives way to "…", so that the file name stays, and only a file name too
// long for the room loses its own middle.
QString FittedPathMessage(const QString& lead, const QString& path, const QFontMetrics& metrics,
                          int width);

class StatusLine final : public QStatusBar {
public:
    explicit StatusLine(QWidget* parent);

    // Shows `text`, then `path` when there is one (with the native separators). The path, or
    // else a text that had to be shortened, is the line's tooltip.
    void ShowFitted(const QString& text, const QString& path = QString());
    // The lasting text at the right end; empty hides it.
    void SetMark(const QString& mark);
    QLabel* mark() const { return mark_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pixels the message may take, left of the mark when it shows.
    int MessageRoom();
    void Fit();

    QLabel* mark_;
    QString text_;
    QString path_;
};

}  // namespace sigil
