// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-book-speed: the opening book lookup over the largest book the
// game reads, in the worst case.
//
//   morvelin-book-speed
//
// Writes a damaged book of BookSizeLimit bytes whose lines hold first moves
// in random order (so the lookup before the first move visits nearly every
// record), and times the computer's book lookup as White on it, with the
// reading of the file and on the bytes in memory (averages of five).
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/engine.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

void WriteWorstBook() {
    const char* const firstMoves[] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                                      "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                                      "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    std::string book;
    book.reserve(BookSizeLimit);
    uint32_t state = 1;
    while (book.size() + 80 <= BookSizeLimit) {
        state = state * 1103515245u + 12345u;
        std::string record = firstMoves[(state >> 16) % 20];
        record.resize(80, ' ');
        book += record;
    }
    book.resize(BookSizeLimit, ' ');
    std::ofstream(TheSearchControl.BookPath, std::ios::binary) << book;
}

} // namespace

int main() {
    char directory[] = "/tmp/morvelin-book-speed-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0) {
        std::perror("temporary directory");
        return 1;
    }
    if (!PlatformOpen("morvelin-book-speed")) return 1;
    OpenDisplay();
    WriteWorstBook();

    // The file read and the lookup, then the lookup alone on the bytes.
    std::ifstream file(TheSearchControl.BookPath, std::ios::binary);
    const std::string book((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    constexpr int Lookups = 5;
    double withFile = 0, inMemory = 0;
    for (int i = 0; i < 2 * Lookups; ++i) {
        G = GameState{};
        std::string error;
        SetPositionFromFen(InitialFen, 1, error);
        G.PlyCount = 2; // the book alone, without the built-in first moves
        G.SideToMove = -1;
        int16_t v[4] = {0, 0, 0, 0};
        const Clock::time_point start = Clock::now();
        if (i < Lookups)
            BookMove(v[0], v[1], v[2], v[3]);
        else
            BookMoveFrom(book, v[0], v[1], v[2], v[3]);
        (i < Lookups ? withFile : inMemory) += Milliseconds(Clock::now() - start);
        if (v[0] == 0) {
            std::fprintf(stderr, "the lookup gave no move\n");
            return 1;
        }
    }
    std::printf("Book of %zu bytes (%zu lines), first moves in random order\n", BookSizeLimit,
                BookSizeLimit / 80);
    std::printf("Lookup with reading the file: %.1f ms\n", withFile / Lookups);
    std::printf("Lookup on the bytes in memory: %.1f ms (the keys polled every 2048 records)\n",
                inMemory / Lookups);
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
