// The book probes: the search asks for book moves, the main loop for the class.
#include "book/book.h"

#include "common/codes.h"
#include "position/board.h"
#include "position/move_stack.h"
#include "position/movegen.h"

int book_find_in(const BookEntry *table, int size, uint32_t key) {
    int lo = 0, hi = size - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (key < table[mid].key) {
            hi = mid - 1;
        } else if (key > table[mid].key) {
            lo = mid + 1;
        } else {
            // The moves of a position are adjacent: step back to the first of them.
            while (mid > 0 && table[mid - 1].key == key)
                mid--;
            return mid;
        }
    }
    return 0;
}

int book_find(uint32_t key) { return book_find_in(book_table, book_size, key); }

// Tells whether the book may supply the current ply's list.
static bool book_applies() {
    if (!(game_flags & GF_BOOK)) return false;
    if (side_to_move->colour != engine_side) return false;
    if (!(search_flags & SF_SEARCHING)) return false;
    // The root, or the engine's next turn in a line whose root list came from the book.
    return ply == root_ply || (ply >= root_ply + 2 && (ply_flags[ply - 2] & PF_BOOK));
}

int book_moves() {
    if (!book_applies()) return 0;
    ply_flags[ply] |= PF_BOOK;
    int before = ply_count[ply];
    for (int i = book_find(hash_key); i < book_size && book_table[i].key == hash_key; i++)
        validate_book_move((book_table[i].from << 8) | book_table[i].to);
    // Strong step: where the named lines end, their continuations.
    if (ply_count[ply] == before && (search_profile & SP_DEEP_BOOK)) {
        for (int i = book_find_in(deep_book_table, deep_book_size, hash_key);
             i < deep_book_size && deep_book_table[i].key == hash_key; i++)
            validate_book_move((deep_book_table[i].from << 8) | deep_book_table[i].to);
    }
    // Count what the list holds: at the root the legality test may refuse an accepted
    // move, and a list the book left empty must be generated normally.
    int n = ply_count[ply] - before;
    if (n == 0) ply_flags[ply] &= ~PF_BOOK;
    return n;
}

void book_class() {
    if (opening_class == 0) opening_class = OPN_CLOSED;
    for (int i = book_find(hash_key); i < book_size && book_table[i].key == hash_key; i++) {
        const BookEntry &e = book_table[i];
        // The first entry whose move is plausible here decides.
        if (!(board[e.from] & side_to_move->colour)) continue;
        if (board[e.to] != 0 && !(board[e.to] & opponent->colour)) continue;
        opening_class = e.opening_class;
        return;
    }
}
