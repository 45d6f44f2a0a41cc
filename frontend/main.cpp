// Program entry.
#include "frontend/main_loop.h"

int main(int argc, char **argv) { return main_loop(argc, argv); }
