// The editor's pack as the launcher will show it: the pixels the pack will hold, each slot's
// transparent colour showing the background. It follows every change of the slots.
#pragma once

#include <QImage>
#include <QRgb>
#include <QTimer>
#include <QWidget>

#include "PreviewSheet.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace sigil {

class Dialogs;
class IconSlotSet;

class PreviewWindow final : public QWidget {
    Q_OBJECT

public:
    PreviewWindow(IconSlotSet& slotSet, const QString& kindTitle, Dialogs& dialogs,
                  QWidget* parent);

    // Draws the panels again from the slots as they are now.
    void Refresh();
    // A panel as it is shown, zoom included.
    QImage Panel(PreviewDensity density) const;

    void SetBackground(QRgb background);
    // 1, 2 or 4.
    void SetZoom(int zoom);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChooseBackground();
    // The panels' and the background button's descriptions, for the zoom and colour now.
    void Describe();
    // As large as the panels need at the zoom, up to what the screen can show.
    void FitToPanels();

    IconSlotSet& slotSet_;
    Dialogs& dialogs_;
    QLabel* lowPanel_;
    QLabel* highPanel_;
    QComboBox* zoomBox_;
    QPushButton* backgroundButton_;
    QTimer pendingRefresh_;
    QRgb background_ = qRgb(255, 255, 255);
    int zoom_ = 1;
};

}  // namespace sigil
