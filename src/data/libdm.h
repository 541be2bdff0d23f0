#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <functional>

#include "data/catalogueindexes.h"
#include "data/connectionsettings.h"
#include "data/datasource.h"
#include "data/dialect.h"

// The data module: owns the one connection LibDB of the process. Creating it
// connects at once; a failure throws DbError. whileConnecting runs once the
// hand-over text holds the connecting message, before the connection is
// tried: the program shows its splash window there. notice tells the
// operator about a long preparation of the database (the first opening of a
// large embedded database made by an older program); without one it goes to
// the log.
class TLibDM : public QObject {
    Q_OBJECT
public:
    explicit TLibDM(const std::function<void()>& whileConnecting = {}, QObject* parent = nullptr,
                    PreparationNotice notice = {});
    // Connects to the named data source instead of the settings store's
    // (the command line's --source); the login still comes from the store.
    TLibDM(QObject* parent, const QString& dataSourceName);
    ~TLibDM() override;

    static QSqlDatabase LibDB();
    static const Dialect& dialect();
    static bool isOpen();
    // How long a statement on LibDB waits for what another workstation holds
    // (the setting LOCKWAIT), in seconds.
    static int lockWaitSeconds();

    QString dataSourceName() const { return settings_.dataSourceName; }

private:
    void LibDBBeforeConnect();
    void LibDBAfterConnect();
    void connectNamed();
    void connectTo(const DataSource& source);
    void prepareEmbedded(QSqlDatabase& db);
    // Where a long preparation of the database tells the operator about it.
    PreparationNotice notice() const;

    ConnectionSettings settings_;
    PreparationNotice notice_;
};

inline constexpr char kConnectionName[] = "LibDB";

// A connection named `name` to the PostgreSQL server at a postgresql:// URI,
// not opened yet: the login given, else the one in the URI; the URI's query
// parameters as libpq options, with a connect timeout of 5 seconds unless
// they name one. Throws DbError when the URI is not one.
QSqlDatabase addPostgresConnection(const QString& name, const QString& uri, const QString& user,
                                   const QString& password);
