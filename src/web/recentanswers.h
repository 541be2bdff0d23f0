#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>
#include <utility>

// The search answers of the last moment, by their address, shared by the
// workers: a class that searches the words its teacher gave, all at once,
// costs one search. An item catalogued meanwhile shows at most that moment
// later.
class RecentAnswers {
public:
    RecentAnswers(int keptMs, int most) : keptMs_(keptMs), most_(most) {}

    std::optional<QByteArray> find(const QString& address) const;
    void keep(const QString& address, const QByteArray& answer);

private:
    const int keptMs_;
    const int most_;
    mutable QMutex mutex_;
    QHash<QString, std::pair<QByteArray, QDeadlineTimer>> answers_;
};
