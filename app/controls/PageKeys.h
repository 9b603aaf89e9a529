#pragma once
// The keys that turn a settings dialog's pages.
class QTabWidget;
class QWidget;

namespace orvane {

// Ctrl+Tab turns pages to its next page and Ctrl+Shift+Tab to its previous one (round,
// passing disabled pages by) from wherever the keyboard is in window: the page control
// does it by itself only for keys that reach it, and a drop-down list takes them for
// itself while the buttons beside the pages are outside it. The keyboard stays where it
// was unless the page it was on is turned away.
void TurnPagesWithCtrlTab(QWidget* window, QTabWidget* pages);

}  // namespace orvane
