#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

#include "data/datasource.h"
#include "data/dialect.h"

class TFlash;

// The data module: owns the one connection LibDB of the process. Creating it
// connects at once (with the splash window shown); a failure throws DbError.
class TLibDM : public QObject {
    Q_OBJECT
public:
    explicit TLibDM(QObject* parent = nullptr);
    // Connects to the named data source instead of the settings store's
    // (the command line's --source); the login still comes from the store.
    TLibDM(QObject* parent, const QString& dataSourceName);
    ~TLibDM() override;

    static QSqlDatabase LibDB();
    static const Dialect& dialect();
    static bool isOpen();

    QString dataSourceName() const { return dataSourceName_; }

private:
    void LibDBBeforeConnect();
    void LibDBAfterConnect();
    void connectNamed();
    void connectTo(const DataSource& source);
    void prepareEmbedded(QSqlDatabase& db);

    QString dataSourceName_;
    QStringList params_;  // "USER NAME=..." and "PASSWORD=..."; never shown or logged
    std::unique_ptr<TFlash> splash_;
};

inline constexpr char kConnectionName[] = "LibDB";
