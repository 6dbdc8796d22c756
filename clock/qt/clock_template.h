#pragma once
// Dialog template 102 of the clock tool: one visible button, the rest hidden.
// Written at build time from tessaloom.rc.
#include "app/qt/dialog_template.h"

extern const DialogTemplate CLOCK_DIALOG_TEMPLATE;
