// zornet-evalfit [--out FILE] [--from PLY] [--epochs N] [--pull X] PGN...: fits the strong profile's weights
// of the evaluation terms to the results of games, by logistic regression.
//
// Every game of the PGN files (the match tool's, say) is played through the engine; each quiet
// position from the given ply of the game on (not in check, after no capture, nothing of
// either side en prise, no recognised ending and no bound or drawish scaling of its material)
// gives the terms of the evaluation and the game's result.  The model is the evaluation itself
// with real-valued weights: the material difference, the material terms weighed, and the
// positional terms weighed and clamped to the position's lazy margin, each weight blended
// between its middlegame and its endgame value by stage_end.  The result is predicted as
// 1 / (1 + 10^(-k e / 400)) of the score e in centipawns; k is fitted first with the classic
// weights, then the weights by gradient descent on the mean squared error.  Every tenth game
// is kept apart to report the error on games the fit did not see.  The weights are written as
// eval/weights.cpp.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/codes.h"
#include "common/words.h"
#include "eval/evaluate.h"
#include "eval/stage.h"
#include "frontend/main_loop.h"
#include "frontend/tester_commands.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/search_state.h"

// Tunables of the fit.
constexpr int DEFAULT_FROM_PLY = 16;  // positions from this ply of each game on
constexpr int DEFAULT_EPOCHS = 3000;  // gradient steps
constexpr double LEARNING_RATE = 0.5; // in weight units (TERM_WEIGHT_ONE is 1)
// Each weight is drawn toward its classic value by this much of its squared distance (in
// TERM_WEIGHT_ONE units) added to the error, so that terms the games say little about stay.
constexpr double DEFAULT_PULL = 1e-4;
constexpr int HELD_OUT_EVERY = 10; // every tenth game checks the fit
constexpr double UNITS_PER_CENTIPAWN = 2.56;

struct Sample {
    float terms[EVAL_TERMS];
    float material;    // the material difference with the lone-king bonuses
    float lazy_margin; // the clamp of the positional layer
    float stage_end;
    float result; // for the side to move: 1, 1/2, 0
    bool held_out;
};

struct Weights {
    double middlegame[EVAL_TERMS], endgame[EVAL_TERMS];
};

// Returns the score a sample gets from real-valued weights.
static double model_score(const Sample &s, const Weights &w) {
    double e = s.material, p = 0;
    for (int i = 0; i < EVAL_TERMS; i++) {
        double weight =
            (w.middlegame[i] * (4 - s.stage_end) + w.endgame[i] * s.stage_end) / 4 / TERM_WEIGHT_ONE;
        if (i < MATERIAL_TERMS)
            e += s.terms[i] * weight;
        else
            p += s.terms[i] * weight;
    }
    if (p > s.lazy_margin) p = s.lazy_margin;
    if (p < -s.lazy_margin) p = -s.lazy_margin;
    return e + p;
}

// Returns the predicted result of a score for the side to move.
static double predicted(double score, double k) {
    return 1.0 / (1.0 + pow(10.0, -k * score / UNITS_PER_CENTIPAWN / 400.0));
}

// Returns the mean squared error over the samples kept apart or over the others.
static double mean_error(const std::vector<Sample> &samples, const Weights &w, double k, bool held_out) {
    double sum = 0;
    long n = 0;
    for (const Sample &s : samples) {
        if (s.held_out != held_out) continue;
        double d = s.result - predicted(model_score(s, w), k);
        sum += d * d;
        n++;
    }
    return n ? sum / n : 0;
}

// Reads the next token of movetext: a move or a result; skips comments, variations, numbers, NAGs.
static bool next_token(FILE *f, std::string &token) {
    token.clear();
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '{') {
            while ((c = fgetc(f)) != EOF && c != '}') {
            }
            continue;
        }
        if (c == '(') {
            for (int depth = 1; depth > 0 && (c = fgetc(f)) != EOF;)
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            continue;
        }
        if (c == '[') { // the next game's tags
            ungetc(c, f);
            return false;
        }
        if (isspace(c)) {
            if (!token.empty()) return true;
            continue;
        }
        token += (char)c;
        // Move numbers end at their dots.
        if (c == '.' && isdigit((unsigned char)token[0])) token.clear();
    }
    return !token.empty();
}

// Reads the tags of the next game; false at the end of the file.
static bool read_tags(FILE *f, std::string &fen, double &white_score) {
    fen = "startpos";
    white_score = -1;
    char line[4096];
    bool any = false;
    long at = ftell(f);
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '[') {
            any = true;
            char value[4096];
            if (sscanf(line, "[FEN \"%4095[^\"]\"]", value) == 1) fen = value;
            if (sscanf(line, "[Result \"%4095[^\"]\"]", value) == 1)
                white_score = strcmp(value, "1-0") == 0       ? 1
                              : strcmp(value, "0-1") == 0     ? 0
                              : strcmp(value, "1/2-1/2") == 0 ? 0.5
                                                              : -1;
        } else if (any && line[0] != '\n' && line[0] != '\r') {
            fseek(f, at, SEEK_SET);
            return true;
        }
        at = ftell(f);
    }
    return any;
}

