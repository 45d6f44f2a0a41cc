// Pawn structure, the pawn hash, passed pawns and the pawn race.
#include <gtest/gtest.h>

#include <vector>

#include "eval/pawns.h"
#include "eval/stage.h"
#include "position/board.h"
#include "tests/test_support.h"

namespace {

// Returns the squares of a side's pawn-slot set, lowest slot first.
std::vector<int> squares_of(const SideRecord *side, uint32_t set) {
    std::vector<int> out;
    for (int slot = 1; slot <= 16; slot++)
        if (set & (1u << (slot - 1))) out.push_back(slot_record(side, slot)->square);
    return out;
}

TEST(EvalPawns, IslandAndIsolatedTables) {
    start_engine();
    init_pawn_tables();
    const struct {
        uint32_t files;
        int islands;
        uint32_t isolated;
    } cases[] = {
        {0x00, 0, 0x00},
        {0x01, 0, 0x01},
        {0x03, 0, 0x00},
        {0x05, -5, 0x05},
        {0x15, -20, 0x15},
        {0x55, -50, 0x55},
        {0x19, -2, 0x01},  // a, d-e: two islands halved with both centre
                           // files
        {0x5A, -10, 0x42}, // b, d-e, g: three islands halved
        {0xFF, -5, 0x00},  // all eight files: one island, yet -5
        {0x7F, 0, 0x00},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files);
        EXPECT_EQ(island_score[c.files], c.islands);
        EXPECT_EQ(isolated_files[c.files], c.isolated);
    }
}

TEST(EvalPawns, StructureScores) {
    const struct {
        const char *fen;
        int end;
        int white, black;
    } cases[] = {
        // Pawns a2, e2 alone: islands -5, isolated on half-open files -10 - 4 = -14,
        // per file -15 + (3 + 2 - 0) = -10.
        {"4k3/8/8/8/8/8/P3P3/4K3 w", 0, -39, 0},
        // The per-file sum is scaled by 32/16 in a pure endgame: -30 + 5 per file.
        {"4k3/8/8/8/8/8/P3P3/4K3 w", 4, -69, 0},
        // Blocked by enemy pawns on the same files: no half-open terms.
        {"4k3/p3p3/8/8/8/8/P3P3/4K3 w", 0, -35, -35},
        // Doubled isolated a-pawns on a half-open file: -12 - 40, -12 - 40, two pawns -15, + 3 + 3.
        {"4k3/8/8/8/8/P7/P7/4K3 w", 0, -128, 0},
        // A chain c2-d3: d3 is supported from behind, c2 has nothing beside or behind it.
        {"4k3/8/8/8/8/3P4/2P5/4K3 w", 0, (-15 + 3 + 2) + (4 + 3 + 3), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        stage_open = 0, stage_end = c.end, stage_middle = 4 - c.end;
        EXPECT_EQ(pawn_structure(&white_side), c.white);
        EXPECT_EQ(pawn_structure(&black_side), c.black);
    }
}

TEST(EvalPawns, BackwardPawnOnAHalfOpenFile) {
    // White d2 with c3 beside-behind missing; black pawn e4 attacks d3; the d-file is half-open.
    ASSERT_TRUE(setup_position("4k3/8/8/8/2P1p3/8/3P4/4K3 w"));
    stage_open = 0, stage_middle = 4, stage_end = 0;
    // File c: c4 unsupported -15, half-open + 3 + 4.  File d: d2 unsupported -15, backward
    // (d3 attacked by e4) 2 - 8, half-open + 3 + 2 - 1 for the black pawn on the e-file.
    EXPECT_EQ(pawn_structure(&white_side), (-15 + 7) + (-15 - 6 + 4));
}

TEST(EvalPawns, PassedPawnSets) {
    const struct {
        const char *fen;
        std::vector<int> white;
        uint32_t files;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w", {85}, 0x10},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w", {}, 0x00},   // d4 guards e3-e4 from the side
        {"4k3/4p3/8/8/8/8/4P3/4K3 w", {}, 0x00},   // blocked on its file
        {"4k3/8/8/8/8/4P3/4P3/4K3 w", {75}, 0x10}, // the rear pawn of a doubled pair is not passed
        {"4k3/3pP3/8/8/8/8/8/4K3 w", {35}, 0x10},  // the 7th rank is always passed
        {"4k3/8/8/8/8/8/P1P5/4K3 w", {81, 83}, 0x05},
        {"4k3/8/8/8/3N4/8/4P3/1N2KN2 w", {85}, 0x10}, // the third knight in a pawn slot is no pawn
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        uint32_t files = 0xFFFF;
        uint32_t passed = passed_pawns(&white_side, &files);
        EXPECT_EQ(squares_of(&white_side, passed), c.white);
        EXPECT_EQ(files, c.files);
    }
}

