// Playing levels: a strength a person can choose, given in Elo.
//
// A level plays with the engine's own search, made smaller and less sure of itself.  It lowers
// the nodes and the depth of each move through the search limits, so the time budget still
// applies on top: a level never thinks longer than full strength would, and it plays the same
// at any control that leaves it the time for its nodes.  It searches several best lines and
// draws its move among them: a line that stands d behind the first has the weight
// exp(-d / spread), and a line further behind than the level's widest mistake has none.  A
// weaker level has a wider spread and a wider widest mistake, so its mistakes come more often
// and cost more, and they come most often where many moves lie close in score; a clear best
// move, a mate or a free queen far ahead of the rest, is still played.
//
// The draw is a hash of the seed and the position, so one seed plays one game again.  The
// settings come from a table of rows measured in matches (README, "Levels"), each row under
// the Elo it played at; a level between two rows takes settings between theirs.
#pragma once

#include <cstdint>

#include "search/budget.h"

// ---- Constants ------------------------------------------------------------
// The range of the levels: within the weakest and the strongest measured row, in steps of 50.
constexpr int LEVEL_MIN_ELO = 650;
constexpr int LEVEL_MAX_ELO = 2350;

// ---- Records --------------------------------------------------------------
struct LevelSettings {
    int elo;    // the Elo the settings play at
    long nodes; // moves the search of one move may make
    int depth;  // its deepest iteration
    int lines;  // best lines it searches to draw from
    int spread; // a line this far behind the first is drawn e times less often (1/256 pawn)
    int widest; // a line further behind than this is never drawn (1/256 pawn)
};

// ---- Globals --------------------------------------------------------------
extern bool level_on;       // the engine plays at level_elo instead of full strength
extern int level_elo;       // LEVEL_MIN_ELO..LEVEL_MAX_ELO
extern uint64_t level_seed; // the seed of the draws

// ---- Operations -----------------------------------------------------------
// Sets the level's Elo, clamped into LEVEL_MIN_ELO..LEVEL_MAX_ELO (it takes effect while level_on).
void set_level_elo(long elo);
// Returns the settings of an Elo, clamped into the range and taken between the table's rows.
LevelSettings level_settings(int elo);
// Tells whether the coming search of the engine's move plays at a level: a level is on, and
// the search is no analysis and no search that waits to be told its end.
bool level_applies();
// Lowers the limits to the level's nodes and depth (never raises them).
void limit_to_level(SearchLimits &limits, const LevelSettings &settings);
// Returns the weighted draw among the scores of lines (best first) of the level's settings:
// the index of the line drawn, for a draw u in [0, 1).
int draw_line(const int *scores, int count, const LevelSettings &settings, double u);
// Returns the draw in [0, 1) of the seed for the position on the board.
double position_draw(uint64_t seed);
// Chooses the level's move among the best lines of the search just run, whose best root move
// is at slot best: brings it to the front of the root list with its line's score and reply
// and returns its slot (best itself when there are no lines to choose from).
int choose_level_move(int best, const LevelSettings &settings);
