/*
 * Draws the lamp from a picture kept in memory. A bitmap number is turned into that picture once,
 * when LoadBitmaps is called, and a paint only copies it into the button, scaled down if need be.
 * Number and picture are set together, so Bitmap() agrees with what is shown after the next
 * repaint.
 */
#include "loader/ui/qt/status_lamp.h"

#include <QPainter>
#include <algorithm>

#include "loader/ui/loader_dialog.h"

namespace {

QColor DiscColour(int bitmap) {
  switch (bitmap) {
    case IDB_STATUS_FAILED: return QColor(0xFF, 0x00, 0x00);
    case IDB_STATUS_DONE: return QColor(0x00, 0xFF, 0x00);
    default: return QColor(0xFF, 0xFF, 0x00);
  }
}

constexpr QRgb LIGHT_GREY = 0xFFC0C0C0;
constexpr int DISC_MARGIN = 4;

}  // namespace

QImage StatusPicture(int bitmap) {
  QImage picture(STATUS_BITMAP_SIZE, STATUS_BITMAP_SIZE, QImage::Format_RGB32);
  picture.fill(LIGHT_GREY);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(DiscColour(bitmap));
  // 48 - 2 * 4 leaves a disc 40 pixels across, with a grey rim of 4 pixels.
  const int diameter = STATUS_BITMAP_SIZE - 2 * DISC_MARGIN;
  painter.drawEllipse(DISC_MARGIN, DISC_MARGIN, diameter, diameter);
  return picture;
}

StatusLamp::StatusLamp(QWidget* parent) : QAbstractButton(parent) { LoadBitmaps(IDB_STATUS_DONE); }

void StatusLamp::LoadBitmaps(int bitmap) {
  bitmap_ = bitmap;
  picture_ = StatusPicture(bitmap);
  update();
}

void StatusLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // In a dialog shrunk to fit the screen the lamp shrinks with the rest
  // instead of losing its lower part.
  const int side = std::min({width(), height(), STATUS_BITMAP_SIZE});
  painter.drawImage(QRect(0, 0, side, side), picture_);
}
