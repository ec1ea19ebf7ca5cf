#pragma once
// Creates a recording's file before the muxer opens it, so that no recording replaces
// another: two connections of a line within one second, or two copies of the program
// recording the same line number into one folder, get the same name.

#include <QString>

// Creates the file at `path`, or, when that name is taken, at the first free name with a
// suffix before the extension ("Line_2_2024_03_01_14_05_09_2.flv", "_3", ...). The creation
// is exclusive, so two callers at the same moment never get the same file. Returns the path
// of the new, empty file, or an empty string when no file can be created there.
QString claimRecordFile(const QString& path);
