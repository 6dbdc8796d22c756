// The programs' message boxes: wide enough for the whole caption in the
// title bar, however short the text, and for the whole text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "app/qt/message_box.h"
#include "qt_test_support.h"

namespace {

struct BoxCase {
  const char* name;
  const char* caption;
  const char* text;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxWidth : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxWidth, ShowsTheWholeCaptionAndText) {
  const QString caption = QString::fromUtf8(GetParam().caption);
  int width = 0, labelHeight = 0, neededHeight = -1;
  MessageBoxAnswerer answerer;
  answerer.BeforeAnswer([&](const SeenBox&) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      width = box->width();
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == box->text()) {
          labelHeight = label->height();
          neededHeight = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        }
    }
  });
  ShowMessageBox(nullptr, caption, GetParam().text);
  ASSERT_EQ(answerer.Boxes().size(), 1u);
  EXPECT_EQ(answerer.Boxes()[0].caption, caption);
  // A window manager's title bar holds the window's icon and its three
  // buttons (minimise, maximise, close) besides the caption, each about as
  // wide as the bar is high. Qt's own rule (the caption and 50 pixels) cut
  // the caption off.
  const QFontMetrics titleFont(QApplication::font());
  const int bar = std::max(QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), titleFont.height());
  EXPECT_GE(width, titleFont.horizontalAdvance(caption) + 4 * bar) << "the caption is cut off";
  // A window manager's title font can be wider than Qt's: under openbox a
  // box of 175 pixels showed "Tess…oom".
  EXPECT_GE(width, MESSAGE_BOX_LEAST_WIDTH) << "narrower than a window manager's title needs";
  EXPECT_GE(labelHeight, neededHeight) << "the text is cut off";
  EXPECT_GT(neededHeight, 0) << "no label with the text";
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxWidth,
    testing::Values(BoxCase{"ShortTextLoader", "Quenlar", "烧录超时!"}, BoxCase{"ShortTextClock", "Tessaloom", "OK"},
                    BoxCase{"LongCaption", "A program with a much longer name than either of ours", "烧录超时!"},
                    BoxCase{"LongText", "Tessaloom",
                            "未检测到设备\n第2行和第4行条码相同，请更改后再生成，然后再加载一次到扫描枪里面"}),
    [](const testing::TestParamInfo<BoxCase>& p) { return p.param.name; });

}  // namespace
