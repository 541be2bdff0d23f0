#pragma once

#include <QList>
#include <QSet>
#include <QString>

// One entry of the main window's command menu: a menu of the menu bar, an
// item, or a separator (caption "-"). The Tag carries the function code that
// the rights refer to.
struct MenuEntry {
    QString name;
    QString parent;  // empty: a menu of the menu bar
    QString caption;
    int tag = 0;
    QString shortcut;
};

// The menu in display order.
const QList<MenuEntry>& mainMenuEntries();

// One button of the toolbar; an empty name is a separator.
struct ToolButtonEntry {
    QString name;
    QString hint;
    int image = -1;
};
const QList<ToolButtonEntry>& toolBarEntries();

// The menus, items and toolbar buttons that the granted function codes
// enable. A code never disables anything, and the order of the codes does
// not matter.
QSet<QString> enabledByRights(const QList<int>& grantedCodes);
