#pragma once
// The status lamp, an owner-drawn button: it shows one of the three status
// bitmaps at its top left, as a bitmap button does, and has no click handler.
#include <QAbstractButton>
#include <QImage>

inline constexpr int STATUS_BITMAP_SIZE = 48;

// Bitmap 132, 133 or 136: a filled disc of pure red, green or yellow on light
// grey, 48 x 48 pixels in 16 colours, as the Win32 dialog's bitmaps are drawn
// (no smoothing). Any other number gives the yellow one.
QImage StatusPicture(int bitmap);

class StatusLamp : public QAbstractButton {
 public:
  explicit StatusLamp(QWidget* parent = nullptr);
  void LoadBitmaps(int bitmap);
  int Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int bitmap_ = 0;
  QImage picture_;
};
