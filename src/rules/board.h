// SPDX-License-Identifier: GPL-3.0-or-later
// The shared data model: the board, the piece codes, the move stack, every
// game variable in one GameState value, and the chess-rules procedures.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Cell values of the board.
constexpr int16_t EmptySquare = 0;
constexpr int16_t Pawn = 1;
constexpr int16_t Knight = 2;
constexpr int16_t Bishop = 3;
constexpr int16_t Rook = 4;
constexpr int16_t Queen = 5;
constexpr int16_t King = 6;
constexpr int16_t EnPassantMark = 7;     // +7 the player's (row 3), -7 the computer's (row 6)
constexpr int16_t BorderCode = 100;      // frame cell, never a playing square
constexpr int16_t SelectionMarker = 200; // LastCaptured while the player has a piece selected

struct Move {
    int16_t FromCol;
    int16_t FromRow;
    int16_t ToCol;
    int16_t ToRow;
};

// The original list holds 2000 moves and never checks the bound; a deep line
// of wide positions can need more, so we reserve more and the generators
// treat a full stack as "no further moves" instead of writing past it.
constexpr int MoveStackSize = 6000;
// Where a question that only needs to know a side's moves lists them: the
// top of the move stack, which only the deepest search reaches, so the
// lists the game keeps between its turns stay as they are.
constexpr int16_t ScratchMoveEntry = MoveStackSize - 400;
constexpr int HistorySize = 200;
constexpr int HistoryWords = 17;

struct DirectionPair {
    int16_t DCol;
    int16_t DRow;
};

// Generation and attack order depends on these orders; they decide ties.
constexpr DirectionPair KnightJumps[8] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1},
                                          {-2, 1},  {2, 1},  {-1, 2},  {1, 2}};
