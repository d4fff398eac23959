#include <QApplication>

#include "FirstPaint.h"
#include "ParvionU.h"
#include "ParvionhelpU.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  TParvionF ParvionF;
  TParvionFhelp ParvionFhelp;
  QObject::connect(&ParvionF, &TParvionF::helpRequested, &ParvionFhelp, &TParvionFhelp::ShowHelp);
  PaintWatcher firstPaint(&ParvionF, true);
  ParvionF.show();
  return application.exec();
}
