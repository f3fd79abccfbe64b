#pragma once
// The news line: a red strip of scrolling white text over the clock field of the main window.
#include <QWidget>

class StatusBarTicker : public QWidget
{
    Q_OBJECT

  public:
    using QWidget::QWidget;
};
