/*
 * Enables the five reading buttons from a reading state, and builds the strip. Each added button
 * is created disabled, appended to the row layout and remembered with its look. Localize later
 * gives every remembered button its tool tip and either a text caption or a style icon.
 */
#include "app/reading/ReaderButtonStrip.h"

#include <QHBoxLayout>

#include "app/controls/WidgetText.h"
#include "app/reading/ReaderProtocol.h"

namespace orvane {

void ReaderButtons::ShowReadingStates(const ReaderButtonStates& states) const {
  TalButton1->setEnabled(states.read);
  TalButton2->setEnabled(states.pause);
  TalButton3->setEnabled(states.stop);
  TalButton4->setEnabled(states.previous);
  TalButton5->setEnabled(states.next);
}

ReaderButtonStrip::ReaderButtonStrip(QWidget* strip) : strip_(strip), row_(new QHBoxLayout(strip)) {
  row_->setContentsMargins(2, 2, 2, 2);
}

QToolButton* ReaderButtonStrip::Add(const char* name, ReaderButtonLook look) {
  auto* button = new QToolButton(strip_);
  button->setObjectName(QString::fromLatin1(name));
  button->setEnabled(false);
  row_->addWidget(button);
  buttons_.push_back({button, look});
  return button;
}

void ReaderButtonStrip::Localize() const {
  for (const Entry& e : buttons_) {
    e.button->setToolTip(WidgetMessage(e.look.hint));
    // A nonzero caption is shown as text only. Caption 0 uses the style's standard icon for
    // look.icon instead, as the page buttons do with SP_ArrowUp and SP_ArrowDown.
    if (e.look.caption != 0) {
      e.button->setText(WidgetMessage(e.look.caption));
      e.button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      e.button->setIcon(e.button->style()->standardIcon(e.look.icon));
    }
  }
}

}  // namespace orvane
