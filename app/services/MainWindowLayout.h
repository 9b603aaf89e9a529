#pragma once
// Where the main window and its first child go, as plain arithmetic on sizes in pixels.
namespace orvane {

struct WindowBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// The main window of a program started by a plug-in: a strip along the bottom of the
// screen, two fifths of its height, its bottom edge 35 pixels above the screen's.
inline WindowBounds BottomStripBounds(int screenWidth, int screenHeight) {
  const int height = (screenHeight / 5) * 2 - 2;
  return {0, screenHeight - height - 35, screenWidth - 2, height};
}

// The free-text window opened when the program starts without parameters, in the
// main window's MDI area.
inline WindowBounds FreeTextWindowBounds(int mainWidth, int mainHeight, int toolBarHeight) {
  return {20, 30, mainWidth - 50, mainHeight - toolBarHeight - 120};
}

}  // namespace orvane
