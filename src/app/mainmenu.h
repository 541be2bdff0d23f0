#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <initializer_list>
#include <string_view>

// The menu in display order: name, menu (empty: a menu of the menu bar),
// caption ("-": a separator), Tag (the function code the rights refer to),
// shortcut.
struct MenuRow {
    std::string_view name;
    std::string_view parent;
    std::string_view caption;
    int tag;
    std::string_view shortcut;
};
inline constexpr MenuRow kMainMenu[] = {
    {"xitong", "", "系统(&S)", 100, ""},
    {"x_login", "xitong", "用户登录(&L)", 101, "Ctrl+L"},
    {"x_logout", "xitong", "用户退出(&O)", 102, "Ctrl+O"},
    {"N2", "xitong", "-", 0, ""},
    {"x_passwd", "xitong", "修改密码", 111, ""},
    {"x_chinese", "xitong", "设置默认输入法", 0, ""},
    {"N4", "xitong", "-", 0, ""},
    {"s_datetime", "xitong", "日期格式设定", 0, ""},
    {"s_printer", "xitong", "打印机设置", 0, ""},
    {"s_jsq", "xitong", "计算器", 0, ""},
    {"N5", "xitong", "-", 0, ""},
    {"x_quit", "xitong", "退出系统(&X)", 191, "Ctrl+X"},
    {"m_yingyin", "", "影音资料(&C)", 1000, ""},
    {"ms_man", "m_yingyin", "影音资料管理", 0, "F2"},
    {"ms_find", "m_yingyin", "影音资料查询", 0, ""},
    {"ms_import", "m_yingyin", "导入资料", 0, ""},
    {"N33", "m_yingyin", "-", 0, ""},
    {"ms_printqd", "m_yingyin", "打印影音资料清单", 0, ""},
    {"ms_printml", "m_yingyin", "打印影音资料书本式目录", 0, ""},
    {"ms_printbq", "m_yingyin", "打印影音资料标签", 0, ""},
    {"ms_printkp", "m_yingyin", "打印影音资料目录卡片", 0, ""},
    {"ms_printtm", "m_yingyin", "打印影音资料条码标签", 0, ""},
    {"N8", "m_yingyin", "-", 0, ""},
    {"ms_notepad", "m_yingyin", "记事本", 0, "F12"},
    {"m_search", "", "查询打印(&F)", 8000, ""},
    {"ms_gdzc", "m_search", "影音资料查询", 0, "F3"},
    {"N10", "m_search", "-", 0, ""},
    {"N11", "m_search", "打印影音资料清单", 0, ""},
    {"N13", "m_search", "打印影音资料书本式目录", 0, ""},
    {"N14", "m_search", "打印影音资料标签", 0, ""},
    {"N15", "m_search", "打印影音资料目录卡片", 0, ""},
    {"N16", "m_search", "打印影音资料条码标签", 0, ""},
    {"N7", "m_search", "-", 0, ""},
    {"ms_geren", "m_search", "打印个人工作量统计表", 0, ""},
    {"weihu", "", "维护(&W)", 9000, ""},
    {"mw_yyleibie", "weihu", "影音资料类别设置", 9700, ""},
    {"w_canshu", "weihu", "其他有关参数设置", 9700, ""},
    {"N12", "weihu", "-", 0, ""},
    {"w_backup", "weihu", "数据库备份", 9800, ""},
    {"w_zhengli", "weihu", "数据库整理", 9800, ""},
    {"N3", "weihu", "-", 0, ""},
    {"w_yonghu", "weihu", "用户管理", 9900, ""},
    {"help", "", "帮助(&H)", 9999, ""},
    {"h_help", "help", "帮助索引", 9999, "F1"},
    {"N6", "help", "-", 0, ""},
    {"h_about", "help", "关于...", 9999, "Ctrl+F1"},
};

// The toolbar in display order; an empty name is a separator.
struct ToolButtonRow {
    std::string_view name;
    std::string_view hint;
    int image;
};
inline constexpr ToolButtonRow kToolBar[] = {
    {"tbtLogin", "用户登录", 0},
    {"tbtLogout", "用户退出登录", 1},
    {"", "", -1},
    {"tbtYingYin", "影音资料管理", 2},
    {"tbtYingYinF", "影音资料查询", 3},
    {"", "", -1},
    {"tbtUser", "操作用户管理", 4},
    {"", "", -1},
    {"tbtAbout", "关于...", 5},
    {"", "", -1},
    {"tbtCal", "计算器", 6},
};

// The name of a menu, menu item, separator or toolbar button of the tables
// above. A name that is none of them does not compile.
class CommandName {
public:
    consteval CommandName(const char* name) : name_(name) {
        if (!known(name_)) throw "no menu entry or toolbar button has this name";
    }
    operator QString() const { return QString::fromLatin1(name_.data(), qsizetype(name_.size())); }

private:
    static consteval bool known(std::string_view name) {
        for (const MenuRow& row : kMainMenu)
            if (row.name == name) return true;
        for (const ToolButtonRow& button : kToolBar)
            if (!button.name.empty() && button.name == name) return true;
        return false;
    }
    std::string_view name_;
};

// One entry of the main window's command menu (a row of kMainMenu).
struct MenuEntry {
    QString name;
    QString parent;  // empty: a menu of the menu bar
    QString caption;
    int tag = 0;
    QString shortcut;
};

// The menu in display order.
const QList<MenuEntry>& mainMenuEntries();

// One button of the toolbar (a row of kToolBar).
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
