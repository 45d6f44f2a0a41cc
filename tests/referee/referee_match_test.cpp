// The referee against scripted fake engines: faults, game ends, forms of moves and positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/referee/referee_run.h"

namespace {

// What a fool's mate needs from each side, engine 1 with white.
const std::vector<std::string> FOOL_WHITE = {"move f2f3", "move g2g4"};
// Each string answers one request for a move, so with FOOL_WHITE this gives f2f3 e7e5 g2g4 d8h4:
// mate for black after 4 plies. Both lists have to change together, or a move turns illegal and
// the match ends in a fault instead.
const std::vector<std::string> FOOL_BLACK = {"move e7e5", "move d8h4"};
// Knights out and back twice: the start position for the third time after eight plies.
const std::vector<std::string> SHUFFLE_WHITE = {"move g1f3", "move f3g1", "move g1f3", "move f3g1"};
// The start position stands once before the first move, again after ply 4 and for the third time
// after ply 8. With --max-plies 3 the same lists are only begun: two moves of white and one of
// black.
const std::vector<std::string> SHUFFLE_BLACK = {"move g8f6", "move f6g8", "move g8f6", "move f6g8"};

// Returns the fake engine's command line with features and answers.
std::string fake(const std::string &features, const std::vector<std::string> &answers) {
    std::vector<std::string> args;
    // Empty features leave the option out and the fake falls back on its own default. That is not
    // the same as "none", which the test of an engine without features passes.
    if (!features.empty()) args = {"--features", features};
    // The order counts: the fake gives its answers one by one as its turns come. Within one answer
    // "|" separates steps, so "sleep:400|move e2e4" waits 400 ms before it sends the move.
    args.insert(args.end(), answers.begin(), answers.end());
    return fake_engine(args);
}

// Runs one game between two fake engines with the extra options.
RefereeRun one_game(const std::string &white, const std::string &black, std::vector<std::string> options = {},
                    const std::string &dir = "") {
    // The extra options follow these defaults. The row "hang at start-up" passes --timeout 500
    // after the 2000 here and so relies on the later value being the one that counts.
    std::vector<std::string> args = {"--games", "1", "--timeout", "2000"};
    args.insert(args.end(), options.begin(), options.end());
    // The command lines come last, and their order sets the numbers: the first is engine 1 and has
    // white in game 1.
    args.push_back(white);
    args.push_back(black);
    return run_referee(args, dir);
}

// Every row plays one game that has to stop at a fault, with the place, the engine and the kind
// told in the output. An engine named in a row is the one to blame, which need not be the one that
// moved last: in "rejected legal move" white played e2e4 correctly and engine 2 is at fault for
// refusing it.
TEST(RefereeFaults, EachEndsTheMatchWithAFaultLine) {
    // With done=1 the feature list is closed, so start-up need not wait for more features. The
    // hang row sends done=0 instead and never follows it with done=1, so its wait ends at the
    // timeout.
    const std::string plain = "ping=1 setboard=1 done=1";
    const struct {
        const char *name;
        std::string white, black;
        std::vector<std::string> options;
        // Each text is looked for by itself, in no set order. The time forfeit row also wants
        // "e2e4": the move came after about 400 ms on a clock of 200 ms, and the report still
        // names it.
        std::vector<std::string> wanted; // in the output
    } rows[] = {
        {"false draw claim on move 1",
         fake(plain, {"1/2-1/2 {draw}"}),
         fake(plain, {}),
         {},
         {"FAULT: game 1, move 1 (white to move), engine 1", "false claim", "1/2-1/2 {draw}"}},
        {"false win claim by black",
         fake(plain, {"move e2e4"}),
         fake(plain, {"0-1 {black mates}"}),
         {},
         {"FAULT: game 1, move 1 (black to move), engine 2", "false claim"}},
        {"illegal move",
         fake(plain, {"move e2e5"}),
         fake(plain, {}),
         {},
         {"engine 1", "illegal move: \"e2e5\" in rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}},
        {"promotion without its piece",
         fake(plain, {"move a7a8"}),
         fake(plain, {}),
         {"--fen", "k7/P7/8/8/8/8/8/4K3 w - - 0 1"},
         {"illegal move: \"a7a8\""}},
        {"move out of turn",
         fake(plain, {"move e2e4"}),
         fake(plain, {"move e7e5|move d7d5"}),
         {},
         {"engine 2", "illegal move: \"d7d5\" sent when it was not its turn"}},
        {"rejected legal move",
         fake(plain, {"move e2e4"}),
         fake(plain, {"Illegal move: e2e4"}),
         {},
         {"engine 2", "rejected a legal move"}},
        {"error answer when asked to fault it",
         fake(plain, {"move e2e4"}),
         fake(plain, {"Error (unknown command): e2e4"}),
         {"--error-fault", "2"},
         {"engine 2", "error answer"}},
        {"crash", fake(plain, {"abort"}), fake(plain, {}), {}, {"engine 1", "crash", "signal"}},
        {"crash while a child of it holds its output open",
         "/bin/sh -c \"(sleep 20 &); exec " + fake(plain, {"abort"}) + "\"",
         fake(plain, {}),
         {},
         {"engine 1", "crash", "signal 6"}},
        {"exit in the game", fake(plain, {"exit"}), fake(plain, {}), {}, {"engine 1", "crash", "status 0"}},
        {"time forfeit",
         fake(plain, {"sleep:400|move e2e4"}),
         fake(plain, {}),
         {"--tc", "40 0.2 0"},
         {"engine 1", "time forfeit", "e2e4"}},
        {"hang at start-up",
         fake("ping=1 done=0", {}),
         fake(plain, {}),
         {"--timeout", "500"},
         {"FAULT: start-up, engine 1", "hang", "done=0"}},
    };
    // In the row with the shell, "sleep 20" inherits the output of the engine and holds it open
    // after the abort. End of file would come only some 20 seconds later, so the crash has to be
    // told from the end of the process; signal 6 is SIGABRT.
    for (const auto &r : rows) {
        RefereeRun run = one_game(r.white, r.black, r.options);
        // Status 1 stands for a match ended by a fault. Games that are merely lost give 0, and a
        // match that cannot be set up gives 2.
        EXPECT_EQ(run.status, 1) << r.name << "\n" << run.output << run.errors;
        for (const std::string &w : r.wanted)
            EXPECT_NE(run.output.find(w), std::string::npos) << r.name << ": " << w << "\n" << run.output;
        // The score line is due even when the only game was broken off, so the report must be
        // written on the fault path too.
        EXPECT_NE(run.output.find("score:"), std::string::npos) << r.name;
    }
}

TEST(RefereeFaults, SilentMoverIsAHangWithinItsBound) {
    // The control is 40 moves in 1 second without increment. The mover's 1000 ms plus the margin
    // of 300 give the 1300 ms in the message; no --grace is passed, and the sum leaves no room for
    // one.
    RefereeRun run = one_game(fake("", {"hang"}), fake("", {}), {"--tc", "40 1 0", "--hang-margin", "300"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("engine 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("hang: no move within 1300 ms"), std::string::npos) << run.output;
    // The bound is the clock plus the margin; start-up and shut-down add little.
    EXPECT_LT(run.elapsed_ms, 4000);
}

// Every row is one complete game without a fault. A claim sent right after the move that ends the
// game is accepted, as in "move d8h4|0-1 {Black mates}", while the fault rows above show that the
// same kind of claim is a fault when the position does not bear it out. In the fifty-move row the
// count starts at 99 half-moves, and h2h3, neither a capture nor a pawn move, makes it 100.
TEST(RefereeGames, EndsByTheRules) {
    const struct {
        const char *name;
        std::vector<std::string> white, black, options;
        const char *wanted;
    } rows[] = {
        {"checkmate with a correct late claim",
         FOOL_WHITE,
         {"move e7e5", "move d8h4|0-1 {Black mates}"},
         {},
         "game 1: 0-1 checkmate, 4 plies"},
        {"repetition with the claim after the move",
         SHUFFLE_WHITE,
         {"move g8f6", "move f6g8", "move g8f6", "move f6g8|1/2-1/2 {3-fold repetition}"},
         {},
         "game 1: 1/2-1/2 threefold repetition, 8 plies"},
        {"moves in SAN",
         {"move f3", "move g4"},
         {"move e5", "move Qh4#"},
         {},
         "game 1: 0-1 checkmate, 4 plies"},
        // As GNU Chess 6 announces its moves: a numbered echo, then the older form.
        {"moves in the older form",
         {"1. ... f2f3|My move is : f2f3", "My move is: g2g4"},
         FOOL_BLACK,
         {},
         "game 1: 0-1 checkmate, 4 plies"},
        {"ply limit",
         SHUFFLE_WHITE,
         SHUFFLE_BLACK,
         {"--max-plies", "3"},
         "game 1: 1/2-1/2 adjudicated at the ply limit, 3 plies"},
        // The mover's next claim crosses "result": the game goes on for it, so that is no fault.
        {"a claim after the ply limit",
         {"move g1f3", "move f3g1|1-0 {White mates}"},
         SHUFFLE_BLACK,
         {"--max-plies", "3"},
         "game 1: 1/2-1/2 adjudicated at the ply limit, 3 plies"},
        {"resignation", {"resign"}, {}, {}, "game 1: 0-1 resignation, 0 plies"},
        {"own loss claimed", {"move e2e4"}, {"1-0 {Black resigns}"}, {}, "game 1: 1-0 resignation, 1 plies"},
        {"stalemate",
         {"move e7f7"},
         {},
         {"--fen", "7k/4Q3/6K1/8/8/8/8/8 w - - 0 1"},
         "game 1: 1/2-1/2 stalemate, 1 plies"},
        {"dead material after a capture",
         {"move c1h6"},
         {},
         {"--fen", "4k3/8/7n/8/8/8/8/2B1K3 w - - 0 1"},
         "game 1: 1/2-1/2 insufficient material, 1 plies"},
        {"fifty moves",
         {"move h2h3"},
         {},
         {"--fen", "4k3/8/8/8/8/8/3P3R/4K3 w - - 99 80"},
         "game 1: 1/2-1/2 fifty-move rule, 1 plies"},
        {"draw offers are declined",
         {"offer draw|move e2e4", "resign"},
         {"move e7e5"},
         {},
         "engine 1 \"zornet-fake-engine\": 0 thinking lines, 0 Error lines, 0 tellusererror lines, 1 draw "
         "offers"},
    };
    for (const auto &r : rows) {
        // An empty list is enough for a side that is never asked to move, such as black in the
        // stalemate row, where e7f7 ends the game after one ply.
        std::string white = fake("", r.white), black = fake("", r.black);
        RefereeRun run = one_game(white, black, r.options);
        // Losing, resigning or reaching the ply limit is a proper end, so the status stays 0
        // whoever wins.
        EXPECT_EQ(run.status, 0) << r.name << "\n" << run.output << run.errors;
        EXPECT_NE(run.output.find(r.wanted), std::string::npos) << r.name << "\n" << run.output;
        EXPECT_EQ(run.output.find("FAULT"), std::string::npos) << r.name << "\n" << run.output;
    }
}

TEST(RefereeGames, ColoursAlternateAndTheScoreAddsUp) {
    // Each fake resigns as soon as it has to move: white loses both games.
    RefereeRun run =
        run_referee({"--games", "2", fake("", {"resign", "resign"}), fake("", {"resign", "resign"})});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    // Results are written from white's side: 0-1 says that black won, whichever engine had black.
    EXPECT_NE(run.output.find("game 1: 0-1 resignation, 0 plies; white zornet-fake-engine (engine 1)"),
              std::string::npos)
        << run.output;
    // The result text is the same as in game 1, but engine 2 has white now, so the point goes to
    // engine 1.
    EXPECT_NE(run.output.find("game 2: 0-1 resignation, 0 plies; white zornet-fake-engine (engine 2)"),
              std::string::npos)
        << run.output;
    // Game 1 gives its point to engine 2 and game 2 to engine 1, hence 1.0 each. A score kept by
    // colour instead of by engine would show 0.0 and 2.0.
    EXPECT_NE(run.output.find(
                  "score: engine 1 \"zornet-fake-engine\" 1.0, engine 2 \"zornet-fake-engine\" 1.0, 2 games"),
              std::string::npos)
        << run.output;
}

// Returns the start positions of the games in the order the transcript shows them.
std::vector<std::string> game_starts(const std::string &transcript) {
    std::vector<std::string> starts;
    size_t at = 0;
    // A line "# game 1: startpos" yields "startpos". The search relies on ": " following the game
    // number on the same line; otherwise it would run on into a later line.
    while ((at = transcript.find("# game ", at)) != std::string::npos) {
        size_t colon = transcript.find(": ", at), end = transcript.find('\n', at);
        starts.push_back(transcript.substr(colon + 2, end - colon - 2));
        // Going on from the end of the line keeps the same mark from being found again. If the
        // last line has no newline, end is npos: substr takes the rest of the text and the next
        // find ends the loop.
        at = end;
    }
    return starts;
}

TEST(RefereeGames, PositionsInFileOrderOrShuffledBySeed) {
    std::string dir = make_run_directory();
    // The positions differ only in the file of the rook, so each start read back from the
    // transcript names exactly one of them. White is to move in all three, so the engine with
    // white resigns at once.
    const std::vector<std::string> fens = {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
                                           "4k3/8/8/8/8/8/8/1R2K3 w - - 0 1",
                                           "4k3/8/8/8/8/8/8/2R1K3 w - - 0 1"};
    FILE *f = fopen((dir + "/positions.fen").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The remark and the empty line must be skipped by the reader: the expected 6 games come from
    // three positions played twice each.
    fprintf(f, "# three rook endings\n\n%s\n%s\n%s\n", fens[0].c_str(), fens[1].c_str(), fens[2].c_str());
    fclose(f);
    // Three answers suffice for six games, because each engine has white in three of them and
    // black is never asked to move.
    const std::vector<std::string> resigns = {"resign", "resign", "resign"};
    // Runs one match over the file and returns its start positions as engine 1 saw them. It goes
    // round one_game, whose "--games 1" would cut the match short. Each call needs a log directory
    // of its own, so that the transcript read back holds just that match.
    auto starts = [&](const std::vector<std::string> &extra, const std::string &log) {
        std::vector<std::string> args = {"--fens", dir + "/positions.fen", "--log", log};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(fake("", resigns));
        args.push_back(fake("", resigns));
        RefereeRun run = run_referee(args, dir);
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("6 games"), std::string::npos) << run.output;
        return game_starts(read_file(log + "/engine1.log"));
    };
    // The log directories are made before the runs that are told to write into them.
    mkdir((dir + "/a").c_str(), 0755);
    mkdir((dir + "/b").c_str(), 0755);
    mkdir((dir + "/c").c_str(), 0755);
    // Each position twice in a row, so that both engines have white once.
    EXPECT_EQ(starts({}, dir + "/a"),
              (std::vector<std::string>{fens[0], fens[0], fens[1], fens[1], fens[2], fens[2]}));
    // The seed sets the order of the positions, while --random makes the referee send the "random"
    // command to the engines. The run after this has the seed alone and must give the same order,
    // which shows that the two options do not affect each other.
    std::vector<std::string> first = starts({"--seed", "7", "--random"}, dir + "/b");
    std::vector<std::string> again = starts({"--seed", "7"}, dir + "/c");
    EXPECT_EQ(first, again);
    // The loop below reads first[0] to first[5], so a wrong size has to stop the test here.
    ASSERT_EQ(first.size(), 6u);
    // Shuffling moves positions, not single games: games 1 and 2, 3 and 4, 5 and 6 still share a
    // start, so colours stay balanced on each position.
    for (int g = 0; g < 6; g += 2)
        EXPECT_EQ(first[g], first[g + 1]);
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Of six starts, two each for the first two positions leave two places for the third; no
    // position is lost or drawn twice by the shuffle.
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), fens[0]), 2);
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), fens[1]), 2);
    EXPECT_NE(read_file(dir + "/b/engine1.log").find("> random"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/c/engine1.log").find("> random"), std::string::npos);
}

// With reuse=0 a process serves one game only, and with time=0 it is sent no clock lines. One
// "resign" per fake is enough, as each engine has white in just one of the two games.
TEST(RefereeProtocol, ReuseAndTimeFeaturesAreHonoured) {
    std::string dir = make_run_directory();
    std::string features = "ping=1 reuse=0 time=0 done=1";
    RefereeRun run = run_referee(
        {"--games", "2", "--log", dir, fake(features, {"resign"}), fake(features, {"resign"})}, dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    std::string one = read_file(dir + "/engine1.log");
    // A fresh process for the second game, and never a clock line.
    size_t first = one.find("# started"), second = one.find("# started", first + 1);
    ASSERT_NE(second, std::string::npos) << one;
    EXPECT_NE(one.find("> quit", first), std::string::npos);
    // The old process is told to quit before the new one starts, so the two never overlap in the
    // transcript.
    EXPECT_LT(one.find("> quit", first), second);
    EXPECT_EQ(one.find("> time"), std::string::npos) << one;
    EXPECT_EQ(one.find("> otim"), std::string::npos) << one;
}

// Returns the numbers of the transcript lines that begin with the word ("> time 100" gives 100).
std::vector<long> sent_numbers(const std::string &transcript, const std::string &word) {
    std::vector<long> numbers;
    // The "> " limits the search to lines sent to the engine, and the space after the word keeps
    // longer words that begin with it from matching. atol then reads up to the end of the number.
    std::string mark = "> " + word + " ";
    for (size_t at = transcript.find(mark); at != std::string::npos; at = transcript.find(mark, at + 1))
        numbers.push_back(atol(transcript.c_str() + at + mark.size()));
    return numbers;
}

// White is asked to move three times, and each request brings one "time" line with its own clock
// and one "otim" line with the clock of its opponent. The values are hundredths of a second, so
// the 1000 ms at the start show as 100.
TEST(RefereeClocks, IncrementAfterEachMoveAndTheControlAgainAfterMMoves) {
    std::string dir = make_run_directory();
    // Two moves in one second plus half a second a move; white takes 100 ms a move, black next to nothing.
    RefereeRun run = one_game(fake("", {"sleep:100|move g1f3", "sleep:100|move f3g1", "resign"}),
                              fake("", {"move g8f6", "move f6g8"}), {"--tc", "2 1 0.5", "--log", dir}, dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    std::string one = read_file(dir + "/engine1.log");
    std::vector<long> time = sent_numbers(one, "time"), otim = sent_numbers(one, "otim");
    // The indexes 0 to 2 below need exactly three values, so a different count ends the test here.
    ASSERT_EQ(time.size(), 3u) << one;
    ASSERT_EQ(otim.size(), 3u) << one;
    EXPECT_EQ(time[0], 100);
    EXPECT_EQ(otim[0], 100);
    // 1000 - 100 + 500 ms, then 1400 - 100 + 500 + 1000 after the second move (hundredths).
    EXPECT_LE(time[1], 140);
    // The upper bound 140 is exact, since the sleep takes at least 100 ms. The lower one leaves
    // 150 ms for delays on a busy machine, and the bound after the second move leaves 300 ms, as
    // delays add up.
    EXPECT_GE(time[1], 125);
    EXPECT_LE(time[2], 280);
    EXPECT_GE(time[2], 250);
    EXPECT_LE(otim[1], 150);
    // Black spends almost nothing: 1000 + 500 ms show as at most 150.
    EXPECT_GE(otim[1], 140);
    EXPECT_LE(otim[2], 300);
    // After black's second move the control's time comes again: 1500 + 500 + 1000 ms show as at
    // most 300.
    EXPECT_GE(otim[2], 290);
}

TEST(RefereeClocks, GraceLetsAClockFallThatFarBelowZero) {
    // On a clock of 200 ms this answer comes about 50 ms too late.
    const std::vector<std::string> late = {"sleep:250|move e2e4", "resign"};
    RefereeRun strict = one_game(fake("", late), fake("", {"move e7e5"}), {"--tc", "40 0.2 0"});
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_NE(strict.output.find("time forfeit"), std::string::npos) << strict.output;
    // A grace of 300 ms covers the 50 ms, so the game goes on with e7e5 until white resigns after
    // 2 plies. The summary still shows the clock below zero, which is why its minimum begins with
    // "-0.0".
    RefereeRun lenient =
        one_game(fake("", late), fake("", {"move e7e5"}), {"--tc", "40 0.2 0", "--grace", "300"});
    EXPECT_EQ(lenient.status, 0) << lenient.output;
    EXPECT_NE(lenient.output.find(
                  "game 1: 0-1 resignation, 2 plies; white zornet-fake-engine (engine 1) min clock -0.0"),
              std::string::npos)
        << lenient.output;
}

TEST(RefereeGames, PgnHoldsTheGameWithTagsAndTimes) {
    std::string dir = make_run_directory();
    RefereeRun run = one_game(fake("", FOOL_WHITE), fake("", FOOL_BLACK), {"--pgn", dir + "/games.pgn"}, dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    std::string pgn = read_file(dir + "/games.pgn");
    // The engines send coordinates, but the PGN holds SAN with check marks: d8h4 becomes Qh4#. No
    // --tc is passed, so the tag 40/10 shows the default control, 40 moves in 10 seconds.
    for (const char *w :
         {"[Event \"ZORNET referee match\"]", "[Round \"1\"]", "[White \"zornet-fake-engine\"]",
          "[Result \"0-1\"]", "[PlyCount \"4\"]", "[TimeControl \"40/10\"]", "[Termination \"normal\"]",
          "1. f3 {[%emt ", "2. g4 {[%emt ", "Qh4# {[%emt ", "{checkmate} 0-1"})
        EXPECT_NE(pgn.find(w), std::string::npos) << w << "\n" << pgn;
    EXPECT_NE(run.output.find("game 1 move times (ms): "), std::string::npos) << run.output;
}

TEST(RefereeProtocol, SanUsermoveSetboardAndClocks) {
    std::string dir = make_run_directory();
    // Engine 1 takes coordinates, engine 2 SAN through usermove; a set-up game with both forced.
    std::string white = fake("ping=1 setboard=1 done=1", {"move e4d5", "resign"});
    // The features san and usermove govern what is sent to this engine, not what it sends: it
    // answers f6d5 in coordinates and is told of e4d5 as "usermove exd5".
    std::string black = fake("ping=1 setboard=1 san=1 usermove=1 done=1", {"move f6d5"});
    RefereeRun run = one_game(white, black,
                              {"--log", dir, "--tc", "30 5 0.5", "--fen",
                               "r1bqk2r/ppp2ppp/2n2n2/3p4/2BPP3/5N2/PP1N1PPP/R2QK2R w KQkq d6 0 9"},
                              dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    std::string one = read_file(dir + "/engine1.log"), two = read_file(dir + "/engine2.log");
    // The FEN given has d6 as its en passant square, but no white pawn stands on c5 or e5 to take
    // there, so the setboard line carries "-". The newline after "time 500" keeps a longer number
    // such as 5000 from matching.
    for (const char *w :
         {"> xboard", "> protover 2", "> accepted ping", "> new", "> level 30 0:05 0.5", "> post", "> easy",
          "> force", "> setboard r1bqk2r/ppp2ppp/2n2n2/3p4/2BPP3/5N2/PP1N1PPP/R2QK2R w KQkq - 0 9",
          "> time 500\n", "> otim 500\n", "> go", "< move e4d5", "> f6d5", "> result 0-1 {resignation}",
          "> quit"})
        EXPECT_NE(one.find(w), std::string::npos) << w << "\n" << one;
    EXPECT_NE(two.find("> usermove exd5"), std::string::npos) << two;
    // Black's first move answers white's, then "go": it was forced by the set-up.
    EXPECT_NE(two.find("> usermove exd5\n"), std::string::npos) << two;
    // The set-up leaves black in force mode, where it only records moves. White's move therefore
    // has to reach it before "go", which makes it think about the position after exd5.
    EXPECT_LT(two.find("> usermove exd5"), two.find("> go")) << two;
}

TEST(RefereeProtocol, EditCommandsForEnginesWithoutSetboard) {
    std::string dir = make_run_directory();
    // Black to move: engine 1 (white) gets a move of the start position first, then the pieces.
    std::string white = fake("ping=1 done=1", {});
    std::string black = fake("ping=1 done=1", {"resign"});
    RefereeRun run = one_game(white, black, {"--log", dir, "--fen", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"}, dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    std::string one = read_file(dir + "/engine1.log");
    // The part from "force" on is the set-up; the start-up lines before it could hold some of the
    // short marks searched for below.
    size_t at = one.find("> force\n");
    ASSERT_NE(at, std::string::npos) << one;
    std::string tail = one.substr(at);
    // The edit commands place pieces but do not say who is to move, so a2a3 passes the turn to
    // black beforehand. Then "#" clears the board, white's pieces follow, "c" switches to black's
    // and "." leaves edit mode.
    const char *sequence[] = {"> force", "> a2a3", "> edit", "> #", "> Pe2", "> Ke1", "> c", "> Ke8", "> ."};
    size_t from = 0;
    for (const char *w : sequence) {
        // Searching from the last match proves the order and not just the presence of the
        // commands. After a miss the start stays where it was, so the later commands are still
        // checked.
        size_t found = tail.find(w, from);
        EXPECT_NE(found, std::string::npos) << w << "\n" << tail;
        if (found != std::string::npos) from = found;
    }
}

// Nothing is played in these rows: a match that cannot be set up ends with status 2. Under
// --skip-missing an absent program gives 77, the status that test drivers commonly take as
// skipped. In the first row each side keeps just one castling right while both its rooks stand at
// home, which placing pieces cannot express.
TEST(RefereeProtocol, RefusesWhatItCannotSetUp) {
    const struct {
        const char *name;
        std::vector<std::string> args;
        int status;
        const char *wanted; // in standard error, or in the output for a skip
    } rows[] = {
        {"castling the edit commands cannot carry",
         {"--fen", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", fake("ping=1 done=1", {}),
          fake("ping=1 done=1", {})},
         2,
         "has no setboard feature"},
        {"a FEN that is no position", {"--fen", "8/8/8/8 w", fake("", {}), fake("", {})}, 2, "refused"},
        {"a missing program", {"zornet-no-such-engine", fake("", {})}, 2, "no program"},
        {"a missing program skipped",
         {"--skip-missing", "zornet-no-such-engine", fake("", {})},
         77,
         "SKIPPED"},
        {"one engine", {fake("", {})}, 2, "two engine command lines"},
        {"bad control", {"--tc", "40 x 0", fake("", {}), fake("", {})}, 2, "--tc"},
        {"unclosed quote", {"'fairymax", fake("", {})}, 2, "cannot read the command line"},
    };
    for (const auto &r : rows) {
        // The rows hold whole command lines, since one of them has a single engine and one_game
        // would always add two.
        RefereeRun run = run_referee(r.args);
        EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.output << run.errors;
        EXPECT_NE((run.errors + run.output).find(r.wanted), std::string::npos) << r.name << "\n"
                                                                               << run.output << run.errors;
    }
}

TEST(RefereeProtocol, EngineWithoutFeaturesGetsVersionOneForms) {
    std::string dir = make_run_directory();
    // These fakes send no features and so no done=1 either; the referee has to stop waiting after
    // FEATURE_WAIT_MS and go on without them.
    RefereeRun run = one_game(fake("none", FOOL_WHITE), fake("none", FOOL_BLACK), {"--log", dir}, dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("game 1: 0-1 checkmate"), std::string::npos) << run.output;
    std::string two = read_file(dir + "/engine2.log");
    // The move goes out bare, without "usermove", and in coordinates, because neither form was
    // asked for by a feature.
    EXPECT_NE(two.find("> f2f3"), std::string::npos) << two;
    // Without ping=1 the engine may not know the command, so none is sent.
    EXPECT_EQ(two.find("> ping"), std::string::npos) << two;
}

TEST(RefereeProtocol, HelpNamesEveryOption) {
    // Help needs no engine command lines: it goes to standard output with status 0, unlike the row
    // "one engine" above, which is refused with 2.
    RefereeRun run = run_referee({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char *w : {"--games", "--tc", "--hard", "--fen", "--fens", "--max-plies", "--grace",
                          "--hang-margin", "--timeout", "--ping-every", "--pgn", "--log", "--random",
                          "--seed", "--error-fault", "--skip-missing"})
        EXPECT_NE(run.output.find(w), std::string::npos) << w;
}

} // namespace
