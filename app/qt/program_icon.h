#pragma once
// A program's icon: the pictures that app/icons/make_icon.py draws,
// built into the program, or the installed theme's when they are missing.
#include <QIcon>

QIcon ProgramIcon(const char* name);
