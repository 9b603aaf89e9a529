#pragma once
// What the three plug-ins share to hand their work to the main program: the plug-ins'
// edition of the message table, the program's folder from its App Paths entry, the
// numbered hand-over file in the system's temporary folder, and the start of the
// program. No Qt: the file-manager extension links this alone.
#include <stdexcept>
#include <string>
#include <vector>

#include "common/AppPaths.h"

namespace orvane::platform {
class RegistryStore;
}

namespace orvane::plugins {

using orvane::kAppPathsKey;
using orvane::kAppPathsValue;

// Hand-over file stems and the switches that go with them.
inline constexpr const char* kBandStem = "ov4ie";
inline constexpr const char* kAddinStem = "ov4out";
inline constexpr const char* kBandSwitch = "/cdi";
inline constexpr const char* kAddinSwitch = "/cdl";

// Texts of the plug-ins' edition: the program's texts 1..233, the empty text outside.
std::string GetMessageText(int n);

// The value Path of the App Paths entry, from the store (or the user's registry); the
// empty text when the key or value is missing or anything fails.
std::string ReadProgramFolder(platform::RegistryStore& store);
std::string ReadProgramFolder();

// Creates the hand-over file folder + stem + n + ".txt" (folder ends with '/') for the
// first n from 1 whose name is free, and answers its full name. The file is created
// empty, mode 0600, with O_EXCL | O_NOFOLLOW, so a name taken meanwhile (by another
// plug-in, or by a file or link planted in the shared folder) is never written
// through: the next number is tried. Empty when the folder cannot be written.
std::string NewHandOverFileName(const std::string& folder, const std::string& stem);
// The same in the system's temporary folder, where the program accepts hand-over files.
std::string NewHandOverFileName(const std::string& stem);

// Writes text into a hand-over file made by NewHandOverFileName, replacing what it
// holds, never through a link. False when it cannot be written whole.
bool WriteHandOverFile(const std::string& path, const std::string& text);

// Starts the program folder + "orvane" (folder empty or ending with '/'; an empty folder
// leaves finding "orvane" to PATH) with args, one argument each: no file name can add a
// switch. The program is neither waited for nor checked.
void StartMainProgram(const std::string& folder, const std::vector<std::string>& args);

// A failed hand-over, carrying the text to show the user.
class HandOverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The end of a hand-over by the band or the add-in, after it has written file: a file
// that is missing or empty (the page or mail had no text) is removed and fails with text
// noTextMessage; an unregistered program folder removes the file and fails with text
// 226; otherwise the program is started with the file and switchArg.
void FinishHandOver(platform::RegistryStore& store, const std::string& file, const std::string& switchArg,
                    int noTextMessage);

}  // namespace orvane::plugins
