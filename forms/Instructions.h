// The instructions window: a read-only text that explains how a pack is made.
#pragma once

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui {
class TInstructionsForm;
}

namespace sigil {

class TInstructionsForm final : public QWidget {
    Q_OBJECT

public:
    explicit TInstructionsForm(QWidget* parent = nullptr);
    ~TInstructionsForm() override;

    // Where the window's frame lies and how large it is outside.
    static constexpr QPoint kFramePosition{261, 228};
    static constexpr QSize kOuterSize{682, 365};

    // The text box is made when the window is first shown.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    // Keeps the outer size once the frame's size is known, which may be only after showing.
    void FitOuterSize();
    // The memo's text size at which the lines fit its width.
    void FitMemoFont();

    std::unique_ptr<Ui::TInstructionsForm> ui_;
    QSize fittedFrame_{0, 0};
};

// The nineteen lines of the instructions, in order.
const QStringList& InstructionLines();

extern TInstructionsForm* InstructionsForm;

}  // namespace sigil
