// The instructions window: a read-only text that explains how a pack is made.
#pragma once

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

    // The text box is made when the window is first shown.
    void setVisible(bool visible) override;

private:
    void CreateComponents();

    std::unique_ptr<Ui::TInstructionsForm> ui_;
};

// The nineteen lines of the instructions, in order.
const QStringList& InstructionLines();

extern TInstructionsForm* InstructionsForm;

}  // namespace sigil
