// Thinking control: think chooses the engine's move, ponder searches on the
// opponent's time, ponder_hit turns a ponder search into the real one.
#include "search/think.h"

#include "common/codes.h"
#include "common/ports.h"
#include "eval/stage.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/best_lines.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/iterate.h"
#include "search/levels.h"
#include "search/search_state.h"

int resign_flag = 0;
int predicted_move = 0;
int ponder_reply = 0;
MoveRecord ponder_result;

// Runs the search of the engine's move at its level: the level's nodes and depth, at least its
// lines, and its draw among them; returns the slot of the move drawn.  The nodes, the depth and
// the lines asked for are the front end's again afterwards, so that no later search (a level
// switched off, an analysis) inherits the level's.
static int run_level_search() {
    LevelSettings settings = level_settings(level_elo);
    SearchLimits asked = search_limits;
    int asked_lines = multi_pv;
    limit_to_level(search_limits, settings);
    if (multi_pv < settings.lines) set_multi_pv(settings.lines);
    int r = choose_level_move(run_search(), settings);
    set_multi_pv(asked_lines);
    search_limits = asked;
    return r;
}

int think() {
    // Step 0. A search that waits to be told its end searches as a ponder search does; a GUI
    // that asks for pondering has pondering on.  A level searches its move at once all the
    // same: it thinks on no one's time but its own, so the move is the level's at any control
    // (the GUI's protocol holds the answer until it is due).
    bool leveled = level_applies();
    if (search_limits.infinite) {
        search_flags |= SF_PONDERING | SF_ANALYZE;
    } else if (search_limits.ponder) {
        game_flags |= GF_PONDER;
        if (!leveled) search_flags |= SF_PONDERING;
    }
    // Step 1. Status and a clean input state.
    show_status(STATE_MY_MOVE);
    poll_input(1);
    int idx = 0;
    bool done = false;
    // Step 2. A finished ponder search on the right position is played at once.
    // A hit on a position other than the saved one (the game changed meanwhile) is no hit.
    if ((search_flags & SF_PONDER_HIT) && !ponder_saved_here())
        search_flags &= ~(SF_PONDER_HIT | SF_PONDER_TIMEOUT);
    if ((search_flags & SF_PONDER_HIT) && (search_flags & SF_PONDER_TIMEOUT)) {
        idx = find_game_move(ponder_result.from, ponder_result.to, ponder_result.flags);
        if (idx != 0) {
            move_stack[idx]->score = ponder_result.score;
            done = ponder_result.score != -INFINITE_SCORE;
        }
        // Without a usable result the search starts afresh.
        if (!done) search_flags &= ~(SF_PONDER_HIT | SF_PONDER_TIMEOUT);
    }
    // Step 3. Search (or continue the interrupted ponder search).
    if (!done) {
        ply_up();
        int r = leveled ? run_level_search() : run_search();
        const MoveRecord *best = move_stack[r];
        idx = find_game_move(best->from, best->to, best->flags);
        if (idx != 0) move_stack[idx]->score = best->score;
        ply_down();
    }
    // Step 4. The ponder state is used up.
    search_flags &= ~(SF_PONDER_HIT | SF_PONDER_TIMEOUT);
    ponder_credit = 0;
    root_ply = ply;
    // Step 5. A command typed during the search comes first; otherwise announce the move.
    int code = poll_input(-1);
    if ((code == 0 || code == CMD_YOUR_MOVE) && idx != 0) {
        show_engine_move(idx, 1);
        code = idx;
    }
    // Step 6. Resignation.
    if (idx != 0) {
        int score = move_stack[idx]->score;
        if (score < resign_threshold && stage_open == 0) {
            resign_flag = 1;
            if (score > -MATE_THRESHOLD && (ending_code == END_KBNK || ending_code == END_KQKR))
                resign_flag = 0;
        }
    }
    // Step 7. The status after the engine's move, which shows a resignation.
    show_status(STATE_AFTER_ENGINE_MOVE);
    return code;
}

int ponder() {
    search_flags &= ~SF_ABORT;
    search_flags |= SF_PONDERING;
    predicted_move = 0;
    ponder_reply = 0;
    bool searched = false;
    // A level does not ponder: its moves are its own search's, as the level measured them.
    if (engine_side != 0 && !level_on) {
        // Search the position after the expected reply.
        int idx = find_game_move(ponder_move.from, ponder_move.to, ponder_move.flags);
        if (idx != 0) {
            predicted_move = idx;
            play_move(idx);
            ply_up();
            int r = run_search();
            ply_down();
            ponder_result = *move_stack[r];
            take_back();
            searched = true;
        }
    }
    if (!searched && (search_flags & SF_ANALYZE) && kings_are_legal(side_to_move->colour)) {
        // Analysis: a null move at ply 1 puts the root at ply 2 for the side to move.
        ply_up();
        ply_first[ply] = list_base + 1;
        start_list();
        add_move(0, 0, MF_NONE);
        make_move(list_base + 1);
        ply_up();
        run_search();
        ply_down();
        unmake_move();
        ply_down();
    }
    search_flags &= ~SF_PONDERING;
    root_ply = ply;
    return ponder_reply;
}

void ponder_hit(int code) {
    // A GUI that keeps the game (UCI) says that the move pondered on was played: the ponder
    // search, already on the position after it, goes on in place as the engine's own search,
    // the time pondered counted, the engine's clock as the GUI sent it running from now.
    if (code == CMD_PONDER_HIT) {
        if (!(search_flags & SF_PONDERING)) return;
        search_flags &= ~SF_PONDERING;
        ponder_credit = clock_left_ms(0);
        if (running_clock != 0) set_clock_ms(running_clock, side_clock_ms[running_clock]);
        return;
    }
    // The xboard protocol's move, when it is the predicted one: the interrupted ponder search
    // is resumed as the engine's own (think).
    if ((game_flags & GF_PONDER) && code == predicted_move) {
        search_flags |= SF_PONDER_HIT;
        ponder_credit = clock_left_ms(0);
        ponder_reply = code;
    } else {
        ponder_reply = code;
        search_flags &= ~(SF_PONDER_HIT | SF_PONDER_TIMEOUT);
        ponder_credit = 0;
    }
}
