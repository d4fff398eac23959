// SPDX-License-Identifier: MIT
#include "MessageBoxes.h"

#include <QCoreApplication>
#include <cstdio>

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QString& detail) {
  const bool shown = owner->isVisible();
  QMessageBox box(icon, title, text, QMessageBox::Ok, shown ? owner : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setDetailedText(detail);
  // Ok is the only button, so Escape or closing the box counts as Ok too; another result means it
  // ended unanswered.
  if (box.exec() != QMessageBox::Ok) {
    const QString message = title + ": " + text + (detail.isEmpty() ? QString() : "\n" + detail) + "\n";
    std::fputs(message.toLocal8Bit().constData(), stderr);
  }
  // Read again, as the window may have been hidden while the box's event loop ran.
  if (owner->isVisible()) owner->activateWindow();
}

void ShowFailure(QWidget* owner, const std::string& message, const std::string& detail) {
  QString text = QString::fromStdString(message);
  // Only a last character that sorts after '.' gets the stop: "failed" gains one, "failed." and
  // "failed!" don't.
  if (!text.isEmpty() && text.back() > QChar('.')) text += '.';
  ShowMessageBox(owner, QMessageBox::Critical, QCoreApplication::applicationName(), text,
                 QString::fromStdString(detail));
}
