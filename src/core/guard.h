#pragma once

#include <functional>

// Runs one command handler. A database error (or any other failure) is shown
// in the general error display and ends the command; nothing crosses the
// event loop. Returns whether the command ran to its end.
bool guard(const std::function<void()>& command);
