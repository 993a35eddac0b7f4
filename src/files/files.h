// The game's files: the text record lastgame.txt, the saved game
// tilanne.bin, and the byte, word and record access they and the opening
// book are built on. Every failure to write is a run-time failure with its
// number, thrown as RunTimeFailure and shown by the error screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunTimeFailure {
    int16_t Number; // 7 out of memory, 57 device I/O, 61 disk full, 70 permission denied, ...
};
// The run-time failure number for a C errno value.
int16_t FailureNumberFromErrno(int error);

// The command line as typed, copied into the record's parameters line.
// Set once by the program start; survives game resets.
extern std::string CommandLineText;

// --- Game record ---
void RecordMove(const std::string& fromCol, const std::string& fromRow, const std::string& toCol,
                const std::string& toRow, const std::string& note, int16_t colour);
// The comment that says normal play goes on (after the setup editor, and
// when the mate-solver mode is left).
inline constexpr char NormalPlayNote[] = "Norm.";
void WriteBoardDiagram();
void WriteStartBlock(); // creates lastgame.txt anew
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
SavedGameLoad LoadSavedGame();
int16_t FormatNumberOf(const std::string& modeText);

// --- File access (current directory) ---
void AppendTextFile(const std::string& path, const std::string& text);
void CreateTextFile(const std::string& path, const std::string& text);
// Length in bytes; an absent file is created empty first, as opening for
// byte access does.
int64_t FileLengthCreating(const std::string& path);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// The first maxBytes bytes (fewer when the file is shorter); false when the
// file cannot be opened. For files whose useful part is bounded.
bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);
// Writes through a temporary file renamed over the old one, so a failure
// never leaves the old file destroyed and the new one half-written.
void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
void DeleteFileIfPresent(const std::string& path);
// Record k (from 1) of fixed length; bytes beyond the end read as blanks.
// Returns false when the file cannot be opened.
bool ReadFixedRecord(const std::string& path, int64_t recordNumber, int recordLength,
                     std::string& record);
