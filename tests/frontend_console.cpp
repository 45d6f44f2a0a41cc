// The console game through the real binary with piped input: exact output.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sstream>

#include <string>

#include "tests/process.h"

namespace {

const std::string START_BOARD = "\n"
                                ":r:n:b:q:k:b:n:r:\n"
                                ":p:p:p:p:p:p:p:p:\n"
                                ": ::: ::: ::: :::\n"
                                "::: ::: ::: ::: :\n"
                                ": ::: ::: ::: :::\n"
                                "::: ::: ::: ::: :\n"
                                ":P:P:P:P:P:P:P:P:\n"
                                ":R:N:B:Q:K:B:N:R:\n"
                                "\n";

const std::string START_MOVES = "\n"
                                "g1-h3 f3 \n"
                                "b1-c3 a3 \n"
                                "a2-a3 a4 \n"
                                "b2-b3 b4 \n"
                                "c2-c3 c4 \n"
                                "d2-d3 d4 \n"
                                "e2-e3 e4 \n"
                                "f2-f3 f4 \n"
                                "g2-g3 g4 \n"
                                "h2-h3 h4 \n"
                                "\n";

const std::string FULL_HELP = "\n"
                              "  AN [Y/N] ........ analysis\n"
                              "  BD .............. show board\n"
                              "  BT [seconds] .... black's clock\n"
                              "  CL .............. clear board\n"
                              "  DB [Y/N] ........ search statistics\n"
                              "  EX .............. exit\n"
                              "  EZ [Y/N] ........ easy mode (ponder off)\n"
                              "  HT [positions] .. hash table size\n"
                              "  LI [name] ....... list game (name.LST)\n"
                              "  LO [name] ....... load game (name.POS)\n"
                              "  ML [moves] ...... move limit\n"
                              "  NG .............. new game\n"
                              "  PO position ..... set position (Forsyth notation)\n"
                              "  SA [name] ....... save game (name.POS)\n"
                              "  SM .............. show legal moves\n"
                              "  SQ sq=[p] ....... square=piece: SQ E1=K, SQ E8=k, SQ E5=, ...\n"
                              "  TB .............. take back\n"
                              "  TL [seconds] .... time limit\n"
                              "  UN .............. undo move & reply\n"
                              "  WT [seconds] .... white's clock\n"
                              "  YM .............. your move!\n"
                              "\n";

const std::string SHORT_HELP = "\n"
                               "Interactive commands:\n"
                               "\n"
                               "  NG ............. new game     YM ... your move!\n"
                               "  TL [#seconds] .. time limit   TB ... take back\n"
                               "  ML [#moves] .... move limit   BD ... show board\n"
                               "  AN [Y/N] ....... analysis     EX ... exit\n"
                               "\n"
                               "Type '?\?' for a full list of interactive commands.\n"
                               "\n"
                               "--------------------------------------------------\n"
                               "To run ZORNET as a WinBoard engine, add this line\n"
                               "to your engine list:\n"
                               "\n"
                               "  ZORNET xboard [-h<mb hash>] [-r<resign score>]\n"
                               "\n"
                               "Questions, comments -> zornet@example.org\n"
                               "\n";

// Returns the diagram of a board given as eight rows of eight Forsyth letters ('.' empty).
std::string diagram(const char *const rows[8]) {
    std::string text = "\n";
    for (int r = 0; r < 8; r++) {
        text += ":";
        for (int f = 0; f < 8; f++) {
            char c = rows[r][f];
            if (c == '.') c = (r + 2 + f + 1) % 2 == 0 ? ':' : ' ';
            text += c;
            text += ":";
        }
        text += "\n";
    }
    return text + "\n";
}

std::string settings(int tl, int ml, int wt, int bt, long ht) {
    return "TL " + std::to_string(tl) + "\nML " + std::to_string(ml) + "\nWT " + std::to_string(wt) +
           "\nBT " + std::to_string(bt) + "\nHT " + std::to_string(ht) + "\n";
}

// Compares two outputs line by line; a "WT n" or "BT n" line may show one second
// less than expected, since the running clock can tick between start and query.
::testing::AssertionResult same_but_for_a_clock_tick(const std::string &actual, const std::string &expected) {
    std::istringstream a(actual), e(expected);
    std::string la, le;
    int line = 0;
    while (true) {
        bool more_a = (bool)std::getline(a, la), more_e = (bool)std::getline(e, le);
        line++;
        if (!more_a && !more_e) return ::testing::AssertionSuccess();
        if (more_a != more_e) return ::testing::AssertionFailure() << "line count differs at line " << line;
        bool clock_line = le.size() > 3 && (le.compare(0, 3, "WT ") == 0 || le.compare(0, 3, "BT ") == 0) &&
                          la.compare(0, 3, le.substr(0, 3)) == 0;
        if (clock_line) {
            long want = atol(le.c_str() + 3), got = atol(la.c_str() + 3);
            if (got == want || got == want - 1) continue;
        }
        if (la != le)
            return ::testing::AssertionFailure() << "line " << line << ": '" << la << "' != '" << le << "'";
    }
}

} // namespace

