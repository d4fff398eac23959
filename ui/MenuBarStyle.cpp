// SPDX-License-Identifier: MIT
#include "MenuBarStyle.h"

#include <QStyleOptionMenuItem>

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  // The cast gives null for an option of another type, and such a control goes to the base style
  // unchanged.
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element == CE_MenuBarItem && item != nullptr && item->state.testFlag(State_Selected)) {
    // The caller's option is const, so the flag goes on a copy.
    QStyleOptionMenuItem chosen = *item;
    chosen.state |= State_Sunken;
    QProxyStyle::drawControl(element, &chosen, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}
