#pragma once

#include <QStringList>

class QObject;

// The per-control input-method rule, driven by the control's "Tag" property:
// 99 marks Chinese text (the default input method), 98 a code or password
// (input method off); any other Tag, or a control that takes no typed text,
// is left alone. The name is copied now: screens opened later see a later
// choice.
void applyInputMethodRule(QObject* component);
// The rule for a screen and every control on it, in creation order.
void applyInputMethodRuleToAll(QObject* screen);

// Input methods the platform offers, in its own order.
QStringList installedInputMethods();

// Property names the rule sets on a control.
inline constexpr char kTagProperty[] = "Tag";
inline constexpr char kImeNameProperty[] = "imeName";
