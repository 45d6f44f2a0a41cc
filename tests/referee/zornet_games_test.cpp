// ZORNET against Debian's fairymax through the referee: whole games at real
// controls, with and without pondering, from the start and from a middlegame
// set up by "setboard".  The referee fails a game on an illegal move, a false
// claim, a time forfeit, a hang or a crash of either engine (but for fairymax's own
// overstepping of its clock); these tests also hold ZORNET's clock above the reserve
// its budget keeps.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/referee/referee_run.h"

namespace {

const std::string ZORNET = std::string(ZORNET_BINARY) + " xboard";
// ZORNET in UCI mode behind Debian's polyglot adapter, which speaks xboard to the referee.
const std::string ZORNET_UCI = " -noini -ec \"" + std::string(ZORNET_BINARY) + " uci\"";
// The first middlegame of the referee's positions (after 8...d5 of an Italian game).
const std::string MIDDLEGAME = "r1bqk2r/ppp2ppp/2n2n2/3p4/2BPP3/5N2/PP1N1PPP/R2QK2R w KQkq d6 0 9";

struct Game {
    std::string control; // the referee's "M T I"
    bool hard;           // ZORNET ponders
    bool zornet_white;   // engine 1 has white: ZORNET is engine 1 or engine 2
    std::string fen;     // "" from the start
    int max_plies;
    long reserve_ms;  // ZORNET's budget never spends this much of its clock
    bool uci = false; // through polyglot, which needs a little time of its own (a grace of 100 ms)
};

// Plays one game and checks the referee's verdict and ZORNET's lowest clock.
void play(const Game &g) {
#ifdef ZORNET_SANITIZED
    GTEST_SKIP() << "timed games are played by the Release build only";
#endif
    if (installed_program("fairymax").empty())
        GTEST_SKIP() << "fairymax is not installed (Debian package fairymax puts it in /usr/games)";
    std::string polyglot = installed_program("polyglot");
    if (g.uci && polyglot.empty())
        GTEST_SKIP() << "polyglot is not installed (Debian package polyglot puts it in /usr/games)";
    std::string zornet = g.uci ? polyglot + ZORNET_UCI : ZORNET;
    std::string dir = make_run_directory();
    std::string engine = g.zornet_white ? "1" : "2";
    std::vector<std::string> args = {
        "--games",          "1",     "--tc", g.control, "--max-plies", std::to_string(g.max_plies), "--pgn",
        dir + "/games.pgn", "--log", dir};
    if (g.hard) args.insert(args.end(), {"--hard", engine});
    if (!g.fen.empty()) args.insert(args.end(), {"--fen", g.fen});
    if (g.uci) args.insert(args.end(), {"--grace", "100"});
    if (g.zornet_white)
        args.insert(args.end(), {zornet, "fairymax"});
    else
        args.insert(args.end(), {"fairymax", zornet});
    RefereeRun run = run_referee(args, dir, 290000);
    printf("%s", run.output.c_str());
    // fairymax itself sometimes oversteps its clock at these controls, by a little (a time
    // forfeit) or by seconds on a busy machine (the referee's hang past the clock): that game
    // ends as ZORNET's win, and it is no fault of ZORNET's.  Any other fault fails the test.
    std::string opponent = g.zornet_white ? "2" : "1";
    const std::regex own_forfeit("FAULT: [^\n]*, engine " + opponent +
                                 " \"[^\"\n]*\": (time forfeit|hang: no move within)");
    size_t faults = 0;
    for (size_t at = run.output.find("FAULT:"); at != std::string::npos;
         at = run.output.find("FAULT:", at + 1))
        faults++;
    if (faults == 1 && std::regex_search(run.output, own_forfeit)) {
        printf("fairymax lost on time: ZORNET's play up to there is checked\n");
    } else {
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_EQ(run.output.find("FAULT"), std::string::npos) << run.output;
    }
    // ZORNET's lowest clock against its reserve (a little pipe time allowed).
    std::smatch m;
    const std::regex clock("\\(engine " + engine + "\\) min clock (-?[0-9.]+) s");
    ASSERT_TRUE(std::regex_search(run.output, m, clock)) << run.output;
    EXPECT_GE(std::stod(m[1]) * 1000, g.reserve_ms - 50.0) << run.output;
}

} // namespace

// Forty moves in twenty seconds: a reserve of one second.
TEST(ZornetGames, FortyInTwentyAsWhite) { play({"40 20 0", false, true, "", 120, 1000}); }
TEST(ZornetGames, FortyInTwentyPonderingAsBlack) { play({"40 20 0", true, false, "", 100, 1000}); }
TEST(ZornetGames, FortyInTwentyFromAMiddlegameAsWhite) {
    play({"40 20 0", false, true, MIDDLEGAME, 100, 1000});
}
TEST(ZornetGames, FortyInTwentyFromAMiddlegameAsBlack) {
    play({"40 20 0", false, false, MIDDLEGAME, 100, 1000});
}
// One minute, sudden death: a reserve of three seconds.
TEST(ZornetGames, OneMinuteSuddenDeathPonderingAsWhite) { play({"0 60 0", true, true, "", 110, 3000}); }
// Thirty seconds plus one a move: a reserve of a second and a half.
TEST(ZornetGames, ThirtySecondsPlusOneAsWhite) { play({"0 30 1", false, true, "", 90, 1500}); }

// In UCI mode through polyglot: "position" and "go" with the clocks, movestogo across the
// control at move 20 (a game ZORNET wins takes longer), "go ponder" with "ponderhit" and
// "stop", and a FEN set-up.  A reserve of half a second: a twentieth of the control.
TEST(ZornetGames, UciTwentyInTenAsWhite) { play({"20 10 0", false, true, "", 100, 500, true}); }
TEST(ZornetGames, UciTwentyInTenPonderingAsBlack) { play({"20 10 0", true, false, "", 100, 500, true}); }
// Ten seconds and a tenth a move, as UCI testers play.
TEST(ZornetGames, UciTenPlusATenthAsWhite) { play({"0 10 0.1", false, true, "", 120, 500, true}); }
TEST(ZornetGames, UciTenPlusATenthPonderingAsBlack) { play({"0 10 0.1", true, false, "", 120, 500, true}); }
TEST(ZornetGames, UciTenPlusATenthFromAMiddlegameAsBlack) {
    play({"0 10 0.1", false, false, MIDDLEGAME, 100, 500, true});
}
