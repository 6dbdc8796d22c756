#include "loader/ui/qt/file_filter.h"

QStringList NameFiltersOf(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList choices;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    if (text.isEmpty()) break;  // the "||" at the end
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));  // Qt separates patterns by blanks
    const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
    // Qt reads the patterns from the text's closing parentheses.
    choices << (text.endsWith(shown) ? text : text + QLatin1Char(' ') + shown);
  }
  return choices;
}
