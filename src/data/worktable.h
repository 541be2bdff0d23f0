#pragma once

#include <QString>
#include <functional>

// Runs work (filling a shared work table and reading it back) in one
// transaction that holds the table for this workstation: another workstation
// that wants the table waits until this one has committed, so neither ever
// reads the other's rows. A wait longer than half a minute gives up with a
// DbError that says the table is busy; any failure rolls everything back.
void withWorkTableHeld(const QString& table, const std::function<void()>& work);
