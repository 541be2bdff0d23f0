#pragma once

#include <QObject>

// Ctrl+C (SIGINT) and SIGTERM end the event loop, so that whoever runs it
// closes what it holds; the handler itself only writes one byte to a pipe
// the loop watches.
class StopOnSignals : public QObject {
    Q_OBJECT
public:
    explicit StopOnSignals(QObject* parent = nullptr);
    ~StopOnSignals() override;
};