// Tells whether the position on the board is quiet enough to teach the evaluation.
static bool quiet_position(const MoveRecord *last, const int *terms) {
    if (king_attacked(side_to_move) || ending_code != 0) return false;
    if (last && (last->captured || (last->flags & MF_PROMO))) return false;
    if (terms[TERM_THREATS] != 0 || terms[TERM_HANGING] != 0) return false;
    if (((opponent->attacked & ~opponent->defended & opponent->present) | opponent->threatened) & 0xFFFF)
        return false;
    return true;
}

// Plays one game through the engine and adds its quiet positions; the moves read.
static int read_game(FILE *f, const std::string &fen, double white_score, int from_ply, bool held_out,
                     std::vector<Sample> &samples) {
    bool usable = white_score >= 0 && set_up_tester_position(fen.c_str());
    std::string token;
    int plies = 0;
    while (next_token(f, token)) {
        if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") break;
        if (!usable || token[0] == '$') continue;
        int slot = parse_move(token.c_str());
        if (slot == 0) {
            usable = false; // the rest of the game cannot be followed
            continue;
        }
        act_on(slot);
        end_turn();
        plies++;
        if (plies < from_ply || (move_stack[list_base + 1]->flags & MF_NONE)) continue;
        prepare_evaluation();
        Sample s{};
        int terms[EVAL_TERMS];
        int m = evaluation_terms(terms);
        if (!quiet_position(get_move(1), terms)) continue;
        // The linear part must be the whole material layer: no bound or drawish scaling.
        if (material_layer() != m + terms[TERM_DAMPING] + terms[TERM_THREATS] + terms[TERM_RACE]) continue;
        for (int i = 0; i < EVAL_TERMS; i++)
            s.terms[i] = (float)terms[i];
        s.material = (float)m;
        s.lazy_margin = (float)lazy_margin;
        s.stage_end = (float)stage_end;
        s.result = (float)(side_to_move->colour == WHITE ? white_score : 1 - white_score);
        s.held_out = held_out;
        samples.push_back(s);
    }
    return plies;
}

// Fits k, the scale of the predicted result, to the classic weights by golden section.
static double fit_scale(const std::vector<Sample> &samples, const Weights &w) {
    double lo = 0.1, hi = 3.0;
    const double ratio = (sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 60; i++) {
        double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
        if (mean_error(samples, w, a, false) < mean_error(samples, w, b, false))
            hi = b;
        else
            lo = a;
    }
    return (lo + hi) / 2;
}

// Runs the gradient descent (Adam) on the weights.
static void fit_weights(const std::vector<Sample> &samples, Weights &w, const Weights &classic, double k,
                        int epochs, double pull) {
    constexpr int N = 2 * EVAL_TERMS;
    double m1[N] = {}, m2[N] = {};
    const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
    const double c = k * log(10.0) / 400.0 / UNITS_PER_CENTIPAWN; // d predicted / d score = c p (1 - p)
    for (int epoch = 1; epoch <= epochs; epoch++) {
        double grad[N] = {};
        long n = 0;
        for (const Sample &s : samples) {
            if (s.held_out) continue;
            n++;
            double pos = 0;
            for (int i = MATERIAL_TERMS; i < EVAL_TERMS; i++)
                pos += s.terms[i] * (w.middlegame[i] * (4 - s.stage_end) + w.endgame[i] * s.stage_end) / 4 /
                       TERM_WEIGHT_ONE;
            bool clamped = pos > s.lazy_margin || pos < -s.lazy_margin;
            double p = predicted(model_score(s, w), k);
            double common = -2 * (s.result - p) * c * p * (1 - p) / 4 / TERM_WEIGHT_ONE;
            for (int i = 0; i < EVAL_TERMS; i++) {
                if (i >= MATERIAL_TERMS && clamped) continue;
                grad[i] += common * s.terms[i] * (4 - s.stage_end);
                grad[EVAL_TERMS + i] += common * s.terms[i] * s.stage_end;
            }
        }
        for (int j = 0; j < N; j++) {
            double &x = j < EVAL_TERMS ? w.middlegame[j] : w.endgame[j - EVAL_TERMS];
            double x0 = j < EVAL_TERMS ? classic.middlegame[j] : classic.endgame[j - EVAL_TERMS];
            // The opening's damping of the material stays: the openings were chosen balanced,
            // so their early material says too little about the result.
            if (j % EVAL_TERMS == TERM_DAMPING) continue;
            double g = grad[j] / (n ? n : 1) + 2 * pull * (x - x0) / TERM_WEIGHT_ONE / TERM_WEIGHT_ONE;
            m1[j] = b1 * m1[j] + (1 - b1) * g;
            m2[j] = b2 * m2[j] + (1 - b2) * g * g;
            double step =
                LEARNING_RATE * (m1[j] / (1 - pow(b1, epoch))) / (sqrt(m2[j] / (1 - pow(b2, epoch))) + eps);
            x -= step;
        }
        if (epoch % 500 == 0)
            fprintf(stderr, "epoch %d: error %.6f (held out %.6f)\n", epoch, mean_error(samples, w, k, false),
                    mean_error(samples, w, k, true));
    }
}

