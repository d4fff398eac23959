// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

// What a screen reader says of its own accord when the window changes beside the box being typed
// in: new results, a box that turned red. A screen reader speaks only for the focused box when its
// name or description changes, and this toolkit's change events carry the box where the reader
// looks for the new text; a notification that shows is spoken wherever it is. It takes no room.
class Announcer : public QWidget {
  Q_OBJECT

 public:
  explicit Announcer(QWidget* parent);

  // Says text once the change under way is done, after what was asked before it; a later text on
  // the same subject replaces the earlier one, and an empty one withdraws it.
  void Say(const QString& subject, const QString& text);

  // For QAccessible::installFactory.
  static QAccessibleInterface* CreateAccessible(const QString& className, QObject* object);

 private:
  void Announce();

  QList<QPair<QString, QString>> pending_;  // subject and text, in the order first asked
  bool queued_ = false;
};