constexpr DirectionPair KingDirs[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
constexpr DirectionPair RookDirs[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr DirectionPair BishopDirs[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Material scale: index by |code|; a capture onto an en-passant mark is worth a pawn.
constexpr int16_t PieceValue[8] = {0, 200, 600, 600, 1000, 1600, 0, 200};

// The game's phase as the book and the evaluation see it (GamePhase).
constexpr int16_t BookPhase = 0;       // the opening book is followed and MoveText grows
constexpr int16_t OutOfBookPhase = 1;  // set by the book when it has no move, and by the setup
constexpr int16_t MiddleGamePhase = 2; // from here on only the evaluation set-up raises it
constexpr int16_t EndgamePhase = 3;
constexpr int16_t LopsidedEndgamePhase = 4; // an endgame with a large material difference

// The mode texts shown at the top of the screen (ModeText): the version in
// normal play, and the mate-solver mode. The version text also gives the
// saved game its format number.
inline constexpr char NormalModeText[] = "v:6.8";
inline constexpr char SolveModeText[] = "Solve";
// The initial position, the player on White and to move.
inline constexpr char InitialFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// SolveCounter from this value on means mate-solver mode.
constexpr int16_t SolveModeCounter = 100;

// What a position holds besides its squares, its orientation and its
// history: whose move it is, the castling rights, the en-passant marks and
// the king caches. A move changes them together; its undo keeps them as one
// value and puts them back in one assignment.
struct PositionWide {
    int16_t SideToMove; // +1 the player, -1 the computer
    // CastleRight[side + 1][direction + 1], side and direction -1..1.
    int16_t CastleRight[3][3];
    int16_t PlayerMarkCol;
    int16_t ComputerMarkCol;
    int16_t PlayerKingCol, PlayerKingRow; // the king caches, hints only
    int16_t ComputerKingCol, ComputerKingRow;

    bool operator==(const PositionWide&) const = default;
};

// One position: what the rules need to generate and apply moves, and the
// history that decides repetitions. A copy is taken with `Position p = G;`
// and put back with SetPosition(p).
struct Position : PositionWide {
    // Board[col + 1][row + 1], col and row -1..10; use Cell(col, row).
    int16_t Board[12][12];
    int16_t PlayerIsBlack; // 0: column c is file c; 1: the board is stored turned

    // Positions since the last pawn move or change of sides:
    // PositionHistory[entry][word], entries 1..200, words 0..16 (word 1..17).
    int16_t HistoryCount;
    int16_t PositionHistory[HistorySize + 1][HistoryWords];

    bool operator==(const Position&) const = default;
};

// What a search changes as it runs: the position, the move lists and the
// interruption and count of examined positions. The rules and the search
// work on the calling thread's own (Working()): the game's thread on G, a
// helper thread of the search on a copy of the position taken when its part
// of the search began.
struct WorkingState : Position {
    // Move lists of the shell, the move selection and the search. Entries
    // numbered from 1; entry 0 is never used.
    Move MoveStack[MoveStackSize];
    int16_t InterruptFlag;
    double PositionCount;
};

// Every game variable: the position, and the working variables of the
// subsystems around it. FullReset is `G = GameState{}`; anything that must
// survive between games (screen, palette, command line) lives elsewhere.
struct GameState : WorkingState {
    // The game around the position: counted, recorded and saved.
    int16_t PlyCount;
    int16_t LastCaptured;
    int16_t LastComputerMove[4]; // fromCol, fromRow, toCol, toRow
    std::string ModeText;

    // Shell: main loop and move entry.
    int16_t FirstGame;
    int16_t NewGameRequested;
    std::string PendingKey;
    int16_t PromotionPiece;
    int16_t MoveListEnd;
    int16_t CursorCol, CursorRow;
    int16_t SelectedCol, SelectedRow;

    // Display: colour groups and clocks (single-precision seconds).
    int16_t PlayerColourBase;
    int16_t ComputerColourBase;
    float ClockStart;
    float PlayerClock;
    float ComputerClock;
    float LastClockUpdate;
    std::string ShownTime;

    // Engine: book, mate solver, search and evaluation.
    int16_t GamePhase;
    std::string MoveText; // the moves the book reads, while GamePhase is BookPhase
    int16_t SolveCounter;
    int16_t MateMoveLimit;
    int16_t SolverWidth;
    int16_t MaterialBalance;
    int16_t MoveScore;
    // How the computer's chosen move was found, for the PGN comments: the
    // plies of the search iteration it comes from, and the moves to the
    // mate the mate solver found (0 for a move of the search or the book).
    int16_t SearchPlies;
    int16_t MateInMoves;
    double PeakPositionCount;
    double SecondsPerPosition;
    // Evaluation tables, [col][row] with col and row 1..8.
    int16_t ComputerKingTable[9][9];
    int16_t ComputerPieceTable[9][9];
    int16_t ComputerPawnTable[9][9];
    int16_t PlayerKingTable[9][9];
    int16_t PlayerPieceTable[9][9];
    int16_t PlayerPawnTable[9][9];
};

extern GameState G;

// A pointer of a trivial type initialised with a constant, so reading it
// costs no call on first use in a thread, as a thread-local object would.
extern thread_local constinit WorkingState* ThreadWorkingState;
inline WorkingState& Working() {
    return *ThreadWorkingState;
}

inline void SetPosition(const Position& position) {
    static_cast<Position&>(G) = position;
}

// Puts the position in G back as it was when it goes out of scope: the
// rules' questions (FEN, SAN, legality) try moves on G and leave it as they
// found it. Their move lists go to the top of the move stack
// (ScratchMoveEntry), so nothing else of G changes.
class KeptPosition {
  public:
    KeptPosition() : kept_(G) {}
    ~KeptPosition() { SetPosition(kept_); }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

  private:
    Position kept_;
};

inline bool InSolveMode() {
    return G.ModeText == SolveModeText;
}

// A real becomes an integer by rounding to the nearest, halves to even (the
// default rounding mode). lrint rounds the same way and is one instruction.
inline int16_t Nearest(float x) {
    return static_cast<int16_t>(std::lrint(x));
}
inline int32_t NearestDouble(double x) {
    return static_cast<int32_t>(std::nearbyint(x));
}

inline int16_t& Cell(int col, int row) {
    return Working().Board[col + 1][row + 1];
}
inline int16_t& CastleRightOf(int side, int direction) {
    return Working().CastleRight[side + 1][direction + 1];
}

// Attack and check detection.
void FindComputerKing(int16_t& col, int16_t& row);
void FindPlayerKing(int16_t& col, int16_t& row);
int16_t ComputerInCheck();
int16_t PlayerInCheck();
int16_t CanCastle(int16_t direction);

// Legal move generation; appends at nextFree and advances it.
void GenerateComputerMoves(int16_t& nextFree);
void GeneratePlayerMoves(int16_t& nextFree);
// The legal moves of the side given by SideToMove.
inline void GenerateSideToMoveMoves(int16_t& nextFree) {
    if (G.SideToMove > 0)
        GeneratePlayerMoves(nextFree);
    else
        GenerateComputerMoves(nextFree);
}
// How many moves GenerateSideToMoveMoves would list, found without writing
// them (so without the move stack's bound).
int CountSideToMoveMoves();
// A side's own en-passant mark has had its use once the other side has
// answered; in play it may still stand until the shell clears it, and for
// its owner it would block a square. Takes it off the board.
void TakeOffOwnMark(int side);

// Move execution and position history.
// The flat index of a cell, (col + 1) * 12 + (row + 1), as a move's undo
// names its cells and the rules' inner loops walk them (board_index.h).
namespace board_index {
constexpr int ColumnStep = 12;
constexpr int Index(int col, int row) {
    return (col + 1) * ColumnStep + (row + 1);
}
constexpr int ColumnOf(int index) {
    return index / ColumnStep - 1;
}
constexpr int RowOf(int index) {
    return index % ColumnStep - 1;
}
} // namespace board_index
// What one move made by the rules of ApplyMove changed: the cells to show
// again, and everything UnmakeMove needs to restore the board and every game
// variable the move touched exactly. Cells are flat indexes (Index above);
// 0 means none.
struct MoveUndo {
    int16_t From, To;
    int16_t Moved, Captured;      // the codes on the from- and to-squares before the move
    int16_t VictimCell, Victim;   // the pawn taken en passant
    int16_t RookCellA, RookCellB; // the rook exchange of a castling: corner, and beside the king
    int16_t Promotion;            // the piece a pawn became, 0 for none
    int16_t MarkCell;             // the mark written by a double step
    int16_t OldMarkCell;          // the mover's own old mark taken off
    PositionWide Before;          // as it stood before the move
};
inline bool IsPieceCode(int16_t code) {
    return (code >= Pawn && code <= King) || (code >= -King && code <= -Pawn);
}
// A piece was taken: one on the target square, or the pawn behind an
// en-passant mark.
inline bool TakesPiece(const MoveUndo& changes) {
    return changes.VictimCell != 0 || IsPieceCode(changes.Captured);
}
// promotionPiece: the piece a player's pawn becomes on row 8 (a computer
// pawn always becomes a queen).
void MakeMove(const Move& move, MoveUndo& undo, int16_t promotionPiece = Queen);
void UnmakeMove(const MoveUndo& undo);
MoveUndo ApplyMove(const Move& move, int16_t promotionPiece = Queen);
// A move of the game itself: ApplyMove, and after a pawn's move the position
// history starts again. The caller records the new position once it is shown.
MoveUndo PlayMove(const Move& move, int16_t promotionPiece);
// The 17 words of a position's history entry.
void PackPosition(const Position& position, int16_t words[HistoryWords]);
// Appends the current position to PositionHistory. False when the history
// is full: nothing is stored, and the game is over.
bool RecordPosition();
int16_t PositionRepeats(int16_t& entry);
// Removes from the computer's moves 1 .. index - 1 those that would repeat a
// position a third time. False when the history is full, so that no trial
// position can be recorded: the list is untouched and the game is over.
bool FilterRepetitions(int16_t& index);

// Counts the move sequences of the given depth from the current position
// for the side given by SideToMove (a promotion counts once, as it is
// generated once), using MoveStack from firstFree on. Like the search it
// takes the side's own expired en-passant mark off first. Board and game
// variables are left as they were.
uint64_t Perft(int depth, int16_t firstFree);

// Square names as written in the record and MoveText ("e2"), honouring
// PlayerIsBlack.
std::string SquareName(int col, int row);
// Long algebraic name of a board move, e.g. "e2e4".
std::string MoveName(const Move& move);

// The position of a FEN (Board, PlayerIsBlack, SideToMove, castling rights,
// marks and king caches, no history), with the player holding the given
// colour (0 white, 1 black). On a malformed FEN returns false, leaves result
// untouched and says why in error. G is left as it was.
bool PositionFromFen(const std::string& fen, int16_t playerIsBlack, Position& result,
                     std::string& error);
// The full reset onto a position: every other game variable as a game set
// up from a position starts with it.
void StartFromPosition(const Position& position);
// PositionFromFen, then StartFromPosition; on a malformed FEN G is left
// untouched.
bool SetPositionFromFen(const std::string& fen, int16_t playerIsBlack, std::string& error);

// The notations other chess programs read, in real colours and squares
// whatever PlayerIsBlack says; G is left as it was. A side's own en-passant
// mark left from its previous move counts as gone.
// The current position as FEN with the two move counters given; the
// en-passant square only when the side to move can legally take there, the
// castling rights only where king and rook still stand at home.
std::string PositionFen(int halfmoveClock = 0, int fullmoveNumber = 1);
// A legal move of the side to move in SAN, with "+" or "#"; promotionPiece
// (2..5, its sign ignored) names the piece a pawn on the far row becomes.
// Empty when the move is not legal.
std::string SanOfMove(const Move& move, int16_t promotionPiece = Queen);
// The legal move of the side to move that san names (a check suffix and
// "!"/"?" marks are ignored); promotionPiece becomes 2..5 for a promotion,
// 0 otherwise. False when no legal move or more than one fits.
bool MoveFromSan(const std::string& san, Move& move, int16_t& promotionPiece);
// ApplyMove for a move as a game recorded it: a pawn of either side becomes
// the piece named (a queen when none is).
void PlayRecordedMove(const Move& move, int16_t promotionPiece);
// The same on positions given as FEN (see PositionFen), so that a game can
// be followed apart from the board in play. The move is in board
// coordinates for the orientation playerIsBlack; fenAfter carries the
// counters on. False when the FEN does not set up or the move is not legal.
bool PlayMoveOnFen(const std::string& fen, int16_t playerIsBlack, const Move& move,
                   int16_t promotionPiece, std::string& san, std::string& fenAfter);
// The position reached by the SAN moves from startFen; false, with the
// reason, at the first one that is not exactly one legal move.
bool FenAfterMoves(const std::string& startFen, const std::vector<std::string>& sanMoves,
                   std::string& fen, std::string& error);
// Every legal move of the side to move of a FEN in SAN, a promotion once for
// each piece; empty when the FEN does not set up.
std::vector<std::string> LegalSansOfFen(const std::string& fen);
// "1-0" or "0-1" when the side to move is checkmated, "1/2-1/2" when it is
// stalemated, "*" while it can move.
std::string ResultOfFen(const std::string& fen);
