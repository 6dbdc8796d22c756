#pragma once
// The file picker's filter, written as "text|patterns|text|patterns||", as
// Qt's file dialog takes it: one "text (patterns)" per choice.
#include <QStringList>

QStringList NameFiltersOf(const char* filter);
