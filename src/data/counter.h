#pragma once

// Hands out the next item code from lib_bianmaid with exclusive use of the
// table for one read-and-increment, so two workstations never get the same
// code. A counter held by another connection is waited for up to
// kCounterWaitSeconds, then throws CounterLockedError; other failures throw
// DbError.
inline constexpr int kCounterWaitSeconds = 2;
int GetMaxBianMaID();

// The same for count codes at once: the first of them is returned, and the
// counter moves past the last, so a whole import takes one round-trip and
// another workstation allocating meanwhile gets codes outside the block.
int allocateCodeBlock(int count);
