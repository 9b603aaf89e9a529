#pragma once
// Names of the program's temporary texts in TmpDir, claimed so that programs running side
// by side never share one, and their deletion: this program's own at its end, those of
// programs that were killed at a start. Each program lists what it claimed in an owner
// mark of its own in the folder, held locked while it runs.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// A new "<n>.vtm" name in TmpDir, the first n from 0 that is free. The file is created
// (empty) by this call, so that programs started side by side never get the same name;
// the caller may overwrite it. When TmpDir cannot be written, the first free name is
// answered without a file and the caller's own create reports the failure. Empty when no
// name can be decided: another program holds the folder's lock (it is stopped, or keeps
// it past 2 s, the longest this waits), and any name could be one it is claiming.
std::string NewTempTextFileName();
// TmpDir + n for the first n from 0 for which TmpDir + n + suffix is free; the file
// TmpDir + n + suffix is created as by NewTempTextFileName. The caller appends its
// suffixes to the answer. Empty when no name can be decided, as for NewTempTextFileName.
std::string NewTempBaseName(std::string_view suffix);

// Deletes the "*.vtm" files that this process was handed by NewTempTextFileName and
// NewTempBaseName and still owns, and then this process's owner marks (see
// DeleteStaleTempTextFiles): a name this process gave up (it deleted the file) and
// another program took since is that program's now, and stays. A base name reserved with suffix
// owns "<base><suffix>" and the names its user made by putting an ending between base
// and suffix ("<base>i.vtm" for a base reserved with ".vtm"); the ending must not begin
// with a digit, so "<base>0.vtm" is another name, and a base reserved with "i.vtm" does
// not own "<base>.vtm". In a folder whose lock cannot be had (see NewTempTextFileName)
// nothing is deleted: the texts stay with the mark that claims them, for the next start
// to delete. Throws std::system_error for the first file that exists but could not be
// deleted, after trying all of them.
void DeleteTempTextFiles();

// Deletes the temporary texts of the program's own making in TmpDir ("<n>.vtm",
// "<n>i.vtm", and those names followed by "_" or by a number, as the converters make
// them beside a text) that no running program owns. Every program lists the names it
// takes, each with a claim number that grows from claim to claim in the folder, in an
// owner mark of its own there ("<pid>-<clock>.owner"), held locked while it runs. A text
// is owned by the latest claim of its name: when that claim's mark can be locked (its
// program was killed) the text is deleted, and the mark with it; a held mark's text
// stays, however old; a text no mark lists goes when it was last changed more than
// maxAgeSeconds ago. Only plain files are deleted, never links or folders; files that
// cannot be deleted are left. Without the folder's lock nothing is deleted: a later start
// cleans up.
void DeleteStaleTempTextFiles(std::int64_t maxAgeSeconds = 24 * 60 * 60);

}  // namespace orvane
