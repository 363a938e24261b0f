#pragma once
// How the device keeps the documents folder, and files the player keeps outside the game: whether what
// the game wrote there has reached the device's storage, whether the device keeps it for good, and a
// file handed to the player (export) or taken from them (import). On the desktop the folder is a folder
// on disk and the player's files live in it; in a browser the folder is saved to IndexedDB, a file is
// a download and the player picks one with the browser's file picker.
//
// It never reads or writes the game's own files, and never hands over a file the player did not ask
// for: only the calls below, each started by the player.
#include <cstddef>
#include <functional>
#include <string>

namespace eng {

// Whether every file the game wrote in the documents folder has reached the device's storage.
// The desktop's writes are done when they return (a failed write is the store's to report); in a
// browser a save can wait or fail (and is tried again).
enum class Written { Yes, NotYet, Never };
Written documentsWritten();

// Whether the device keeps the documents folder until the player removes it. A browser may clear a
// site's storage under pressure unless asked not to; the answer can come a moment after the ask.
enum class Kept { ForGood, MayBeCleared, NotSaved, NotKnown };
Kept documentsKept();
// Asks the device to keep the documents folder for good (nothing on the desktop).
void keepDocumentsForGood();

// Hands `contents` to the player as the file `name`: on the desktop written in `folder` (whole, or not
// at all), in a browser downloaded. Returns where it went (a path, or "your downloads"), or "" with
// `error` set.
std::string offerFile(const std::string& folder, const std::string& name, const std::string& contents,
                      std::string& error);

// A file of the player's, at most `maxBytes`: on the desktop `folder`/`name`, read at once; in a
// browser the one the player picks (`done` runs at a later frame, or never when the picker is closed
// without a file). `done(ok, contents, error)` runs on the game thread.
using FileTaken = std::function<void(bool ok, const std::string& contents, const std::string& error)>;
void askForFile(const std::string& folder, const std::string& name, std::size_t maxBytes, FileTaken done);
// Where askForFile reads from on this device, for the screen ("" in a browser: the picker).
std::string askedFileWhere(const std::string& folder, const std::string& name);

}  // namespace eng
