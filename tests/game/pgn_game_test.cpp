// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games through the program's own main loop, and the PGN files they
// leave: lastgame.pgn and games.pgn must be read by pgn-extract without a
// word and played by chess.js to the game's final position and result.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "files/pgn.h"
#include "support/pgn_readers.h"
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

class PgnGameTest : public PlayFixture {
  protected:
    // The game continues at the next start from the position; nothing of
    // it is in lastgame.pgn yet.
    static void SaveResumable(const std::string& fen, int16_t playerIsBlack, int16_t history = 0) {
        SetUpPosition(fen, playerIsBlack);
        G.PlyCount = 20;
        G.GamePhase = 1;
        G.HistoryCount = history;
        SaveGame(1);
        FullReset();
    }

    using Keys = PlayerKeys;

    static void Run(const Keys& keys) {
        HeadlessScriptKeys(keys.List);
        char name[] = "morvelin";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(RunProgram(1, argv), 0);
    }

    // Both readers agree with the game, and lastgame.pgn ends where it ended.
    static void ExpectReadersAgree() {
        EXPECT_EQ(PgnFaults(PositionFen()), "") << FileText("lastgame.pgn") << "\n--- games.pgn\n"
                                                << FileText("games.pgn");
    }

    static std::vector<ReadGame> KeptGames() {
        std::vector<ReadGame> games;
        EXPECT_EQ(ReadWithOtherReaders("games.pgn", games), "");
        return games;
    }
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(PgnGameTest, PromotionsOfEveryKindWithThePlayerOnEitherColour) {
    for (int16_t black = 0; black <= 1; ++black) {
        SCOPED_TRACE(black == 1 ? "player black" : "player white");
        const std::string fen =
            black == 0 ? "8/PPPP4/8/7k/8/8/8/K7 w - - 0 1" : "k7/8/8/8/7K/8/pppp4/8 b - - 0 1";
        SaveResumable(fen, black);
        Keys keys;
        keys.PlayerIsBlack = black;
        const char rank = black == 0 ? '8' : '1';
        const char from = black == 0 ? '7' : '2';
        auto promote = [&](char file, const std::vector<std::string>& choice) {
            keys.Play(std::string{file, from, file, rank}).Then(choice).Then({Enter});
        };
        promote('a', {Up});
        promote('b', {Down});
        promote('c', {Down, Down});
        promote('d', {});
        Run(keys.Then({Esc, Esc}));
        const std::string pgn = FileText("lastgame.pgn");
        for (const std::string& san :
             {std::string("a") + rank + "=N", std::string("b") + rank + "=R",
              std::string("c") + rank + "=B", std::string("d") + rank + "=Q"})
            EXPECT_TRUE(Has(pgn, san)) << san << " in\n" << pgn;
        EXPECT_TRUE(Has(pgn, "[SetUp \"1\"]\n[FEN \"" + fen.substr(0, fen.size() - 3) + "0 11\"]"))
            << pgn;
        ExpectReadersAgree();
    }
}

// Castling both ways and en passant as the player's first move in a resumed
// position, which the game starts afresh from with its FEN: the castling
// rights and the en-passant square are in it.
TEST_F(PgnGameTest, CastlingAndEnPassantWithThePlayerOnEitherColour) {
    struct Case {
        const char* Fen;
        int16_t Black;
        const char* Move;
        const char* San;
    };
    const char* const castling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const char* const castlingBlack = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
    const Case cases[] = {
        {castling, 0, "e1g1", "O-O"},
        {castling, 0, "e1c1", "O-O-O"},
        {castlingBlack, 1, "e8g8", "O-O"},
        {castlingBlack, 1, "e8c8", "O-O-O"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, "e5d6", "exd6"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 1, "d4e3", "dxe3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Fen) + " " + c.Move);
        SaveResumable(c.Fen, c.Black);
        Keys keys;
        keys.PlayerIsBlack = c.Black;
        Run(keys.Play(c.Move).Then({Esc, Esc}));
        const std::string pgn = FileText("lastgame.pgn");
        const std::string fen = c.Fen;
        EXPECT_TRUE(Has(pgn, "[FEN \"" + fen.substr(0, fen.size() - 3) + "0 11\"]")) << pgn;
        const std::string first = c.Black == 0 ? "11. " : "11... ";
        EXPECT_TRUE(Has(pgn, "\n\n" + first + c.San + " ")) << pgn;
        ExpectReadersAgree();
    }
}

TEST_F(PgnGameTest, MateAndStalemateByThePlayerAreResultsKeptInGames) {
    struct Case {
        const char* Fen;
        int16_t Black;
        const char* Move;
        const char* San;
        const char* Result;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, "a1a8", "Ra8#", "1-0"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, "a8a1", "Ra1#", "0-1"},
        {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", 0, "b5b6", "Qb6", "1/2-1/2"},
        {"7k/8/8/8/1q6/8/8/K7 b - - 0 1", 1, "b4b3", "Qb3", "1/2-1/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Fen) + " " + c.Move);
        std::filesystem::remove("games.pgn");
        std::filesystem::remove("lastgame.pgn");
        SaveResumable(c.Fen, c.Black);
        Keys keys;
        keys.PlayerIsBlack = c.Black;
        Run(keys.Play(c.Move).Then({Esc}));
        const std::string pgn = FileText("lastgame.pgn");
        EXPECT_TRUE(Has(pgn, std::string("[Result \"") + c.Result + "\"]")) << pgn;
        EXPECT_TRUE(Has(pgn, std::string(" ") + c.San + " " + c.Result + "\n")) << pgn;
        const std::vector<ReadGame> kept = KeptGames();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].Result, c.Result);
        ExpectReadersAgree();
    }
}

TEST_F(PgnGameTest, MateSolverMoveCarriesItsCommentAndWinsForTheComputer) {
    // White's harmless b4, then Black's Ra1#, found by the mate solver.
    SaveResumable("k7/r7/8/8/8/1P6/6PP/7K w - - 0 1", 0);
    Keys keys;
    Run(keys.Play("b3b4").Then({Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "11. b4 Ra1# {mate in 1} 0-1\n")) << pgn;
    ExpectReadersAgree();
}

// A move of the search carries what the search expects it to gain, in words
// that no reader takes for an evaluation; both readers keep them as they are.
TEST_F(PgnGameTest, SearchedMoveCarriesItsGainInWordsBothReadersKeep) {
    SaveResumable("4k3/3p4/8/8/8/8/3P4/4K3 w - - 0 1", 0);
    Keys keys;
    Run(keys.Play("d2d4").Then({Esc, Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    std::smatch found;
    ASSERT_TRUE(
        std::regex_search(pgn, found, std::regex(R"(\{(gain [+-]?\d+\.\d\d, \d+ pl(y|ies))\})")))
        << pgn;
    const std::string comment = found[1];
    EXPECT_FALSE(std::regex_search(pgn, std::regex(R"(\{[+-]?\d+\.\d\d/\d+)"))) << pgn;
    std::vector<ReadGame> games;
    ASSERT_EQ(ReadWithOtherReaders("lastgame.pgn", games), "");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].Comments, std::vector<std::string>{comment});
    // pgn-extract pads a comment with a blank inside each brace.
    const std::string copy = PgnExtractCopy("lastgame.pgn");
    EXPECT_TRUE(Has(copy, "{ " + comment + " }")) << copy;
    ExpectReadersAgree();
}

// The editor left with Page Down hands the move to the computer: a new game
// from that position, and the game so far kept.
TEST_F(PgnGameTest, SetupEditorStartsANewGameFromItsPosition) {
    Keys keys;
    Run(keys.Play("e2e4").Then({Esc, Esc}));
    HeadlessReset();
    FullReset();
    Run(Keys{}.Then({PageUp, PageDown, "0", Esc, Esc}));
    const std::vector<ReadGame> kept = KeptGames();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Plies, 2) << "e4 and the computer's answer";
    EXPECT_EQ(kept[0].Result, "*");
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "[SetUp \"1\"]")) << pgn;
    EXPECT_TRUE(Has(pgn, " b KQkq - 0 2\"]\n[PlyCount \"1\"]\n\n2... ")) << pgn;
    ExpectReadersAgree();
}

