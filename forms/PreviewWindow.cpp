#include "PreviewWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "FormStyle.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "Pictures.h"
#include "ScreenPlacement.h"

namespace sigil {

namespace {

QString FromText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* AddPanel(QHBoxLayout* row, const QString& title, const QString& name) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    auto* panel = new QLabel(box);
    panel->setObjectName(name);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(panel);
    row->addWidget(box, 0, Qt::AlignTop);
    return panel;
}

// Asks for as much room as its contents need, however large: the window decides how much of
// that the screen can give. A plain scroll area asks for at most 36 by 24 lines of text.
class FittingScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

// A layout learns of a new size of the widgets in it only from posted events, later; the
// window's size is wanted now, from the panels as they are now.
void ForgetSizeHints(QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) widget->updateGeometry();
    for (QLayout* layout : window->findChildren<QLayout*>()) layout->invalidate();
}

// A window's size for contents that want `wanted` in `room`: all of it when it fits, else
// what fits, with room kept for the scroll bars that then appear.
QSize FittedSize(QSize wanted, QSize room, int scrollBarExtent) {
    QSize fitted = wanted;
    if (wanted.height() > room.height()) fitted.rwidth() += scrollBarExtent;
    if (wanted.width() > room.width()) fitted.rheight() += scrollBarExtent;
    return fitted.boundedTo(room);
}

}  // namespace

PreviewWindow::PreviewWindow(IconSlotSet& slotSet, const QString& kindTitle, Dialogs& dialogs,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), slotSet_(slotSet), dialogs_(dialogs) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(FromText(text::kPreviewTitle) + kindTitle);
    ApplyFormStyle(this);

    auto* controls = new QHBoxLayout;
    auto* zoomLabel = new QLabel(FromText(text::kPreviewZoom));
    controls->addWidget(zoomLabel);
    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    // What a screen reader says the box is for: a label's buddy is labelled by it.
    zoomLabel->setBuddy(zoomBox_);
    for (const int zoom : kPreviewZooms) {
        zoomBox_->addItem(QString::number(zoom) + FromText(text::kPreviewZoomTimes), zoom);
    }
    connect(zoomBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetZoom(zoomBox_->itemData(index).toInt()); });
    controls->addWidget(zoomBox_);
    backgroundButton_ = new QPushButton(FromText(text::kPreviewBackground));
    backgroundButton_->setObjectName(QStringLiteral("BackgroundBtn"));
    backgroundButton_->setToolTip(FromText(text::kPreviewBackgroundTip));
    connect(backgroundButton_, &QPushButton::clicked, this, &PreviewWindow::ChooseBackground);
    PressedByReturn(backgroundButton_);
    controls->addWidget(backgroundButton_);
    controls->addStretch();

    auto* panels = new QWidget;
    auto* panelRow = new QHBoxLayout(panels);
    lowPanel_ = AddPanel(panelRow, FromText(text::kPreviewLowDensity), QStringLiteral("LowPanel"));
    highPanel_ =
        AddPanel(panelRow, FromText(text::kPreviewHighDensity), QStringLiteral("HighPanel"));
    panelRow->addStretch();
    // At 4x the panels may be wider than the screen.
    auto* scroller = new FittingScrollArea;
    scroller->setWidget(panels);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setObjectName(QStringLiteral("PanelsArea"));
    scroller->setAccessibleName(QStringLiteral("Icons as the handheld shows them"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(scroller, 1);

    // Many changes in a row (a "Load all") draw once.
    pendingRefresh_.setSingleShot(true);
    pendingRefresh_.setInterval(0);
    connect(&pendingRefresh_, &QTimer::timeout, this, &PreviewWindow::Refresh);
    connect(&slotSet_, &IconSlotSet::slotChanged, this, [this] {
        if (isVisible()) pendingRefresh_.start();
    });
    Refresh();
    FitToPanels();
}

void PreviewWindow::FitToPanels() {
    ForgetSizeHints(this);
    const QScreen* shown = screen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    // The window manager's frame is known once the window is shown.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize();
    resize(FittedSize(sizeHint(), available.size() - frame,
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this))
               .expandedTo(minimumSizeHint()));
    if (!isVisible()) return;
    const QRect framed = frameGeometry();
    const QPoint placed = PlacedInside(framed.topLeft(), framed.size(), available);
    if (placed != framed.topLeft()) move(placed);
}

void PreviewWindow::Refresh() {
    pendingRefresh_.stop();
    // The pack exactly as a generation would make it now, read back as the handheld reads it.
    const std::optional<std::vector<std::uint8_t>> bytes =
        EncodeIconPack(slotSet_.MakePreviewRequest(), "Preview", 0);
    const PackContents pack = bytes ? ReadIconPack(*bytes) : PackContents{};
    lowPanel_->setPixmap(QPixmap::fromImage(
        Magnified(RenderPreviewPanel(pack, PreviewDensity::Low, background_), zoom_)));
    highPanel_->setPixmap(QPixmap::fromImage(
        Magnified(RenderPreviewPanel(pack, PreviewDensity::High, background_), zoom_)));
    Describe();
}

void PreviewWindow::Describe() {
    // What the pictures show, for those who cannot see them; Qt names each after its box.
    const QString background = QColor(background_).name().toUpper();
    const QString shown = QString(" icons of the pack as the handheld shows them, at %1x, on %2")
                              .arg(zoom_)
                              .arg(background);
    lowPanel_->setAccessibleDescription(QStringLiteral("The low-density") + shown);
    highPanel_->setAccessibleDescription(QStringLiteral("The high-density") + shown);
    backgroundButton_->setAccessibleDescription(QStringLiteral("Set: ") + background);
}

QImage PreviewWindow::Panel(PreviewDensity density) const {
    return (density == PreviewDensity::Low ? lowPanel_ : highPanel_)->pixmap().toImage();
}

void PreviewWindow::SetBackground(QRgb background) {
    background_ = background;
    Refresh();
}

void PreviewWindow::SetZoom(int zoom) {
    zoom_ = zoom;
    const int index = zoomBox_->findData(zoom);
    if (index >= 0 && index != zoomBox_->currentIndex()) zoomBox_->setCurrentIndex(index);
    Refresh();
    FitToPanels();
}

void PreviewWindow::showEvent(QShowEvent* event) {
    // Changes made while it was hidden were not drawn.
    Refresh();
    QWidget::showEvent(event);
}

void PreviewWindow::ChooseBackground() {
    if (const std::optional<TColor> colour = dialogs_.ChooseColour(this, ToTColor(background_))) {
        SetBackground(ToQRgb(*colour));
    }
}

}  // namespace sigil
