/*
 * Applies each text widget's input-method rule, chosen by its integer tag, and lists the
 * input-context plugins installed with Qt. applyInputMethodRuleToAll runs the rule on a screen and
 * on every object beneath it. Tag 99 gives a control the chosen input method's name, tag 98 turns
 * input methods off for it, and any other tag or a missing tag leaves it unchanged.
 */
#include "core/inputmethod.h"

#include <QComboBox>
#include <QDir>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include "core/globals.h"

namespace {

bool takesTypedText(const QObject* component) {
    return qobject_cast<const QLineEdit*>(component) || qobject_cast<const QTextEdit*>(component) ||
           qobject_cast<const QPlainTextEdit*>(component) ||
           qobject_cast<const QComboBox*>(component);
}

void setInputMethodEnabled(QWidget* widget, bool enabled) {
    widget->setAttribute(Qt::WA_InputMethodEnabled, enabled);
    // An editable combo box and a scroll-area text editor take key input through an inner widget,
    // the line edit or the viewport, so the attribute is set there as well.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, enabled);
    if (auto* text = qobject_cast<QAbstractScrollArea*>(widget))
        text->viewport()->setAttribute(Qt::WA_InputMethodEnabled, enabled);
}

}  // namespace

void applyInputMethodRule(QObject* component) {
    if (!takesTypedText(component)) return;
    bool isInt = false;
    // A component without an integer tag is left alone.
    const int tag = component->property(kTagProperty).toInt(&isInt);
    if (!isInt) return;
    // takesTypedText has already shown that the component is one of the four widget types, so it
    // is a QWidget.
    auto* widget = static_cast<QWidget*>(component);
    if (tag == 99) {
        // Mode unchanged; the named method is what the control asks for on focus.
        widget->setProperty(kImeNameProperty, globals().inputMethodName);
    } else if (tag == 98) {
        setInputMethodEnabled(widget, false);
        widget->setProperty(kImeNameProperty, QString());
    }
}

void applyInputMethodRuleToAll(QObject* screen) {
    applyInputMethodRule(screen);
    // findChildren searches recursively, so controls nested inside panels are covered as well.
    for (QObject* child : screen->findChildren<QObject*>()) applyInputMethodRule(child);
}

QStringList installedInputMethods() {
    // Qt talks to the platform's input methods through its input-context
    // plugins (ibus, fcitx5, compose, ...); those are the choices here.
    QStringList names;
    const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                   QStringLiteral("/platforminputcontexts"));
    static const QRegularExpression pluginName(
        QStringLiteral("^lib(.+?)(platform)?inputcontextplugin\\.(so|dll|dylib)$"));
    // If the directory does not exist, entryList is empty and so is the list. The names come out
    // sorted by file name.
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        const auto match = pluginName.match(file);
        if (match.hasMatch()) names << match.captured(1);
    }
    return names;
}
