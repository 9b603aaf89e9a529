/*
 * Builds the recorder panel as one row of three symbol buttons, each created disabled and without
 * keyboard focus, and gives reader windows two static helpers: one finds the panel from any widget
 * they hold, the other clicks a button only while it is enabled.
 */
#include "app/RecorderPanel.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace orvane {

bool RecordingActive = false;

namespace {

// With NoFocus, clicking a button leaves the keyboard in the reader window it was in.
QPushButton* AddButton(QWidget* panel, QHBoxLayout* row, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QString::fromLatin1(name));
  button->setEnabled(false);
  button->setFocusPolicy(Qt::NoFocus);
  row->addWidget(button);
  return button;
}

}  // namespace

RecorderPanel::RecorderPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RegSuoPan"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  // Symbols rather than words: the recorder's own texts and pictures come with it.
  BitBtn11 = AddButton(this, row, "BitBtn11", QString::fromUtf16(u"\u25CF"));
  BitBtn16 = AddButton(this, row, "BitBtn16", QString::fromUtf16(u"\u2016"));
  BitBtn13 = AddButton(this, row, "BitBtn13", QString::fromUtf16(u"\u25A0"));
}

bool RecorderPanel::PressIfEnabled(QAbstractButton* button) {
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

// The top-level window is tried first, for the case where the panel itself is the window;
// otherwise findChild searches all of that window's descendants and returns the first panel it
// finds.
RecorderPanel* RecorderPanel::Of(const QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* top = widget->window();
  if (auto* self = qobject_cast<RecorderPanel*>(top)) return self;
  return top ? top->findChild<RecorderPanel*>() : nullptr;
}

}  // namespace orvane
