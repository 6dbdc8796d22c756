#pragma once
// Qt's own texts (the file picker's, the message boxes' buttons) in the
// user's language, as the system's dialogs are on Windows.
#include <QLocale>

class QCoreApplication;

// Loads Qt's translations for `locale` from Qt's translations folder and
// installs them in `application`. False when there are none for it (then
// Qt's texts stay English).
bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale = QLocale());
