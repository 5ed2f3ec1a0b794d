// The editor form of one pack kind: fifteen slots with a high- and a low-density picture box
// and a "Transparency" check box each, and a column of buttons. The three editor forms differ
// only in the values of their EditorFormSpec.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>

#include "IconSlotSet.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace sigil {

class Dialogs;

struct EditorFormSpec {
    const char* formName;
    const char* caption;
    PackKind kind;
    const char* highBoxCaption;
    const char* lowBoxCaption;
    const char* loadHighCaption;
    const char* loadLowCaption;
    QRect highImage;  // inside the high box
    QRect lowImage;   // inside the low box
    QPoint position;
    QSize clientSize;
};

inline constexpr int kStatusLineHeight = 23;

// The one-line notice shown on the editor forms and the chooser.
inline const QString kMakersNotice = QStringLiteral("Made with Sigilwork");

class TIconPackForm : public QWidget {
    Q_OBJECT

public:
    TIconPackForm(const EditorFormSpec& spec, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TIconPackForm() override;

    const EditorFormSpec& spec() const { return spec_; }
    IconSlotSet& slotSet() { return slotSet_; }

    // Builds the slots, buttons and status line. Showing the form does it first, so that the
    // hidden forms cost nothing at start-up; calling it again does nothing.
    void CreateComponents();
    void setVisible(bool visible) override;

public slots:
    void FormCreate();
    void ShowHint(const QString& hint);
    void GroupBoxLargeClick(QObject* sender);
    void GroupBoxSmallClick(QObject* sender);
    void CheckBoxClick(QObject* sender);
    void LoadHiBtnClick();
    void LoadLoBtnClick();
    void TranspHiBtnClick();
    void SaveBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SlotWidgets {
        QGroupBox* outerBox = nullptr;
        QGroupBox* highBox = nullptr;
        QGroupBox* lowBox = nullptr;
        QLabel* highImage = nullptr;
        QLabel* lowImage = nullptr;
        QCheckBox* checkBox = nullptr;
    };

    void BuildSlots();
    void BuildButtons();
    QPushButton* AddButton(const char* name, const QString& caption, const QString& hint, int top,
                           const QIcon& glyph, void (TIconPackForm::*handler)());
    void LoadInto(QObject* sender, Resolution resolution);
    void ShowSlot(int tag);

    EditorFormSpec spec_;
    Dialogs& dialogs_;
    IconSlotSet slotSet_;
    std::array<SlotWidgets, kSlotCount> slotWidgets_;
    QStatusBar* statusLine_ = nullptr;
    TColor lastColour_ = kWhite;
};

// The font of every form: "MS Sans Serif" 11 pixels high, or a face of like metrics, or the
// system's sans-serif face.
QFont FormFont();

}  // namespace sigil
