// The strong profile's weights of the evaluation terms (TERM_WEIGHT_ONE = 1).
#include "eval/evaluate.h"

// clang-format off
const TermWeights strong_weights = {
    //  damp threat  race     P     N     B     R     Q   att place pawns pieces king  pins hang
    {     64,    64,   64,    0,    0,    0,    0,    0,   64,   64,   64,   64,   64,   64,   64},
    {     64,    64,   64,    0,    0,    0,    0,    0,   64,   64,   64,   64,   64,   64,   64},
};
// clang-format on
