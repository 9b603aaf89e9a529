#pragma once
// The program's App Paths entry (HKLM), through which the plug-ins find the program: the
// value Path names the program's folder, without a trailing '/', and the program's file
// in it is "orvane". The program writes the entry itself at each start (nothing else
// installs it on Linux); the plug-ins only read it.
namespace orvane {

inline constexpr const char* kAppPathsKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Orvane.exe";
inline constexpr const char* kAppPathsValue = "Path";
inline constexpr const char* kMainProgramFile = "orvane";

}  // namespace orvane
