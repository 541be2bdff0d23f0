#pragma once

// What the benchmarks share: messages that are printed instead of shown,
// the median of repeated runs with the process's CPU time beside the wall
// time (the machine may be shared), one line per figure, and controls found
// by their names.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPushButton>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

#include "core/messages.h"

class QuietMessages : public MessageSink {
public:
    QMessageBox::StandardButton show(const MessageRequest& request) override {
        QTextStream(stderr) << "message: " << request.text << "\n";
        return request.defaultButton;
    }
};

struct Timing {
    double wall;  // ms
    double cpu;   // ms of this process (a child process's time is not in it)
};

// Median of runs; prepare runs untimed before each.
inline Timing median(int runs, const std::function<void()>& prepare,
                     const std::function<void()>& work) {
    QList<double> walls;
    QList<double> cpus;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QApplication::processEvents();
        QElapsedTimer timer;
        const std::clock_t cpuStart = std::clock();
        timer.start();
        work();
        QApplication::processEvents();
        walls << timer.nsecsElapsed() / 1e6;
        cpus << double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls.at(runs / 2), cpus.at(runs / 2)};
}

inline void report(const QString& what, Timing t, double limit = 0) {
    QTextStream out(stdout);
    out << "  " << qSetFieldWidth(62) << Qt::left << what << qSetFieldWidth(0)
        << QString::number(t.wall, 'f', 1) << " ms (cpu " << QString::number(t.cpu, 'f', 1) << ")";
    if (limit > 0) out << (t.wall <= limit ? "   ok" : "   OVER") << " target " << limit << " ms";
    out << "\n";
}

// The process's peak resident memory so far, in kB (-1 when unknown).
inline long peakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

template <class T>
T* control(QWidget& screen, const char* name) {
    return screen.findChild<T*>(QLatin1String(name));
}

inline void click(QWidget& screen, const char* button) {
    control<QPushButton>(screen, button)->click();
}