// Writes the weights as eval/weights.cpp.
static bool write_weights(const char *name, const Weights &w, double k, long samples, double before,
                          double after) {
    FILE *f = fopen(name, "w");
    if (!f) return false;
    fprintf(f,
            "// The strong profile's weights of the evaluation terms (TERM_WEIGHT_ONE = 1), fitted by\n"
            "// zornet-evalfit to %ld quiet positions of the engine's own games (scale k %.3f; mean squared\n"
            "// error of the games kept apart %.5f with the classic weights, %.5f with these).\n",
            samples, k, before, after);
    fprintf(f, "#include \"eval/evaluate.h\"\n\n// clang-format off\nconst TermWeights strong_weights = {\n");
    fprintf(
        f,
        "    // damp threat  race     P     N     B     R     Q   att place pawns pieces king  pins  hang\n");
    for (int row = 0; row < 2; row++) {
        fprintf(f, "    {");
        for (int i = 0; i < EVAL_TERMS; i++)
            fprintf(f, "%s%5ld", i ? "," : "", lround(row == 0 ? w.middlegame[i] : w.endgame[i]));
        fprintf(f, "},\n");
    }
    fprintf(f, "};\n// clang-format on\n");
    return fclose(f) == 0;
}

int main(int argc, char **argv) {
    const char *out = "eval/weights.cpp";
    long from_ply = DEFAULT_FROM_PLY, epochs = DEFAULT_EPOCHS;
    double pull = DEFAULT_PULL;
    std::vector<const char *> files;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (strcmp(argv[i], "--from") == 0 && i + 1 < argc &&
                 parse_number(argv[i + 1], 0, 1000, NUMBER_WHOLE, &from_ply) == NUMBER_OK)
            i++;
        else if (strcmp(argv[i], "--epochs") == 0 && i + 1 < argc &&
                 parse_number(argv[i + 1], 1, 1000000, NUMBER_WHOLE, &epochs) == NUMBER_OK)
            i++;
        else if (strcmp(argv[i], "--pull") == 0 && i + 1 < argc)
            pull = atof(argv[++i]);
        else if (argv[i][0] == '-') {
            fprintf(stderr,
                    "usage: zornet-evalfit [--out FILE] [--from PLY] [--epochs N] [--pull X] PGN...\n");
            return USAGE_STATUS;
        } else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        fprintf(stderr, "usage: zornet-evalfit [--out FILE] [--from PLY] [--epochs N] [--pull X] PGN...\n");
        return USAGE_STATUS;
    }
    quiet_input();
    initialise("ZORNET");
    search_profile = 0;
    std::vector<Sample> samples;
    long games = 0;
    for (const char *name : files) {
        FILE *f = fopen(name, "r");
        if (!f) {
            fprintf(stderr, "zornet-evalfit: cannot read %s\n", name);
            return 1;
        }
        std::string fen;
        double white_score;
        while (read_tags(f, fen, white_score)) {
            read_game(f, fen, white_score, (int)from_ply, games % HELD_OUT_EVERY == HELD_OUT_EVERY - 1,
                      samples);
            games++;
        }
        fclose(f);
    }
    fprintf(stderr, "%ld games, %zu quiet positions\n", games, samples.size());
    if (samples.empty()) return 1;
    Weights w{};
    for (int i = 0; i < EVAL_TERMS; i++)
        w.middlegame[i] = w.endgame[i] = i >= TERM_PAWN_COUNT && i < MATERIAL_TERMS ? 0 : TERM_WEIGHT_ONE;
    double k = fit_scale(samples, w);
    double before = mean_error(samples, w, k, true);
    fprintf(stderr, "scale k %.4f: error %.6f (held out %.6f)\n", k, mean_error(samples, w, k, false),
            before);
    const Weights classic = w;
    fit_weights(samples, w, classic, k, (int)epochs, pull);
    double after = mean_error(samples, w, k, true);
    if (!write_weights(out, w, k, (long)samples.size(), before, after)) {
        fprintf(stderr, "zornet-evalfit: cannot write %s\n", out);
        return 1;
    }
    fprintf(stderr, "weights written to %s\n", out);
    return 0;
}