TEST(FrontendConsole, PipeShowsNoBannerNoStatusAndTheGroupedMoveList) {
    ProgramRun run = run_piped({}, "sm\nex\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, START_BOARD + START_MOVES);
}

TEST(FrontendConsole, BoardDiagramAndHelpTextsAreExact) {
    ProgramRun run = run_piped({}, "bd\n??\n?\nhe\nHELP\n");
    EXPECT_EQ(run.status, 0); // the end of input ends the program normally
    EXPECT_EQ(run.output, START_BOARD + START_BOARD + FULL_HELP + SHORT_HELP + SHORT_HELP + SHORT_HELP);
}

TEST(FrontendConsole, ClockAndTableCommandsWithoutArgumentShowTheSettings) {
    ProgramRun run =
        run_piped({"-h1"}, "tl\nml\nwt\nbt\nht\ntl 60\nml 40\nwt 50\nbt 70\nht\nml all\nht 0\nht\n");
    std::string expected = START_BOARD;
    for (int i = 0; i < 5; i++)
        expected += settings(300, 101, 300, 300, 1000000);
    expected += settings(60, 40, 50, 70, 1000000);
    expected += settings(60, 101, 50, 70, 0);
    EXPECT_TRUE(same_but_for_a_clock_tick(run.output, expected));
}

TEST(FrontendConsole, AGameInEveryAcceptedMoveForm) {
    // Coordinate, piece-prefixed coordinate, algebraic, file and rank qualifiers, pawn captures.
    const char *after_opening[8] = {"r.bqkb.r", "pppn.ppp", "....pn..", "...p....",
                                    "...PP...", "..N..N..", "PPP..PPP", "R.BQKB.R"};
    ProgramRun run = run_piped({}, "e2e4\ne2-e4\ne6\nNg1-f3\nd5\nd4\nNf6\nNc3\nNbd7\nbd\nex\n");
    EXPECT_EQ(run.output, START_BOARD + diagram(after_opening));
}

TEST(FrontendConsole, CastlingWordsPromotionEnPassantAndQualifiers) {
    const struct {
        const char *input;
        const char *board[8];
    } rows[] = {
        // White castles with "OO" and black with '0-0-0'.
        {"po r3k2r/pppq1ppp/2n1bn2/4p3/4P3/5N2/PPPP1PPP/RNBQK2R\nOO\n0-0-0\nbd\n",
         {"..kr...r", "pppq.ppp", "..n.bn..", "....p...", "....P...", ".....N..", "PPPP.PPP", "RNBQ.RK."}},
        // En passant with 'exd6ep'.
        {"e4\nc5\ne5\nd5\nexd6ep\nbd\n",
         {"rnbqkbnr", "pp..pppp", "...P....", "..p.....", "........", "........", "PPPP.PPP", "RNBQKBNR"}},
        // 'e8q' promotes by a push, 'exd8=Q' by a capture.
        {"po 7k/4P3/8/8/8/8/8/4K3 w\ne8q\nbd\n",
         {"....Q..k", "........", "........", "........", "........", "........", "........", "....K..."}},
        {"po 3r3k/4P3/8/8/8/8/8/4K3 w\nexd8=Q\nbd\n",
         {"...Q...k", "........", "........", "........", "........", "........", "........", "....K..."}},
        // 'Nf3' is refused when two knights reach f3; 'N1f3' names the one.
        {"po 4k3/8/8/8/8/8/3N4/4K1N1\nNf3\nbd\n",
         {"....k...", "........", "........", "........", "........", "........", "...N....", "....K.N."}},
        {"po 4k3/8/8/8/8/8/3N4/4K1N1\nN1f3\nbd\n",
         {"....k...", "........", "........", "........", "........", ".....N..", "...N....", "....K..."}},
        // 'Bxc3' names no move; 'bxc3' is the pawn capture.
        {"po 4k3/8/8/8/8/2n5/1P1P4/4K3\nBxc3\nbxc3\nbd\n",
         {"....k...", "........", "........", "........", "........", "..P.....", "...P....", "....K..."}},
    };
    for (const auto &r : rows) {
        ProgramRun run = run_piped({}, r.input);
        EXPECT_EQ(run.output, START_BOARD + diagram(r.board)) << r.input;
    }
}

TEST(FrontendConsole, TakeBackUndoSkipNewGameAndClear) {
    const char *after_e4[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                               "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
    const char *empty[8] = {"........", "........", "........", "........",
                            "........", "........", "........", "........"};
    // TB takes one ply back, UN two; SK lets white pass, so that black plays e5 first.
    ProgramRun run = run_piped({}, "e4\ne5\ntb\nbd\nd5\nun\nbd\nsk\ne5\nbd\nng\ncl\n");
    const char *passed[8] = {"rnbqkbnr", "pppp.ppp", "........", "....p...",
                             "........", "........", "PPPPPPPP", "RNBQKBNR"};
    EXPECT_EQ(run.output,
              START_BOARD + diagram(after_e4) + START_BOARD + diagram(passed) + START_BOARD + diagram(empty));
}

TEST(FrontendConsole, SquareEditsAndPositionSetUp) {
    const char *edited[8] = {"........", "........", "........", "........",
                             "........", "........", "........", "....K..."};
    // 'SQ E1=K' puts a king, 'SQ I1=K' is off the board, 'SQ E5=' empties e5.
    ProgramRun run = run_piped({}, "cl\nsq e5=q\nsq E1=K\nSQ I1=K\nSQ E5=\nbd\n");
    const char *empty[8] = {"........", "........", "........", "........",
                            "........", "........", "........", "........"};
    EXPECT_EQ(run.output, START_BOARD + diagram(empty) + diagram(edited));
    // The FEN with black to move and the compact form.
    const char *after_e5[8] = {"rnbqkbnr", "pppp.ppp", "........", "....p...",
                               "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
    ProgramRun fen =
        run_piped({}, "PO rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\ne5\nbd\n");
    EXPECT_EQ(fen.output, START_BOARD + diagram(after_e5));
    const char *kings[8] = {"....k...", "........", "........", "........",
                            "........", "........", "........", "....K..."};
    ProgramRun compact = run_piped({}, "PO 4k55K\nbd\nPO 4k3/8/8/8/8/8/8/4K3\nbd\n");
    EXPECT_EQ(compact.output, START_BOARD + diagram(kings) + diagram(kings));
}

TEST(FrontendConsole, AnEditedSquareIsNoEnPassantSquare) {
    // e4 d5 e5 f5, then a piece on f6, or f5 emptied: the double step no longer stands.
    const std::string opening = "e2-e4\nd7-d5\ne4-e5\nf7-f5\n";
    // A white knight on f6: it stays on the board, and it attacks the king of the side not
    // to move, so nothing is listed or played.
    const char *knight[8] = {"rnbqkbnr", "ppp.p.pp", ".....N..", "...pPp..",
                             "........", "........", "PPPP.PPP", "RNBQKB.R"};
    ProgramRun white_knight = run_piped({}, opening + "SQ g1=\nSQ f6=N\nbd\nsm\nym\nbd\n");
    EXPECT_EQ(white_knight.output, START_BOARD + diagram(knight) + "\nNo legal moves.\n\n" + diagram(knight));
    // A black knight on f6 is taken by an ordinary capture; the pawn on f5 stays.
    const char *taken[8] = {"rnbqkb.r", "ppp.p.pp", ".....P..", "...p.p..",
                            "........", "........", "PPPP.PPP", "RNBQKB.R"};
    ProgramRun black_knight = run_piped({}, opening + "SQ g1=\nSQ g8=\nSQ f6=n\nsm\ne5xf6\nbd\n");
    EXPECT_NE(black_knight.output.find("\ne5xf6 \n"), std::string::npos) << black_knight.output;
    EXPECT_EQ(black_knight.output.substr(black_knight.output.size() - diagram(taken).size()), diagram(taken));
    // f5 emptied: the pawn on e5 only steps to e6.
    ProgramRun emptied = run_piped({}, opening + "SQ f5=\nsm\n");
    EXPECT_NE(emptied.output.find("\ne5-e6 \n"), std::string::npos) << emptied.output;
    EXPECT_EQ(emptied.output.find("e5x"), std::string::npos) << emptied.output;
}

TEST(FrontendConsole, TakeBackAndUndoStopAtASquareEdit) {
    // e2-e4, SQ e4=, TB: the take-back is refused, and the position is the edited one,
    // with the key and score of the same position set up from its Forsyth text.
    const char *edited[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                             "........", "........", "PPPP.PPP", "RNBQKBNR"};
    ProgramRun run = run_piped({}, "e2-e4\nSQ e4=\nTB\nUN\nbd\nEV\n");
    ProgramRun same = run_piped({}, "PO rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR b\nEV\n");
    ASSERT_EQ(same.output.substr(0, START_BOARD.size()), START_BOARD);
    std::string evaluation = same.output.substr(START_BOARD.size());
    EXPECT_EQ(evaluation, "12AE232B: +008B\n");
    EXPECT_EQ(run.output, START_BOARD + diagram(edited) + evaluation);
    // Moves after the edit go back to it, and no further.
    const char *after_edit[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                 "....P...", "........", "PPPP.PPP", "RNBQKBN."};
    ProgramRun back = run_piped({}, "e2-e4\nSQ h1=\ne7-e5\nNg1-f3\nTB\nTB\nTB\nbd\n");
    EXPECT_EQ(back.output, START_BOARD + diagram(after_edit));
}

TEST(FrontendConsole, PositionsThatCannotAriseAreRefusedOrNotPlayed) {
    // PO refuses an impossible position or junk, and the game stays as it was.
    ProgramRun impossible = run_piped({}, "PO 4k3/4Q3/8/8/8/8/8/4K3 w\nbd\nsm\n");
    EXPECT_EQ(impossible.output, START_BOARD + START_BOARD + START_MOVES);
    const char *after_e4[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                               "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
    const char *rows[] = {"PO garbage", "PO 4k3/8/8/8/8/8/8/8 w", "PO 4K3/8/8/8/8/8/8/4K3 w",
                          "PO 4k3/8/8/8/8/8/8/4K3/Q w", "PO 4k3/8/8/8/8/8/3p4/4K3 b"};
    for (const char *po : rows) {
        ProgramRun run = run_piped({}, std::string("e2-e4\n") + po + "\nbd\ntb\nbd\n");
        EXPECT_EQ(run.output, START_BOARD + diagram(after_e4) + START_BOARD) << po;
    }
    // Square edits may pass through such positions; nothing is listed or played there, and
    // play resumes once the edits make the position playable.
    const char *checked[8] = {"....k...", "....Q...", "........", "........",
                              "........", "........", "........", "....K..."};
    ProgramRun edits = run_piped({}, "cl\nsq e1=K\nsm\nsq e8=k\nsq e7=Q\nsm\nym\nbd\nsq e7=\nsq h7=Q\nsm\n");
    const char *empty[8] = {"........", "........", "........", "........",
                            "........", "........", "........", "........"};
    EXPECT_EQ(edits.output, START_BOARD + diagram(empty) + "\nNo legal moves.\n\n" + "\nNo legal moves.\n\n" +
                                diagram(checked) +
                                "\nh7-h8 g7 c7 b7 a7 h6 h5 h4 h3 h2 h1 d7 e7 f7 g8 g6 f5 e4 d3 c2 b1 \n"
                                "e1-e2 d1 f1 d2 f2 \n\n");
}

TEST(FrontendConsole, ASideInCheckCannotPass) {
    // SK would leave the rook on e2 to take the king: white stays to move.
    ProgramRun run = run_piped({}, "po 4k3/8/8/8/8/8/4r3/4K3 w\nsk\nsm\n");
    EXPECT_EQ(run.output, START_BOARD + "\ne1xe2 \ne1-d1 f1 \n\n");
}

TEST(FrontendConsole, AnExtraQueenFromASetUpIsWrittenWithItsLetter) {
    // The second queen mates; the engine's move names it (the input stays open for the move).
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {}));
    for (const char *line : {"cl", "sq h8=k", "sq g6=K", "sq a1=Q", "sq a2=P", "sq b2=P", "sq e7=Q", "ym"})
        send_line(e, line);
    std::string line;
    bool moved = false;
    while (!moved && read_line(e, line, 20000))
        moved = !line.empty() && line[0] != ':';
    ASSERT_TRUE(moved);
    EXPECT_EQ(line.substr(0, 4), "Qe7-") << line;
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendConsole, CommandFileRunsFirstThenStandardInputContinues) {
    std::string dir = make_run_directory();
    FILE *f = fopen((dir + "/cmds.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("tl 120\nml 30\ne4\n", f);
    fclose(f);
    const char *after_e4[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                               "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
    ProgramRun run = run_piped({"-ccmds.txt"}, "tl\nbd\n", dir);
    EXPECT_TRUE(same_but_for_a_clock_tick(run.output, START_BOARD + settings(120, 30, 120, 120, 16777216) +
                                                          diagram(after_e4)));
}

TEST(FrontendConsole, OptionLAloneWritesZornetLog) {
    std::string dir = make_run_directory();
    ProgramRun run = run_piped({"-l"}, "bd\n", dir);
    EXPECT_EQ(run.status, 0);
    // The console text and the input lines, after the log-only lines written before the first board.
    std::string log = read_file(dir + "/zornet.log");
    std::string copy = START_BOARD + "bd\n" + START_BOARD;
    ASSERT_GE(log.size(), copy.size());
    EXPECT_EQ(log.substr(log.size() - copy.size()), copy);
}

TEST(FrontendConsole, XboardInCapitalsSelectsProtocolModeWithItsFourLogLines) {
    std::string dir = make_run_directory();
    ProgramRun run = run_piped({"XBOARD", "-lrun.log", "-h1", "-r3"}, "", dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, ""); // no diagram in protocol mode
    EXPECT_EQ(read_file(dir + "/run.log")
                  .rfind("NAME: ZORNET 2016\nHASH SIZE: 1\nRESIGN SCORE: -0300\nSAVE GAME: NO\n\n", 0),
              0u);
    ProgramRun winboard = run_piped({"winboard", "-lrun.log", "-nTester", "-s"}, "", dir);
    EXPECT_EQ(read_file(dir + "/run.log")
                  .rfind("NAME: Tester\nHASH SIZE: 128\nRESIGN SCORE: -703D\nSAVE GAME: YES\n\n", 0),
              0u);
}

TEST(FrontendConsole, ExitEndsWithStatusZero) {
    ProgramRun run = run_piped({}, "ex\ne4\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, START_BOARD);
    EXPECT_EQ(run.errors, "");
}

TEST(FrontendConsole, BadInputNeverChangesTheGame) {
    std::string junk;
    junk += std::string(5000, 'e') + "\n";            // a 5,000-character line
    junk += "sq e4=" + std::string(5000, 'Q') + "\n"; // its tail must not become a line
    for (int c = 1; c < 0x20; c++)
        if (c != '\n') junk += (char)c;
    junk += "\n";
    std::string high;
    for (int c = 0x80; c <= 0xFF; c++)
        high += (char)c;
    junk += high + "\n" + high.substr(0, 40) + " " + high + "\n";
    junk += std::string("\0e4\n", 4);
    junk += std::string(60, 'N') + "\n";         // a 60-character word
    junk += "SA " + std::string(40, 'x') + "\n"; // a 40-character name
    junk += "LO " + std::string(300, 'y') + ".pgn\n";
    junk += "HT abc\nWT -5\nBT 99999999999999999999\nML 0\nML 500\nTL x\nPO\nSQ\nSQ =\nSQ e=\n";
    junk += "; " + std::string(400, 'c') + "\n";
    ProgramRun run = run_piped({"-h1"}, junk + "tl\nbd\n");
    EXPECT_EQ(run.status, 0);
    // The loader reads nothing, and LO still shows the board.
    EXPECT_TRUE(same_but_for_a_clock_tick(
        run.output, START_BOARD + START_BOARD + settings(300, 101, 300, 300, 1000000) + START_BOARD));
    EXPECT_EQ(run.errors, "");
}

TEST(FrontendConsole, EvaluationLineMarkAndTraceAtTheConsole) {
    // MK, TR, DB, AN, BE and EZ change no position and print nothing.
    ProgramRun run = run_piped({}, "mk\ntr\ndb\nan y\nbe n\nez\nev\nbd\n");
    ASSERT_EQ(run.output.substr(0, START_BOARD.size()), START_BOARD);
    EXPECT_EQ(run.output.substr(START_BOARD.size(), 16), "3A9D5B5F: +0000\n");
    EXPECT_EQ(run.output.substr(START_BOARD.size() + 16), START_BOARD);
}

TEST(FrontendConsole, BoardEditsTypedWhileTheEngineThinksWaitForTheSearchToEnd) {
    // The engine searches K v K; the PO and SQ lines are read by the search itself.
    const char *set_up[8] = {".......k", ".....Q..", "......K.", "........",
                             "........", "........", "........", "........"};
    ProgramRun po = run_piped({}, "po 4k3/8/8/8/8/8/8/4K3\nym\npo 7k/5Q2/6K1/8/8/8/8/8 w\nbd\n");
    EXPECT_EQ(po.output, START_BOARD + diagram(set_up));
    const char *edited[8] = {"....k...", "........", "........", "........",
                             "....Q...", "........", "........", "....K..."};
    ProgramRun sq = run_piped({}, "po 4k3/8/8/8/8/8/8/4K3\nym\nsq e4=Q\nbd\n");
    EXPECT_EQ(sq.output, START_BOARD + diagram(edited));
}

TEST(FrontendConsole, ShowMovesWithoutLegalMovesAndForOnePieceAfterAnother) {
    // Black is stalemated (white passes first); then a rook and a king.
    ProgramRun run = run_piped({}, "po 7k/5Q2/6K1/8/8/8/8/8 b\nsm\npo 7k/8/8/8/8/8/8/R6K w\nsm\n");
    EXPECT_EQ(run.output, START_BOARD + "\nNo legal moves.\n\n" +
                              "\na1-a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 \nh1-h2 g1 g2 \n\n");
}
