#pragma once
// The dialogs' message boxes: the text, an OK button only, no icon, the
// program's name as caption. With an owner the box is modal to it.
#include <QString>
#include <QWidget>
#include <string_view>

void ShowMessageBox(QWidget* owner, const QString& caption, std::string_view text);
