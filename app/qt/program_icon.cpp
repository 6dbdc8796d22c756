#include "app/qt/program_icon.h"

#include <QDir>
#include <QFile>

QIcon ProgramIcon(const char* name) {
  QIcon icon;
  // One folder per size the icon is drawn in, "16x16" and so on.
  const QDir theme(QStringLiteral(":/icons/hicolor"));
  for (const QString& folder : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString path = theme.filePath(folder + QStringLiteral("/apps/%1.png").arg(QLatin1String(name)));
    if (QFile::exists(path)) icon.addFile(path);
  }
  return icon.isNull() ? QIcon::fromTheme(QLatin1String(name)) : icon;
}
