#include "core/qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Sets Chinese as the default locale and loads Qt's own Chinese translation once for the
// application.
bool installQtChinese() {
    // Dates, sizes and file type names in Qt's dialogs, whatever the
    // machine's language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // A successful load is remembered, so later calls return true without installing a second
    // translator. After a failed load a later call tries again.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    // Parented to the application object, so it is deleted together with the application.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
