// Program entry: a tester command or answer of the command line, else the game loop.
#include "frontend/main_loop.h"
#include "frontend/tester_commands.h"

int main(int argc, char **argv) {
    int status = tester_command(argc, argv);
    if (status != NOT_A_TESTER_COMMAND) return status;
    return main_loop(argc, argv);
}
