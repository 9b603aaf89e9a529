#pragma once
// The row of buttons along the top of a reader window and the five reading buttons every
// reader window carries.
#include <QObject>
#include <QStyle>
#include <QToolButton>
#include <vector>

class QHBoxLayout;

namespace orvane {

struct ReaderButtonStates;

// What a button of the strip shows: its tool tip is message hint; it shows message
// caption as its text or, when caption is 0, the style's icon.
struct ReaderButtonLook {
  int hint = 0;
  int caption = 0;
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
};

// The reading buttons as both reader windows show them.
inline constexpr ReaderButtonLook kReadLook{15, 16};
inline constexpr ReaderButtonLook kPauseLook{17, 18};
inline constexpr ReaderButtonLook kStopLook{19, 20};
inline constexpr ReaderButtonLook kPreviousParagraphLook{40, 41};
inline constexpr ReaderButtonLook kNextParagraphLook{38, 39};

// The five reading buttons of a reader window, under their control names.
struct ReaderButtons {
  QToolButton* TalButton1 = nullptr;  // Read
  QToolButton* TalButton2 = nullptr;  // Pause
  QToolButton* TalButton3 = nullptr;  // Stop
  QToolButton* TalButton4 = nullptr;  // previous paragraph
  QToolButton* TalButton5 = nullptr;  // next paragraph

  // Enables the five as the reading state says.
  void ShowReadingStates(const ReaderButtonStates& states) const;
};

// Builds the strip: tool buttons laid out left to right in the order they are added, on a
// row with 2-pixel margins that the window may go on filling with other controls.
class ReaderButtonStrip {
 public:
  explicit ReaderButtonStrip(QWidget* strip);

  QHBoxLayout* Row() const { return row_; }

  // Adds a disabled button named name (its control name) that calls handler on window
  // when clicked; it shows look from Localize on.
  template <typename Window>
  QToolButton* Add(const char* name, ReaderButtonLook look, Window* window, void (Window::*handler)()) {
    QToolButton* button = Add(name, look);
    QObject::connect(button, &QToolButton::clicked, window, handler);
    return button;
  }

  // Adds the seven reading buttons of a reader window that reads by pages, in the order
  // they show: Read, Pause, previous and next paragraph, previous and next page, Stop.
  template <typename Window>
  void AddPageReadingButtons(Window* window) {
    window->TalButton1 = Add("TalButton1", kReadLook, window, &Window::TalButton1Click);
    window->TalButton2 = Add("TalButton2", kPauseLook, window, &Window::TalButton2Click);
    window->TalButton4 = Add("TalButton4", kPreviousParagraphLook, window, &Window::TalButton4Click);
    window->TalButton5 = Add("TalButton5", kNextParagraphLook, window, &Window::TalButton5Click);
    window->TalButton6 = Add("TalButton6", {48, 0, QStyle::SP_ArrowUp}, window, &Window::TalButton6Click);
    window->TalButton7 = Add("TalButton7", {49, 0, QStyle::SP_ArrowDown}, window, &Window::TalButton7Click);
    window->TalButton3 = Add("TalButton3", kStopLook, window, &Window::TalButton3Click);
  }

  // Gives every button its tool tip and its caption or icon.
  void Localize() const;

 private:
  QToolButton* Add(const char* name, ReaderButtonLook look);

  struct Entry {
    QToolButton* button;
    ReaderButtonLook look;
  };
  QWidget* strip_;
  QHBoxLayout* row_;
  std::vector<Entry> buttons_;
};

}  // namespace orvane
