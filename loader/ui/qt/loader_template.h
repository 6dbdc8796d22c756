#pragma once
// Dialog template 102 of the loader, control for control, written at build
// time from quenlar.rc.
#include "app/qt/dialog_template.h"

extern const DialogTemplate LOADER_DIALOG_TEMPLATE;
