#pragma once
// Helpers of the Qt dialog tests: message boxes answered as they come up,
// waiting in the event loop, screenshots, and the virtual scanner.
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/virtual_scanner.h"

// Failing checks show Qt's texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// One message box as it was when it came up.
struct SeenBox {
  QString caption;
  QString text;
  QPointer<QWidget> owner;
  QMessageBox::StandardButtons buttons;
  bool hasIcon = false;
  bool modal = false;
};

// Answers every message box that comes up (OK) and remembers it, in order,
// for as long as it lives. The boxes come up in nested event loops, which
// run its timer.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  // Runs while each box is up, before it is answered.
  void BeforeAnswer(std::function<void(const SeenBox&)> hook) { beforeAnswer_ = std::move(hook); }
  const std::vector<SeenBox>& Boxes() const { return boxes_; }
  std::vector<QString> Texts() const;

 private:
  void AnswerOpenBoxes();

  QTimer timer_;
  std::vector<SeenBox> boxes_;
  std::function<void(const SeenBox&)> beforeAnswer_;
};

// Runs the event loop until `done` holds; false if it never did (the limit
// only stops a broken test from hanging, it is not a measure of speed).
bool RunUntil(const std::function<bool()>& done);

// Saves what `widget` shows as NAME.png in QUENLAR_SCREENSHOT_DIR (default:
// the build directory); returns the path, or empty when it failed.
QString SaveScreenshot(QWidget& widget, const QString& name);

// Where a template rectangle in dialog units lands in pixels, by the dialog
// manager's rule stated again for the tests: a quarter and an eighth of the
// font's base units, rounded to the nearest pixel.
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy);

// A virtual scanner with OPTIONS as --virtual takes them, installed as the
// platform; fails the test on bad options.
std::unique_ptr<VirtualScanner> InstallVirtualScanner(const std::string& options);

// What the file at `path` holds, byte for byte.
std::string ReadFileBytes(const std::string& path);

// The examples folder of the source tree.
std::string ExamplePath(const std::string& relative);