TEST_F(PgnGameTest, SetupEditorInMateSolverModeMatesAtOnce) {
    SaveResumable("k7/r7/8/8/8/1P6/6PP/7K w - - 0 1", 0);
    Run(Keys{}.Then({PageUp, PageDown, "1", Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "[FEN \"k7/r7/8/8/8/1P6/6PP/7K b - - 0 11\"]")) << pgn;
    EXPECT_TRUE(Has(pgn, "11... Ra1# {mate in 1} 0-1\n")) << pgn;
    // Nothing was played before the editor; the mate is the one game kept.
    const std::vector<ReadGame> kept = KeptGames();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Result, "0-1");
    ExpectReadersAgree();
}

// Space while the computer thinks: the text record says "(force using)",
// the PGN "{forced}". The player's half minute gives the computer time to
// think well past the Space.
TEST_F(PgnGameTest, MovePlayedOnSpaceIsMarkedForced) {
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"t", Idle},
                                                {Down, 30},
                                                {Enter, Idle},
                                                {Up, Idle},
                                                {Up, Idle},
                                                {Enter, Idle},
                                                {Space, 0.5},
                                                {Esc, Idle},
                                                {Esc, Idle}});
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(RunProgram(1, argv), 0);
    EXPECT_TRUE(Has(FileText("lastgame.txt"), "(force using)")) << FileText("lastgame.txt");
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "\n\n1. e4 ")) << pgn;
    EXPECT_TRUE(Has(pgn, " {forced} *\n")) << pgn;
    ExpectReadersAgree();
}

