// SPDX-License-Identifier: GPL-3.0-or-later
// Positions that tests of several areas set up, each named once here.
#pragma once

// The published positions of move-path counts, full of castlings, pins,
// en-passant captures, checks and promotions.
inline constexpr const char* Kiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
inline constexpr const char* Position3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
inline constexpr const char* Position4 =
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
inline constexpr const char* Position5 =
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
inline constexpr const char* Position6 =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// After 1.e4: Black to move, White's en-passant mark on e3.
inline constexpr const char* AfterKingsPawn =
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// The two kings alone on their squares, White to move.
inline constexpr const char* BareKings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";

// A developed middlegame in which both sides may still castle either way;
// Black to move.
inline constexpr const char* BothMayCastle =
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R b KQkq - 0 1";
