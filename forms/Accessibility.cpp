#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QWidget>

#include "PictureBox.h"

namespace sigil {

namespace {

// A picture box loads a picture when pressed, as a click or Return does; Qt's interface of a
// group box offers no action.
class PictureBoxInterface final : public QAccessibleWidget {
public:
    explicit PictureBoxInterface(PictureBox* box) : QAccessibleWidget(box, QAccessible::Button) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            static_cast<PictureBox*>(widget())->Press();
        } else {
            QAccessibleWidget::doAction(actionName);
        }
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == pressAction()) return {QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

// Qt calls this for each class of an object, the most derived first; nothing means "ask the
// next". Qt's cache owns what it returns.
QAccessibleInterface* FormsInterface(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("sigil::PictureBox")) {
        return new PictureBoxInterface(static_cast<PictureBox*>(object));
    }
    // A plain QWidget window is a "client" to Qt, which the desktop's bridge calls a filler;
    // the forms are what a user knows as windows.
    auto* widget = static_cast<QWidget*>(object);
    if (className.startsWith(QLatin1String("sigil::")) && widget->isWindow() &&
        !qobject_cast<QDialog*>(widget)) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void DescribeFormsToAssistiveTools() {
    static const bool installed = [] {
        QAccessible::installFactory(&FormsInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace sigil
