#pragma once
// The one place the program's version is written; the status bar, crash reports and the
// update check read it from here.

constexpr char kVersionText[] = "ver 1.7.8 (build 92)";
constexpr int kBuildNumber = 92;
