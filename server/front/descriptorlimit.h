#pragma once
// Every socket, pipe and thread of the process takes a file descriptor, and a thread that finds
// none left aborts the whole process. The public port therefore keeps a reserve back for the
// publishers it has already taken.

#include <QtGlobal>

namespace descriptorlimit {
// Descriptors new connections leave to the threads, relays and recordings of running lines.
constexpr int kReserve = 256;

// Raises the soft limit to the hard one: a desktop session's usual 1024 is soon used up.
void raise();
// Descriptors are handed out lowest first, so a new one numbered n means n are taken.
bool leavesReserve(qintptr newest);
}
