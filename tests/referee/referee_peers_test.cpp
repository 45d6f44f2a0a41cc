// Real games through the referee: Debian's fairymax against itself, and stockfish
// through the polyglot adapter against fairymax.  Each game's PGN is replayed
// through the referee's rules (and checked by pgn-extract when it is installed).
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/referee/referee_rules.h"
#include "tests/referee/referee_run.h"

namespace {

const std::string POSITIONS = std::string(ZORNET_REFEREE_DATA) + "/referee_positions.fen";

// Returns the value of a PGN tag line, or "" when the line is not that tag.
std::string tag_value(const std::string &line, const std::string &tag) {
    std::string head = "[" + tag + " \"";
    if (line.compare(0, head.size(), head) != 0) return "";
    size_t end = line.rfind('"');
    return end > head.size() ? line.substr(head.size(), end - head.size()) : "";
}

// Replays every game of a PGN text through the referee's rules; the number of games, or -1 with a reason.
int replay_pgn(const std::string &pgn, std::string *why) {
    std::istringstream in(pgn);
    std::string line, fen = "startpos", result, movetext;
    int games = 0, plies_tag = -1;
    auto finish = [&]() -> bool {
        if (movetext.empty() && result.empty()) return true;
        if (const char *refused = set_up_start(fen.c_str())) return *why = refused, false;
        // Comments out, then every word that is neither a move number nor the result is a move.
        std::string text;
        int depth = 0;
        for (char c : movetext) {
            if (c == '{')
                depth++;
            else if (c == '}')
                depth--;
            else if (depth == 0)
                text += c;
        }
        std::istringstream words(text);
        std::string w;
        int plies = 0;
        while (words >> w) {
            if (w == result || isdigit((unsigned char)w[0])) continue;
            int slot = find_engine_move(w.c_str());
            if (!slot) return *why = "game " + std::to_string(games + 1) + ": " + w + " is not legal", false;
            play_game_move(slot);
            plies++;
        }
        if (plies != plies_tag) return *why = "PlyCount differs from the moves", false;
        int rules_result;
        if (rules_end(&rules_result) != END_NONE && result != result_text(rules_result))
            return *why = "the result differs from the final position", false;
        games++;
        fen = "startpos";
        result.clear();
        movetext.clear();
        return true;
    };
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] == '[') {
            if (!movetext.empty() && !finish()) return -1;
            if (!tag_value(line, "FEN").empty()) fen = tag_value(line, "FEN");
            if (!tag_value(line, "Result").empty()) result = tag_value(line, "Result");
            if (!tag_value(line, "PlyCount").empty()) plies_tag = std::stoi(tag_value(line, "PlyCount"));
            continue;
        }
        movetext += line + "\n";
    }
    return finish() ? games : -1;
}

// Checks a finished match: no fault, every game in the report, a PGN that replays.
void check_match(const RefereeRun &run, const std::string &dir, int games) {
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("FAULT"), std::string::npos) << run.output;
    for (int g = 1; g <= games; g++)
        EXPECT_NE(run.output.find("game " + std::to_string(g) + ": "), std::string::npos) << run.output;
    std::string pgn = read_file(dir + "/games.pgn"), why;
    EXPECT_EQ(replay_pgn(pgn, &why), games) << why << "\n" << pgn;
    std::string extract = installed_program("pgn-extract");
    if (extract.empty()) return;
    std::string report = dir + "/pgn-extract.txt";
    std::string command = extract + " -r " + dir + "/games.pgn >" + report + " 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);
    std::string checked = read_file(report);
    EXPECT_NE(checked.find(std::to_string(games) + " games matched out of " + std::to_string(games)),
              std::string::npos)
        << checked;
    EXPECT_EQ(checked.find("Failed"), std::string::npos) << checked;
}

