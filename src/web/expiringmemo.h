#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>
#include <utility>

// Values kept a while under a text key and shared by the workers; at most
// `most` of them. A full memo first lets its stale values go, and starts
// again when all are fresh: then keeping helps nobody.
template <typename Value>
class ExpiringMemo {
public:
    ExpiringMemo(int keptMs, int most) : keptMs_(keptMs), most_(most) {}

    std::optional<Value> find(const QString& key) const {
        const QMutexLocker lock(&mutex_);
        const auto found = values_.constFind(key);
        if (found == values_.cend() || found->second.hasExpired()) return std::nullopt;
        return found->first;
    }

    void keep(const QString& key, const Value& value) {
        const QMutexLocker lock(&mutex_);
        if (values_.size() >= most_)
            values_.removeIf([](const auto& entry) { return entry.value().second.hasExpired(); });
        if (values_.size() >= most_) values_.clear();
        values_.insert(key, {value, QDeadlineTimer(keptMs_)});
    }

    // The value kept for the key, or else make()'s, kept from now on. A
    // make() that throws leaves nothing kept.
    template <typename Make>
    Value obtain(const QString& key, Make make) {
        if (std::optional<Value> kept = find(key)) return *std::move(kept);
        Value value = make();
        keep(key, value);
        return value;
    }

private:
    const int keptMs_;
    const int most_;
    mutable QMutex mutex_;
    QHash<QString, std::pair<Value, QDeadlineTimer>> values_;
};
