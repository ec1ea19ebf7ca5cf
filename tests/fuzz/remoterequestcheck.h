#pragma once
// What must hold for the remote-control API's signature check and line numbers on any requests.
//
// Input: one byte, the number of lines; then text lines: the secret key, then one request a
// line, its target (path and query) and, after a tab, a form body. A sign parameter "*" stands
// for the right signature of the request's tick, which no fuzzer would guess.

#include <QByteArray>
#include <QString>

// Empty when every request got the right answer; else what went wrong.
QString remoteRequestFault(const QByteArray& input);
