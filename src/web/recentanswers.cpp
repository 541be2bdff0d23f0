#include "web/recentanswers.h"

std::optional<QByteArray> RecentAnswers::find(const QString& address) const {
    const QMutexLocker lock(&mutex_);
    const auto found = answers_.constFind(address);
    if (found == answers_.cend() || found->second.hasExpired()) return std::nullopt;
    return found->first;
}

void RecentAnswers::keep(const QString& address, const QByteArray& answer) {
    const QMutexLocker lock(&mutex_);
    if (answers_.size() >= most_)
        answers_.removeIf([](const auto& entry) { return entry.value().second.hasExpired(); });
    // Still full of fresh answers: many readers with many different searches,
    // where keeping answers helps nobody.
    if (answers_.size() >= most_) answers_.clear();
    answers_.insert(address, {answer, QDeadlineTimer(keptMs_)});
}