TEST_F(PgnGameTest, FullHistoryEndsTheGameWithoutAResult) {
    SaveResumable("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, HistorySize);
    Keys keys;
    Run(keys.Play("e1e2").Then({Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "11. Ke2 *\n")) << pgn;
    ASSERT_EQ(KeptGames().size(), 1u);
    ExpectReadersAgree();
}

// Backspace once the computer has answered: a comment at Black's move says
// who plays what from then on, and both tags name both players in order.
// The game left with Esc Esc goes on in the same file at the next start.
TEST_F(PgnGameTest, SidesChangedMidGameAndResumedAfterEscEsc) {
    Keys keys;
    Run(keys.Play("e2e4").Then({Backspace, Esc, Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "[White \"Player, then MORVELIN v:6.8\"]\n"
                         "[Black \"MORVELIN v:6.8, then Player\"]\n"))
        << pgn;
    EXPECT_TRUE(Has(pgn, "; sides changed: White MORVELIN v:6.8, Black Player} 2. ")) << pgn;
    EXPECT_TRUE(Has(pgn, "[PlyCount \"3\"]")) << pgn;
    EXPECT_FALSE(Has(pgn, "[FEN ")) << pgn;
    ExpectReadersAgree();

    HeadlessReset();
    FullReset();
    Keys more;
    more.PlayerIsBlack = 1;
    more.Row = 4; // the cursor was left on e4
    Run(more.Play("g8f6").Then({Esc, Esc}));
    const std::string resumed = FileText("lastgame.pgn");
    EXPECT_EQ(resumed.substr(0, pgn.find("[PlyCount")), pgn.substr(0, pgn.find("[PlyCount")));
    EXPECT_TRUE(Has(resumed, "[PlyCount \"5\"]")) << resumed;
    EXPECT_TRUE(Has(resumed, " Nf6 ")) << resumed;
    EXPECT_FALSE(std::filesystem::exists("games.pgn"));
    ExpectReadersAgree();
}

TEST_F(PgnGameTest, BackspaceBeforeTheFirstMoveGivesTheComputerWhiteFromTheStart) {
    Keys keys;
    keys.Then({Backspace});
    keys.PlayerIsBlack = 1;
    Run(keys.Play("b8c6").Then({Esc, Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "[White \"MORVELIN v:6.8\"]\n[Black \"Player\"]\n")) << pgn;
    EXPECT_TRUE(Has(pgn, " Nc6 ")) << pgn;
    EXPECT_FALSE(Has(pgn, "sides changed")) << pgn;
    ExpectReadersAgree();
}

TEST_F(PgnGameTest, NewGameKeepsTheOldOneAndAForeignLastGameIsNotTrusted) {
    Keys keys;
    Run(keys.Play("e2e4").NewGame().Play("d2d4").Then({Esc, Esc}));
    const std::vector<ReadGame> kept = KeptGames();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Plies, 2);
    EXPECT_EQ(kept[0].Result, "*");
    ExpectReadersAgree();

    // Another game's file in place of ours: the resumed game starts afresh
    // from where it stands.
    WriteFile("lastgame.pgn", "[Event \"?\"]\n[White \"Player\"]\n[Black \"MORVELIN v:6.8\"]\n"
                              "[Result \"*\"]\n[PlyCount \"1\"]\n\n1. c4 *\n\n");
    HeadlessReset();
    FullReset();
    Run(Keys{}.Then({Esc, Esc}));
    const std::string pgn = FileText("lastgame.pgn");
    EXPECT_TRUE(Has(pgn, "[SetUp \"1\"]\n[FEN \"rnbqkbnr/")) << pgn;
    EXPECT_TRUE(Has(pgn, "[PlyCount \"0\"]")) << pgn;
    ExpectReadersAgree();
}

} // namespace