TEST(EvalPawns, RaceBonus) {
    const struct {
        const char *fen;
        int white;
    } cases[] = {
        {"4k3/1P6/8/8/8/8/8/4K2n w", 512},        // free promotion square nobody covers
        {"4k3/1P6/8/8/8/8/8/1r2K2n w", 240},      // a rook behind it on its file
        {"4k3/KP6/8/8/8/8/8/1r5n w", 256},        // the king covers b8 as often as the rook
        {"1n2k3/1P6/8/8/8/8/8/4K3 w", 240},       // promotion square occupied
        {"4k3/8/2PP4/8/8/8/8/4K2n w", 512},       // two pawns side by side on the 6th
        {"4k3/8/2P5/8/8/8/8/4K2n w", 64},         // one pawn on the 6th
        {"8/8/8/8/8/8/P7/4K2k w", (20 - 5) * 32}, // lone king: dp 6 - 1 tempo, dk 7
        {"8/8/8/8/8/8/P7/4K2k b", 0},             // without the tempo dp 6 is not below dk - 1
        {"8/8/1k6/8/8/8/P7/4K3 w", 0},            // king close enough
        {"4k3/8/8/8/8/8/8/4K3 w", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        EXPECT_EQ(pawn_race(&white_side), c.white);
    }
}

TEST(EvalPawns, HashHitEqualsFreshComputation) {
    ASSERT_TRUE(setup_position("4k3/pp3ppp/8/3p4/8/2P5/PP3PPP/4K3 w"));
    stage_open = 0, stage_middle = 1, stage_end = 3;
    PawnHashEntry &e = pawn_hash[pawn_key % PAWN_HASH_SIZE];
    e.key = pawn_key ^ 1; // a miss
    int white = pawn_terms(&white_side), black = pawn_terms(&black_side);
    EXPECT_EQ(e.key, pawn_key);
    EXPECT_EQ(e.white_score, pawn_structure(&white_side));
    EXPECT_EQ(e.black_score, pawn_structure(&black_side));
    EXPECT_EQ(pawn_terms(&white_side), white); // a hit
    EXPECT_EQ(pawn_terms(&black_side), black);
    // The cache does not know stage_end: a hit keeps the stored structure.
    int16_t stored = e.white_score;
    stage_middle = 0, stage_end = 4;
    pawn_terms(&white_side);
    EXPECT_EQ(e.white_score, stored);
    EXPECT_NE(pawn_structure(&white_side), stored);
}

TEST(EvalPawns, PassedPawnTermsInTheEndgame) {
    // A lone white e-pawn on e5, no enemy pawns, weights 0 0 4.
    ASSERT_TRUE(setup_position("4k3/8/8/4P3/8/8/8/4K3 w"));
    stage_open = 0, stage_middle = 0, stage_end = 4;
    prepare_evaluation();
    const PieceRecord *pawn = piece_table[board_index[55]];
    int structure = pawn_structure(&white_side);
    // (1 + 2) << 4, then the unattacked passer's value times stage_end; no sliders for black,
    // but only one file.
    EXPECT_EQ(pawn_terms(&white_side), structure + (3 << 4) + pawn->square_value[55] * 4);
    // Two pawns far apart against knights alone: (h - l)^2 on top.
    ASSERT_TRUE(setup_position("4k1n1/8/8/8/8/8/P6P/4K3 w"));
    stage_open = 0, stage_middle = 0, stage_end = 4;
    prepare_evaluation();
    int base = pawn_structure(&white_side) + (4 << 4);
    for (int sq : {81, 88})
        base += piece_table[board_index[sq]]->square_value[sq] * 4;
    EXPECT_EQ(pawn_terms(&white_side), base + 49);
}

} // namespace
