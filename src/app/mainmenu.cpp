#include "app/mainmenu.h"

const QList<MenuEntry>& mainMenuEntries() {
    static const QList<MenuEntry> entries = {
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
        {"N33", "m_yingyin", "-", 0, ""},
        {"ms_printqd", "m_yingyin", "打印影音资料清单", 0, ""},
        {"ms_printml", "m_yingyin", "打印影音资料书本式目录", 0, ""},
        {"ms_printbq", "m_yingyin", "打印影音资料标签", 0, ""},
        {"ms_printkp", "m_yingyin", "打印影音资料目录卡片", 0, ""},
        {"N8", "m_yingyin", "-", 0, ""},
        {"ms_notepad", "m_yingyin", "记事本", 0, "F12"},
        {"m_search", "", "查询打印(&F)", 8000, ""},
        {"ms_gdzc", "m_search", "影音资料查询", 0, "F3"},
        {"N10", "m_search", "-", 0, ""},
        {"N11", "m_search", "打印影音资料清单", 0, ""},
        {"N13", "m_search", "打印影音资料书本式目录", 0, ""},
        {"N14", "m_search", "打印影音资料标签", 0, ""},
        {"N15", "m_search", "打印影音资料目录卡片", 0, ""},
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
    return entries;
}

const QList<ToolButtonEntry>& toolBarEntries() {
    static const QList<ToolButtonEntry> entries = {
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
        if (code == 1000) {
            enabled << "m_yingyin"
                    << "tbtYingYin"
                    << "tbtYingYinF";
            enabled += untaggedItemsOf("m_yingyin");
        }
        if (code == 8000) enabled << "m_search";
        if (code >= 9000 && code <= 9998) enabled << "weihu";
        if (code == 9000) enabled += untaggedItemsOf("weihu");
        if (code == 9700)
            enabled << "mw_yyleibie"
                    << "w_canshu";
        if (code == 9800)
            enabled << "w_backup"
                    << "w_zhengli";
        if (code == 9900)
            enabled << "w_yonghu"
                    << "tbtUser";
    }
    return enabled;
}
