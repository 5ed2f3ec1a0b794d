#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QWidget>

namespace sigil {

namespace {

// Qt calls this for each class of an object, the most derived first; nothing means "ask the
// next". Qt's cache owns what it returns.
QAccessibleInterface* FormsInterface(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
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
