#include "app/qt/program_icon.h"

#include <QFile>

namespace {

constexpr int ICON_SIZES[] = {16, 24, 32, 48, 256};

}  // namespace

QIcon ProgramIcon(const char* name) {
  QIcon icon;
  for (int size : ICON_SIZES) {
    const QString path = QStringLiteral(":/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(name));
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon.isNull() ? QIcon::fromTheme(QLatin1String(name)) : icon;
}
