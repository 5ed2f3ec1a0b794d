// The editor form of one pack kind: fifteen slots with a high- and a low-density picture box
// and a "Transparency" check box each, and a column of buttons. The three editor forms differ
// only in the values of their EditorFormSpec; captions of sizes come from the pack kind.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "IconSlotSet.h"
#include "PackFiles.h"
#include "PackOpening.h"
#include "PictureActions.h"
#include "SlotHistory.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace sigil {

class Dialogs;
class PreviewWindow;
class StatusLine;

struct EditorFormSpec {
    const char* formName;
    const char* caption;
    PackKind kind;
    QRect highImage;  // inside the high box
    QRect lowImage;   // inside the low box
    QPoint position;
    QSize clientSize;
};

inline constexpr int kStatusLineHeight = 23;

class IconPackEditor : public QWidget {
    Q_OBJECT

public:
    IconPackEditor(const EditorFormSpec& spec, Dialogs& dialogs, QWidget* parent = nullptr);
    ~IconPackEditor() override;

    const EditorFormSpec& spec() const { return spec_; }
    IconSlotSet& slotSet() { return slotSet_; }
    // Every change to the slots is a step of it; a generated pack marks its clean state.
    SlotHistory& history() { return history_; }
    // The preview window, once "Preview" has made it.
    PreviewWindow* preview() const { return preview_; }
    // The slots hold changes that are in no pack yet.
    bool HoldsChanges() const { return !history_.isClean(); }
    // "Large App Icons": the kind as the user knows it.
    QString KindTitle() const;

    // Fills every slot from the pack, as one step that is also the clean state, and shows the
    // editor. The save dialog then suggests the pack's file.
    PackOpened OpenPack(const PackContents& pack, const QString& path);

    // Builds the slots, buttons and status line. Showing the form does it first, so that the
    // hidden forms cost nothing at start-up; calling it again does nothing.
    void CreateComponents();
    void setVisible(bool visible) override;

    // The picture a slot's box or image stands for; nothing for any other object.
    std::optional<PictureRef> PictureOf(const QObject* object) const;
    // What the picture boxes do besides loading on a click.
    PictureActions& pictureActions() { return pictureActions_; }

public slots:
    void FormCreate();
    void ShowHint(const QString& hint);
    // A message of the status line, which stays until the next one; a hint covers it only
    // while the pointer rests on a control. A path after it is shortened in its middle when
    // the line is too short, and shown whole as the line's tooltip.
    void ShowMessage(const QString& message, const QString& path = QString());
    void GroupBoxLargeClick(QObject* sender);
    void GroupBoxSmallClick(QObject* sender);
    void CheckBoxClick(QObject* sender);
    void LoadHiBtnClick();
    void LoadLoBtnClick();
    void TranspHiBtnClick();
    void SaveBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();
    void OpenBtnClick();
    void PreviewBtnClick();

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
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
    QGroupBox* BuildPictureBox(SlotWidgets& slot, int tag, Resolution resolution);
    void BuildButtons();
    // The fit box and the makers' panel under the buttons.
    void BuildColumnFoot();
    void BuildStatusLine();
    void LoadInto(QObject* sender, Resolution resolution);
    // The picture box under a point of the form.
    std::optional<PictureRef> PictureUnder(QPoint point) const;
    void LoadAllOf(Resolution resolution);
    void ShowSlot(int tag);
    void BuildHistoryActions();

    EditorFormSpec spec_;
    Dialogs& dialogs_;
    IconSlotSet slotSet_;
    // Where a generation writes its pack: files on disk.
    PackFileService packFiles_;
    std::array<SlotWidgets, kSlotCount> slotWidgets_;
    StatusLine* statusLine_ = nullptr;
    SlotHistory history_;
    PictureActions pictureActions_;
    QString packPath_;  // of the pack opened or written last
    bool placed_ = false;
    QString message_;
    QString messagePath_;               // shown after message_
    PreviewWindow* preview_ = nullptr;  // a child window, made when first asked for
    bool previewReturns_ = false;       // hidden with the editor, shown again with it
    DroppedFiles dragged_;              // of the drag over the form
};

}  // namespace sigil
