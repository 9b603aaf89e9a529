#include "app/main/WidgetReport.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/Files.h"

namespace orvane {
namespace {

std::string Quoted(const QString& text) {
  if (text.isEmpty()) return "-";
  std::string out = "\"";
  for (char c : text.toStdString()) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The class name without its namespaces: "orvane::TTestoLibero" -> "TTestoLibero".
std::string ClassName(const QObject* object) {
  const char* name = object->metaObject()->className();
  const char* last = std::strrchr(name, ':');
  return last ? last + 1 : name;
}

std::string Name(const QObject* object) {
  const QString name = object->objectName();
  return name.isEmpty() ? "-" : name.toStdString();
}

// What the user reads on a widget: a caption, a button's or label's text, a message.
QString TextOf(const QWidget* w) {
  if (auto* box = qobject_cast<const QMessageBox*>(w)) return box->text();
  if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w)) return w->windowTitle();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
  return {};
}

void AddLine(std::string& out, const std::string& cls, const std::string& name, QRect r, bool enabled, bool visible,
             const QString& text) {
  out += cls + ' ' + name + ' ' + std::to_string(r.x()) + ' ' + std::to_string(r.y()) + ' ' +
         std::to_string(r.width()) + ' ' + std::to_string(r.height()) + ' ' + (enabled ? '1' : '0') + ' ' +
         (visible ? '1' : '0') + ' ' + Quoted(text) + '\n';
}

void AddWidget(std::string& out, const QWidget* w) {
  const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
  AddLine(out, ClassName(w), Name(w), r, w->isEnabled(), w->isVisible(), TextOf(w));
}

// A menu's actions and those of its submenus; an action shown on a menu bar carries the
// place it has there.
void AddActions(std::string& out, const QList<QAction*>& actions, const QMenuBar* bar, int depth) {
  if (depth > 8) return;
  for (const QAction* action : actions) {
    if (action->isSeparator()) continue;
    QRect r;
    if (bar) r = QRect(bar->mapToGlobal(bar->actionGeometry(const_cast<QAction*>(action)).topLeft()),
                       bar->actionGeometry(const_cast<QAction*>(action)).size());
    AddLine(out, "QAction", Name(action), r, action->isEnabled(), action->isVisible(), action->text());
    if (const QMenu* menu = action->menu()) AddActions(out, menu->actions(), nullptr, depth + 1);
  }
}

void WriteReport(const std::string& path) {
  const std::string text = WidgetReportText();
  // Written beside and renamed over, so that a reader never sees half a report.
  const std::string partial = path + ".partial";
  platform::File file;
  const bool written = file.Open(partial, platform::File::Mode::Create) &&
                       file.Write(text.data(), text.size()) == static_cast<std::int64_t>(text.size());
  if (file.Close() && written) ::rename(partial.c_str(), path.c_str());
  else ::unlink(partial.c_str());
}

// Watches every window, MDI child and dialog being shown or closed, moved or resized (a
// window manager places and maximises windows after they are shown), or given a new
// caption (a page's title, a document's name), a control enabled or disabled, a key let go
// (so that the text of a name box follows what was typed), a window made active and the
// keyboard moving to another widget; the report is written once the events of the moment
// are handled, so that it shows the settled layout.
class WidgetReportFilter : public QObject {
 public:
  explicit WidgetReportFilter(std::string path) : QObject(qApp), path_(std::move(path)) {
    connect(qApp, &QApplication::focusChanged, this, [this] { Schedule(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Close || type == QEvent::Move ||
        type == QEvent::Resize || type == QEvent::WindowTitleChange || type == QEvent::EnabledChange ||
        type == QEvent::KeyRelease || type == QEvent::ActivationChange) {
      // Any receiver counts, and none is called: WebEngine's own objects pass through here
      // too, built without the type information a cast would need.
      (void)watched;
      Schedule();
    }
    return false;
  }

 private:
  void Schedule() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      WriteReport(path_);
    });
  }

  std::string path_;
  bool pending_ = false;
};

}  // namespace

std::string WidgetReportText() {
  std::string out;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    AddWidget(out, top);
    for (const QWidget* w : top->findChildren<QWidget*>()) {
      // A menu's own popup is reported through its actions.
      if (qobject_cast<const QMenu*>(w)) continue;
      AddWidget(out, w);
    }
    for (const QMenuBar* bar : top->findChildren<QMenuBar*>()) AddActions(out, bar->actions(), bar, 0);
  }
  const QWidget* focus = QApplication::focusWidget();
  // The window the keyboard is in: its multiple-document child, else its top-level window.
  // Controls of different windows share names (a document window's BitBtn2 and the tool
  // bar's), so that a test can tell them apart.
  const QWidget* holder = focus;
  while (holder && !holder->isWindow() && !qobject_cast<const QMdiSubWindow*>(holder)) holder = holder->parentWidget();
  out += "focuswindow " + (holder ? ClassName(holder) + ' ' + Name(holder) : std::string("- -")) + '\n';
  out += "focus " + (focus ? ClassName(focus) + ' ' + Name(focus) : std::string("- -")) + '\n';
  // The window that takes the keys. A dialog's name box can have the keyboard inside its
  // window before the window is made active: keys sent until then go elsewhere.
  const QWidget* active = QApplication::activeWindow();
  out += "activewindow " + (active ? ClassName(active) + ' ' + Name(active) : std::string("- -")) + '\n';
  return out;
}

void InstallWidgetReportFromEnvironment() {
  const char* path = std::getenv("ORVANE_REPORT_WIDGETS");
  if (!path || !*path || !qApp) return;
  qApp->installEventFilter(new WidgetReportFilter(path));
}

}  // namespace orvane
