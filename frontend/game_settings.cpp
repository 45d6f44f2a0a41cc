// The game-wide settings of the front end.
#include "frontend/commands.h"

char engine_name[NAME_SIZE] = "ZORNET 2016";
char program_name[NAME_SIZE] = "";
char opponent_name[NAME_SIZE] = "";
char file_base[NAME_SIZE] = "";
char file_ext[FILE_EXT_SIZE] = ".POS";
char game_comment[COMMENT_SIZE] = "";
char game_result[RESULT_SIZE] = "";
bool save_on_quit = false;
FILE *input_file = nullptr;
int held_edit_code = 0;
long held_hash_size = 0;
bool hash_size_held = false;
