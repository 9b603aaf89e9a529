#pragma once
// The files the plug-ins hand to the program: "ov4ie<n>.txt" (browser band) and
// "ov4out<n>.txt" (mail add-in), written directly into the system's temporary folder.
// The program deletes the file it was started on only when it is one of these, so a
// command line made by anything else cannot make it delete a user's file.
#include <string>

namespace orvane {

// True when path is absolute, its folder is the system's temporary folder itself (after
// resolving "." and ".." and links in the folder part), and its name is "ov4ie<n>.txt"
// or "ov4out<n>.txt" with <n> one or more decimal digits.
bool IsPluginHandOverFile(const std::string& path);

}  // namespace orvane
