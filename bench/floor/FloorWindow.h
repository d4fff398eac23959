#pragma once

#include <QMainWindow>

class QLineEdit;

// What any Qt calculator of this shape costs: the same menu, labels, boxes, panel, sizes, fonts
// and colours, with no calculation, no settings file and no help window.
class FloorWindow : public QMainWindow {
 public:
  FloorWindow();
  QLineEdit* CouponBox() const { return couponBox_; }

 private:
  QLineEdit* couponBox_ = nullptr;
};
