#pragma once
// The look of the whole program: one style sheet for the application.

#include <QString>

QString applicationStyleSheet();
