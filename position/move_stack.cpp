// The move stack and the ply counters.
#include "position/move_stack.h"

#include <cstdlib>

#include "common/log.h"

// Keeps all move records in one zeroed block and orders them through pointers, so reordering a
// list leaves every record at its address.
MoveRecord *move_block = nullptr;
MoveRecord *move_stack[MOVE_STACK_SIZE];
int list_base = 0;
int ply_count[MAX_PLY + 1];
int ply_first[MAX_PLY + 1];
int ply = 0;
int root_ply = 0;

void allocate_moves() {
    if (move_block) return;
    move_block = (MoveRecord *)calloc(MOVE_STACK_SIZE, sizeof(MoveRecord));
    if (!move_block) fatal_error("INIT", "not enough memory");
    for (int i = 0; i < MOVE_STACK_SIZE; i++)
        move_stack[i] = &move_block[i];
}

void rotate_to_front(int from, int to) {
    // From 5 to 3, slots holding A, B, C become C, A, B; nothing changes when from <= to.
    for (int i = from; i > to; i--) {
        MoveRecord *t = move_stack[i];
        move_stack[i] = move_stack[i - 1];
        move_stack[i - 1] = t;
    }
}
