#pragma once

#include <QDialog>
#include <optional>

#include "exchange/z3950client.h"

class QSpinBox;
class QTableWidget;

// The Z39.50 servers 联机检索 searches, and how long it waits for them:
// one row per server (name, host, port, database, record format, character
// set), kept in the settings store of this workstation.
class TZ3950Servers : public QDialog {
    Q_OBJECT
public:
    explicit TZ3950Servers(QWidget* parent = nullptr);
    ~TZ3950Servers() override;

public slots:
    void btAddClick();
    void btDeleteClick();
    void btSaveClick();

private:
    void addRow(const Z3950Server& server);
    // The servers as the table holds them, or what is wrong with a row.
    std::optional<QList<Z3950Server>> servers();

    QTableWidget* tbServers_;
    QSpinBox* edTimeout_;
};
