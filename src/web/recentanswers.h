#pragma once

#include <QByteArray>

#include "web/expiringmemo.h"

// The search answers of the last moment, by their address: a class that
// searches the words its teacher gave, all at once, costs one search. An
// item catalogued meanwhile shows at most that moment later.
using RecentAnswers = ExpiringMemo<QByteArray>;
