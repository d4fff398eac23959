// SPDX-License-Identifier: MIT
#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <algorithm>

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
  setObjectName("announcer");
  setGeometry(0, 0, 0, 0);
}

QAccessibleInterface* Announcer::CreateAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("Announcer") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

void Announcer::Say(const QString& subject, const QString& text) {
  const auto same = [&subject](const QPair<QString, QString>& asked) { return asked.first == subject; };
  const auto asked = std::find_if(pending_.begin(), pending_.end(), same);
  if (text.isEmpty()) {
    if (asked != pending_.end()) pending_.erase(asked);
    return;
  }
  if (asked != pending_.end()) {
    asked->second = text;
  } else {
    pending_.push_back({subject, text});
  }
  // Once the event loop turns: a change sets several boxes, and the reader hears them as one.
  if (!queued_) {
    queued_ = true;
    QMetaObject::invokeMethod(this, &Announcer::Announce, Qt::QueuedConnection);
  }
}

// The notification names what is said, and shows again; a screen reader speaks it then.
void Announcer::Announce() {
  queued_ = false;
  QStringList texts;
  for (const auto& [subject, text] : pending_) texts << text;
  pending_.clear();
  if (texts.isEmpty() || !isVisible()) return;
  setAccessibleName(texts.join(". "));
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}
