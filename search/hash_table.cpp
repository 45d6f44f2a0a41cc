// Placeholder until the table sizing lands.
#include "search/hash_table.h"

HashEntry *hash_table = nullptr;
long hash_size = 0;

long hash_entries_for(long) { return 0; }
long hash_allocate(long) { return 0; }
void hash_mark_empty() {}
