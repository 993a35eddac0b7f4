// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files: the text record lastgame.txt, the saved game
// tilanne.bin, the PGN files (files/pgn.h), and the byte, word and record
// access they and the opening book are built on. Every failure to write is a
// run-time failure with its number, thrown as RunTimeFailure and shown by the
// error screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/pgn.h"

struct RunTimeFailure {
    int16_t Number; // 7 out of memory, 57 device I/O, 61 disk full, 70 permission denied, ...
};
// The run-time failure number for a C errno value.
int16_t FailureNumberFromErrno(int error);

// --- Game record ---
void RecordMove(const std::string& fromCol, const std::string& fromRow, const std::string& toCol,
                const std::string& toRow, const std::string& note, int16_t colour);
// The comment that says normal play goes on (after the setup editor, and
// when the mate-solver mode is left).
inline constexpr char NormalPlayNote[] = "Norm.";
void WriteBoardDiagram();
// Creates lastgame.txt anew; the parameters line holds the command line's
// arguments as typed.
void WriteStartBlock(const std::string& commandLine);
void WriteContinueLine();
void WriteSetupLine();
void WriteEndLine();
void WriteBrakeLine();
void WriteSpeedLine(); // only when SecondsPerPosition is not 0
// A real number in the record's double format (" 2345", "-.5", " 1.25").
std::string DoubleNumberText(double value);

// --- Saved game ---
// flag: the code of the end screen through which the game was left; only a
// game saved with ResumableGameFlag (a quit during play, or the save before
// the setup editor) is resumed.
constexpr int16_t GameOverFlag = 0;
constexpr int16_t ResumableGameFlag = 1;
void SaveGame(int16_t flag);
enum class SavedGameLoad {
    PositionTaken, // a file written with ResumableGameFlag that passed every check
    NothingTaken,  // no game to resume: at most the colours were taken
    OtherFormat,   // a file of another format, now deleted; the program ends
};
// Throws RunTimeFailure when tilanne.bin is there but cannot be read.
SavedGameLoad LoadSavedGame();
// The same on the file's bytes, without touching the file (OtherFormat: the
// file is still to be deleted); SavedGameBytes gives the bytes SaveGame
// writes.
SavedGameLoad LoadSavedGameFrom(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> SavedGameBytes(int16_t flag);
// Removes what saves killed before they were complete left behind.
void RemoveInterruptedSaves();
int16_t FormatNumberOf(const std::string& modeText);

// --- File access (current directory) ---
void AppendTextFile(const std::string& path, const std::string& text);
void CreateTextFile(const std::string& path, const std::string& text);
// An absent file is created empty, as opening for byte access does; a file
// that cannot be created stays absent.
void CreateIfAbsent(const std::string& path);
// The first maxBytes bytes of a regular file (fewer when it is shorter).
// False with error 0 when the file is absent or not a regular file (a pipe
// or a device holds no data); false with the errno value when it exists but
// cannot be opened or read.
bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                    int& error);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Writes through a temporary file (".", the name, ".", six letters or
// digits and ".tmp") renamed over the old one, so a failure never leaves the old
// file destroyed and the new one half-written. The file written keeps the
// old file's mode, but is always readable and writable by its owner.
void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Removes the temporary files of ReplaceFile for path that a save killed
// before its rename left behind: regular files of that pattern only.
void RemoveLeftoverTemporaryFiles(const std::string& path);
// Appends in place (through a symbolic link, the mode kept), never reading
// the file. The old length goes first into a small journal; a failed write
// cuts the file back to it, and a start after an append cut short by a kill
// does the same (RepairInterruptedAppend), so the file only ever grows by
// the whole text.
void AppendFileSafely(const std::string& path, const std::string& text);
void RepairInterruptedAppend(const std::string& path);
// The last length bytes of a regular file; false when it is shorter, absent
// or cannot be read.
bool ReadFileTail(const std::string& path, size_t length, std::string& tail);
void DeleteFileIfPresent(const std::string& path);

// The current directory held by one running game: a second copy started in
// it must leave every file of the game alone. The lock is the system's own
// (flock on a lock file), so it goes with the process however that ends.
// A directory where the lock file cannot be made is not taken for one in
// use; the game's own writes report what is wrong there.
class GameDirectoryLock {
  public:
    GameDirectoryLock();
    ~GameDirectoryLock();
    GameDirectoryLock(const GameDirectoryLock&) = delete;
    GameDirectoryLock& operator=(const GameDirectoryLock&) = delete;
    bool InUseByAnother() const { return inUse_; }

  private:
    int fd_ = -1;
    bool inUse_ = false;
};
// The lock file's name, hidden beside the game's files.
extern const char* const GameDirectoryLockPath;
