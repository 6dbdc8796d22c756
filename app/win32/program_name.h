#pragma once
// The application's name: the program file's base name ("Quenlar" for
// Quenlar.exe). It is the caption of every message box.
#include <string>

std::wstring ProgramName();
