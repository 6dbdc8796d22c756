#pragma once
// The Qt template that the build wrote from a program's resource script,
// row for row against the layout the Win32 resource is held to as well: a
// script the generator reads otherwise than the resource compiler (a
// default style, a NOT, a text) fails here and not only on Windows.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/qt/dialog_template.h"
#include "support/dialog_layouts.h"

inline void ExpectTemplateIsLayout(const DialogTemplate& got, const DialogLayout& want) {
  EXPECT_STREQ(got.caption, want.caption);
  EXPECT_EQ(got.cx, want.cx);
  EXPECT_EQ(got.cy, want.cy);
  EXPECT_EQ(got.fontPoints, 9);
  ASSERT_EQ(got.controls.size(), want.controls.size());
  for (std::size_t i = 0; i < want.controls.size(); ++i) {
    const ControlTemplate& c = got.controls[i];
    const LayoutControl& w = want.controls[i];
    SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(w.id) + " " + w.text);
    EXPECT_EQ(c.id, w.id);
    EXPECT_STREQ(c.className, w.className);
    EXPECT_STREQ(c.text, w.text);
    EXPECT_EQ(std::tie(c.x, c.y, c.cx, c.cy), std::tie(w.x, w.y, w.cx, w.cy));
    EXPECT_EQ(c.style, w.style) << std::hex << c.style << " instead of " << w.style;
  }
}
