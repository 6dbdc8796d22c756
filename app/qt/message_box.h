#pragma once
// The dialogs' message boxes: the text, an OK button only, no icon, the
// program's name as caption. With an owner the box is modal to it.
#include <QString>
#include <QWidget>
#include <string_view>

// The box is at least MessageBoxMinimumWidth(caption) wide, so that the
// title bar shows the whole caption however short the text, and never
// narrower than MESSAGE_BOX_LEAST_WIDTH (in Qt's device-independent pixels).
inline constexpr int MESSAGE_BOX_LEAST_WIDTH = 200;
void ShowMessageBox(QWidget* owner, const QString& caption, std::string_view text);
int MessageBoxMinimumWidth(const QString& caption);
