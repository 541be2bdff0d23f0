/*
 * Turns the constexpr menu and toolbar tables into QString lists, built once and kept for the
 * program's life. It also maps granted function codes to the names of the commands they enable.
 * Every name it produces comes from the tables, so each one is a key of the main window's command
 * map.
 */
#include "app/mainmenu.h"

namespace {
// The size is passed explicitly, so conversion does not depend on a terminating zero after the
// view.
QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
}  // namespace

const QList<MenuEntry>& mainMenuEntries() {
    // A function-local static is initialised once, on first call, and the returned reference stays
    // valid until exit.
    static const QList<MenuEntry> entries = [] {
        QList<MenuEntry> list;
        for (const MenuRow& row : kMainMenu)
            list.append(
                {text(row.name), text(row.parent), text(row.caption), row.tag, text(row.shortcut)});
        return list;
    }();
    return entries;
}

const QList<ToolButtonEntry>& toolBarEntries() {
    static const QList<ToolButtonEntry> entries = [] {
        QList<ToolButtonEntry> list;
        for (const ToolButtonRow& row : kToolBar)
            list.append({text(row.name), text(row.hint), row.image});
        return list;
    }();
    return entries;
}

namespace {
// The items of a menu whose Tag is 0.
QSet<QString> untaggedItemsOf(const QString& menu) {
    QSet<QString> names;
    for (const MenuEntry& entry : mainMenuEntries())
        if (entry.parent == menu && entry.tag == 0) names << entry.name;
    return names;
}
}  // namespace

QSet<QString> enabledByRights(const QList<int>& grantedCodes) {
    QSet<QString> enabled;
    for (const int code : grantedCodes) {
        // Code 1000 also enables every untagged item of m_yingyin, separators included: ms_man,
        // ms_find, ms_import, the print items and ms_notepad.
        if (code == 1000) {
            enabled << CommandName("m_yingyin") << CommandName("tbtYingYin")
                    << CommandName("tbtYingYinF");
            enabled += untaggedItemsOf(CommandName("m_yingyin"));
        }
        if (code == 8000) enabled << CommandName("m_search");
        // Any code from 9000 to 9998 opens the weihu menu itself. 9999, the help menu's Tag, is
        // outside the range.
        if (code >= 9000 && code <= 9998) enabled << CommandName("weihu");
        // Every item of weihu except the separators N12 and N3 has a Tag, so code 9000 adds only
        // those two separators.
        if (code == 9000) enabled += untaggedItemsOf(CommandName("weihu"));
        if (code == 9700) enabled << CommandName("mw_yyleibie") << CommandName("w_canshu");
        if (code == 9800) enabled << CommandName("w_backup") << CommandName("w_zhengli");
        if (code == 9900) enabled << CommandName("w_yonghu") << CommandName("tbtUser");
    }
    return enabled;
}
