// The console's lines read back by the tests that run the program: the engine's
// announced move, and the depth and root-list place of a thinking line.
#pragma once

#include <string>

// Finds the ply-0 slot of an announced long-form move ("Ng1-f3", "e7-e8Q+", "   O-O"), or 0.
int announced_slot(const std::string &line);
// Tells whether an output line is no move: a board row, a blank line or a thinking line.
bool not_a_move(const std::string &line);
// Reads a thinking line (" 5.03   e2-e4   +0085 ..."): the depth and the number after it, the
// place of a new best root move or, at the end of an iteration, the number of root moves.
bool read_thinking(const std::string &line, int &depth, int &number);
