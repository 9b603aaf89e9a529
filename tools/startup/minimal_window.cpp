// The peer of the start-up benchmark: the least a Qt program with the main window's
// widgets costs to show. A main window with a tool bar holding ten tool buttons, a
// recorder-like panel of buttons and labels, a voice group (combo box and slider), an
// MDI area and a free-text child (five buttons and a memo); with ORVANE_REPORT_SHOWN=1 it
// reports its first showing on stderr in the program's words.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class MinimalWindow : public QMainWindow {
 protected:
  void showEvent(QShowEvent* event) override {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (const char* report = std::getenv("ORVANE_REPORT_SHOWN"); report && std::strcmp(report, "1") == 0)
      std::fprintf(stderr, "minimal: main window shown\n");
  }

 private:
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MinimalWindow window;
  auto* bar = new QToolBar(&window);
  window.addToolBar(bar);
  for (int i = 0; i < 10; ++i) bar->addWidget(new QToolButton(bar));

  auto* panel = new QWidget(bar);
  auto* grid = new QGridLayout(panel);
  for (int i = 0; i < 14; ++i) {
    if (i % 2)
      grid->addWidget(new QPushButton(QStringLiteral("Rec"), panel), i / 4, i % 4);
    else
      grid->addWidget(new QLabel(QStringLiteral("00:00"), panel), i / 4, i % 4);
  }
  bar->addWidget(panel);

  auto* voices = new QGroupBox(&window);
  auto* voiceRow = new QHBoxLayout(voices);
  voiceRow->addWidget(new QComboBox(voices));
  bar->addWidget(voices);
  bar->addWidget(new QSlider(Qt::Horizontal, bar));

  auto* mdi = new QMdiArea(&window);
  window.setCentralWidget(mdi);
  auto* child = new QMdiSubWindow;
  auto* body = new QWidget(child);
  auto* column = new QVBoxLayout(body);
  auto* strip = new QHBoxLayout;
  for (int i = 0; i < 5; ++i) strip->addWidget(new QToolButton(body));
  column->addLayout(strip);
  column->addWidget(new QPlainTextEdit(body), 1);
  child->setWidget(body);
  mdi->addSubWindow(child);
  child->show();

  window.showMaximized();
  return app.exec();
}