TEST(RefereePeers, DataPositionsFollowFromTheirMoves) {
    std::istringstream in(read_file(POSITIONS));
    std::string line, moves;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.rfind("# 1.", 0) == 0) {
            moves = line.substr(2);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        ASSERT_EQ(set_up_start("startpos"), nullptr);
        std::istringstream words(moves);
        std::string w;
        while (words >> w) {
            size_t dot = w.rfind('.');
            if (dot != std::string::npos) w = w.substr(dot + 1);
            int slot = find_engine_move(w.c_str());
            ASSERT_NE(slot, 0) << w;
            play_game_move(slot);
        }
        // The file keeps the en-passant square of the last double step; the referee writes one only when
        // the capture is possible, so the fields are compared apart from it.
        std::string played = position_fen(), given = line;
        std::istringstream a(played), b(given);
        std::vector<std::string> fa, fb;
        for (std::string f; a >> f;)
            fa.push_back(f);
        for (std::string f; b >> f;)
            fb.push_back(f);
        ASSERT_EQ(fa.size(), 6u);
        ASSERT_EQ(fb.size(), 6u);
        for (int i : {0, 1, 2, 4, 5})
            EXPECT_EQ(fa[i], fb[i]) << given;
        EXPECT_EQ(set_up_start(line.c_str()), nullptr) << line;
        checked++;
    }
    EXPECT_EQ(checked, 2);
}

// Runs a match of fairymax against itself in a fresh directory (its name in *dir).  fairymax
// oversteps its own clock now and then on a busy machine, which is no fault of the referee's:
// a match that ended so is played once more.
RefereeRun run_fairymax_match(std::vector<std::string> args, std::string *dir) {
    RefereeRun run;
    for (int attempt = 0; attempt < 2; attempt++) {
        *dir = make_run_directory();
        std::vector<std::string> full = args;
        full.insert(full.end() - 2, {"--pgn", *dir + "/games.pgn", "--log", *dir});
        run = run_referee(full, *dir);
        if (run.output.find(": time forfeit: ") == std::string::npos) break;
        printf("fairymax lost on time; the match is played again\n%s", run.output.c_str());
    }
    return run;
}

TEST(RefereePeers, FairymaxFromTheStartWithPondering) {
    if (installed_program("fairymax").empty())
        GTEST_SKIP() << "fairymax is not installed (Debian package fairymax puts it in /usr/games)";
    std::string dir;
    RefereeRun run = run_fairymax_match({"--games", "2", "--tc", "40 4 0", "--max-plies", "100", "--grace",
                                         "100", "--hard", "1", "fairymax", "fairymax"},
                                        &dir);
    check_match(run, dir, 2);
    // Engine 1 pondered, engine 2 did not.
    EXPECT_NE(read_file(dir + "/engine1.log").find("> hard"), std::string::npos);
    EXPECT_NE(read_file(dir + "/engine2.log").find("> easy"), std::string::npos);
}

TEST(RefereePeers, FairymaxFromMiddlegamePositions) {
    if (installed_program("fairymax").empty())
        GTEST_SKIP() << "fairymax is not installed (Debian package fairymax puts it in /usr/games)";
    std::string dir;
    // Two positions, each with both colours; fairymax has no setboard, so it gets the edit commands.
    RefereeRun run = run_fairymax_match({"--fens", POSITIONS, "--tc", "40 2 0", "--max-plies", "60",
                                         "--grace", "100", "--hard", "both", "fairymax", "fairymax"},
                                        &dir);
    check_match(run, dir, 4);
    EXPECT_NE(read_file(dir + "/engine1.log").find("> edit"), std::string::npos);
}

TEST(RefereePeers, StockfishThroughPolyglotAgainstFairymax) {
    std::string polyglot = installed_program("polyglot"), stockfish = installed_program("stockfish");
    if (polyglot.empty() || stockfish.empty() || installed_program("fairymax").empty())
        GTEST_SKIP() << "polyglot, stockfish or fairymax is not installed (Debian puts them in /usr/games)";
    std::string dir = make_run_directory();
    // polyglot speaks xboard with usermove and setboard; sudden death with an increment.
    RefereeRun run = run_referee({"--fens", POSITIONS, "--games", "2", "--tc", "0 4 0.1", "--max-plies", "40",
                                  "--grace", "100", "--pgn", dir + "/games.pgn", "--log", dir,
                                  polyglot + " -noini -ec " + stockfish, "fairymax"},
                                 dir);
    check_match(run, dir, 2);
    std::string one = read_file(dir + "/engine1.log");
    EXPECT_NE(one.find("> setboard "), std::string::npos) << one;
    EXPECT_NE(one.find("> usermove "), std::string::npos) << one;
}

} // namespace
