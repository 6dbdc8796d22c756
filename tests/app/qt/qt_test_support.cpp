/*
 * Lets the Qt tests go on while a dialog blocks. MessageBoxAnswerer polls with a timer, which also
 * fires inside a message box's nested loop; it records each box it finds, shows it to the hook and
 * then answers it. RunUntil turns the event loop until a condition holds. The rest are helpers for
 * screenshots, files, the virtual scanner and expected pixel positions.
 */
#include "qt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <fstream>
#include <iterator>

namespace {

constexpr int ANSWER_POLL_MS = 5;
constexpr int RUN_LIMIT_MS = 60000;
const char ANSWERED[] = "quenlarTestAnswered";

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer() {
  timer_.setInterval(ANSWER_POLL_MS);
  QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenBoxes(); });
  timer_.start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() { timer_.stop(); }

void MessageBoxAnswerer::AnswerOpenBoxes() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible() || box->property(ANSWERED).toBool()) continue;
    // Marked before the hook and the click, either of which may run events: the timer could then
    // come back here while the box is still up and record it twice.
    box->setProperty(ANSWERED, true);
    SeenBox seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.owner = box->parentWidget();
    seen.buttons = box->standardButtons();
    seen.hasIcon = box->icon() != QMessageBox::NoIcon;
    seen.modal = box->isModal();
    // Stored before the hook runs, so Boxes() already counts this box there. The hook gets the
    // local copy, which stays valid if the list grows.
    boxes_.push_back(seen);
    if (beforeAnswer_) beforeAnswer_(seen);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    else box->reject();
  }
}

std::vector<QString> MessageBoxAnswerer::Texts() const {
  std::vector<QString> texts;
  for (const SeenBox& box : boxes_) texts.push_back(box.text);
  return texts;
}

bool RunUntil(const std::function<bool()>& done) {
  // Looks again after every batch of events, not only once the queue has
  // drained: a worker's calls keep it full for as long as the job runs.
  QElapsedTimer clock;
  clock.start();
  QTimer tick;  // wakes the loop when nothing else does
  tick.start(ANSWER_POLL_MS);
  while (!done()) {
    if (clock.elapsed() > RUN_LIMIT_MS) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // processEvents() can leave deleteLater() requests waiting, so they are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

QString SaveScreenshot(QWidget& widget, const QString& name) {
  QString folder = qEnvironmentVariable("QUENLAR_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = QStringLiteral(QUENLAR_DEFAULT_SCREENSHOT_DIR);
  if (!QDir().mkpath(folder)) return QString();
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  return widget.grab().save(path, "PNG") ? path : QString();
}

std::unique_ptr<VirtualScanner> InstallVirtualScanner(const std::string& options) {
  VirtualOptions parsed;
  std::string error;
  // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_TRUE(ParseVirtualOptions(options, parsed, error)) << error;
  auto scanner = std::make_unique<VirtualScanner>(parsed);
  return scanner;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ExamplePath(const std::string& relative) { return std::string(QUENLAR_EXAMPLES_DIR) + "/" + relative; }

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy) {
  const QFontMetrics metrics(font);
  // The divisions are done in whole numbers before the result becomes a double, so the base unit
  // is a whole pixel count. With a base of 7, x = 17 gives 29.75 and rounds to 30.
  const double baseX =
      (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  const double baseY = metrics.height();
  auto round = [](double v) { return static_cast<int>(v + 0.5); };
  return QRect(round(x * baseX / 4), round(y * baseY / 8), round(cx * baseX / 4), round(cy * baseY / 8));
}
