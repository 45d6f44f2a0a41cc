// The match tool's statistics on fixed results: the logistic Elo of a score, its 95 % error under
// each model, and the SPRT's LLR, bounds and decision.  The expected figures were worked out apart
// from this code, from the formulas alone.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/match_stats.h"

namespace {

// Returns counts of games and of pairs.
MatchCounts counts(int wins, int draws, int losses, std::initializer_list<int> pairs = {0, 0, 0, 0, 0}) {
    // Pair counts run from the worst result to the best: 0, 1/2, 1, 3/2 and 2 points. A list may
    // hold at most five; entries left out stay 0.
    MatchCounts c = {wins, draws, losses, {0, 0, 0, 0, 0}};
    int k = 0;
    for (int p : pairs)
        c.pairs[k++] = p;
    return c;
}

TEST(MatchStats, LogisticEloOfAScoreAndBack) {
    // The score is 1 / (1 + 10^(-elo / 400)). At 400 Elo that is 1 / 1.1 = 10/11, and a score of
    // 0.75 gives 400 * log10(3) = 190.85.
    const struct {
        double elo, score;
    } rows[] = {{0, 0.5}, {100, 0.6400649998}, {-200, 0.2402530734}, {400, 10.0 / 11}, {190.8485019, 0.75}};
    for (const auto &r : rows) {
        EXPECT_NEAR(score_of_elo(r.elo), r.score, 1e-9) << r.elo;
        EXPECT_NEAR(elo_of_score(r.score), r.elo, 1e-6) << r.score;
    }
    // The formula has no finite value at the two ends, so a clean sweep must give an infinity of
    // the right sign.
    EXPECT_EQ(elo_of_score(1), INFINITY);
    EXPECT_EQ(elo_of_score(0), -INFINITY);
}

TEST(MatchStats, EloAndItsErrorFromTheScoreAndItsDeviation) {
    // For 60-20-20 the score is (60 + 10) / 100 = 0.70, or 147.19 Elo. The deviation of one game
    // is 0.4, so that of the mean is 0.4 / sqrt(100) = 0.04, and 1.96 times that gives the
    // interval 0.6216 to 0.7784. Its ends are 86.2 and 218.3 Elo, and half their distance is the
    // error, 66.0.
    const struct {
        const char *name;
        MatchCounts c;
        int model;
        double elo, error;
    } rows[] = {
        {"games 60-20-20", counts(60, 20, 20), MODEL_TRINOMIAL, 147.1907141, 66.0133812},
        {"even games", counts(30, 40, 30), MODEL_TRINOMIAL, 0, 53.1579798},
        // The same 200 games as pairs: the pairs' smaller spread gives the smaller error.
        {"pairs of 200 games", counts(76, 80, 44, {2, 10, 50, 30, 8}), MODEL_PENTANOMIAL, 56.0714813,
         29.2591943},
        {"those games alone", counts(76, 80, 44, {2, 10, 50, 30, 8}), MODEL_TRINOMIAL, 56.0714813,
         37.6096925},
        {"one pair has no spread: the games' deviation", counts(3, 2, 1, {0, 0, 1, 0, 0}), MODEL_PENTANOMIAL,
         120.4119983, 334.5463387},
    };
    for (const auto &r : rows) {
        // elo is declared first, so its address can be passed in the initializer of error, and the
        // call fills it in.
        double elo, error = elo_error(&r.c, r.model, &elo);
        EXPECT_NEAR(elo, r.elo, 1e-4) << r.name;
        EXPECT_NEAR(error, r.error, 1e-4) << r.name;
    }
    // One game, or an interval that reaches a score of 0 or 1, has no finite width.
    double elo;
    MatchCounts all_won = counts(10, 0, 0, {0, 0, 0, 0, 5});
    EXPECT_EQ(elo_error(&all_won, MODEL_PENTANOMIAL, &elo), INFINITY);
    EXPECT_EQ(elo, INFINITY);
    // A single draw still has an Elo of 0; only its error is infinite.
    MatchCounts one_game = counts(0, 1, 0);
    EXPECT_EQ(elo_error(&one_game, MODEL_TRINOMIAL, &elo), INFINITY);
    EXPECT_EQ(elo, 0);
    MatchCounts all_lost = counts(0, 0, 10);
    EXPECT_EQ(elo_error(&all_lost, MODEL_TRINOMIAL, &elo), INFINITY);
    EXPECT_EQ(elo, -INFINITY);
}

TEST(MatchStats, SprtBoundsFromTheErrorRates) {
    // The bounds are ln(beta / (1 - alpha)) and ln((1 - beta) / alpha), with alpha as the first
    // argument. At 0.05 for both they are ln(0.05 / 0.95) = -2.944 and its opposite.
    EXPECT_NEAR(sprt_lower_bound(0.05, 0.05), -2.9444390, 1e-6);
    EXPECT_NEAR(sprt_upper_bound(0.05, 0.05), 2.9444390, 1e-6);
    // Unequal rates show up swapped arguments, which would give -2.890 and 2.251 here.
    EXPECT_NEAR(sprt_lower_bound(0.05, 0.10), -2.2512918, 1e-6);
    EXPECT_NEAR(sprt_upper_bound(0.05, 0.10), 2.8903718, 1e-6);
}

TEST(MatchStats, SprtLlrAndDecisionOnFixedResults) {
    const double lower = sprt_lower_bound(0.05, 0.05), upper = sprt_upper_bound(0.05, 0.05);
    // With s0 and s1 the scores of elo0 and elo1, the LLR is n * (s1 - s0) * (2 * mean - s0 - s1)
    // / (2 * variance). For 60-20-20: 100 * 0.014387 * (1.4 - 1.014387) / 0.32 = 1.7337. Doubling
    // the pairs doubles the LLR, which takes "pairs behind" from -1.62 to -3.25, past the lower
    // bound. With no spread, each won pair adds ln(0.514387 / 0.5) = 0.028368, so 104 pairs reach
    // 2.9503, just past 2.9444, where 103 would stop at 2.9219.
    const struct {
        const char *name;
        MatchCounts c;
        int model;
        double elo0, elo1, llr;
        int decision;
    } rows[] = {
        {"games 60-20-20", counts(60, 20, 20), MODEL_TRINOMIAL, 0, 10, 1.733713, SPRT_CONTINUE},
        {"games even", counts(45, 10, 45), MODEL_TRINOMIAL, 0, 10, -0.045998, SPRT_CONTINUE},
        {"games a little ahead", counts(300, 400, 280), MODEL_TRINOMIAL, 0, 10, 0.287080, SPRT_CONTINUE},
        {"games even, many", counts(2500, 1000, 2500), MODEL_TRINOMIAL, 0, 10, -2.980671, SPRT_H0},
        {"games at the middle of the bounds", counts(30, 40, 30), MODEL_TRINOMIAL, -5, 5, 0, SPRT_CONTINUE},
        {"pairs ahead", counts(0, 0, 0, {2, 10, 50, 30, 8}), MODEL_PENTANOMIAL, 0, 10, 2.402475,
         SPRT_CONTINUE},
        {"pairs behind", counts(0, 0, 0, {10, 30, 40, 15, 5}), MODEL_PENTANOMIAL, 0, 10, -1.624619,
         SPRT_CONTINUE},
        {"pairs further behind", counts(0, 0, 0, {20, 60, 80, 30, 10}), MODEL_PENTANOMIAL, 0, 10, -3.249238,
         SPRT_H0},
        {"many pairs ahead", counts(0, 0, 0, {20, 120, 500, 150, 30}), MODEL_PENTANOMIAL, 0, 10, 2.668484,
         SPRT_CONTINUE},
        {"pairs far ahead", counts(0, 0, 0, {0, 1, 9, 40, 150}), MODEL_PENTANOMIAL, 0, 10, 57.768916,
         SPRT_H1},
        {"pairs even, narrow", counts(0, 0, 0, {30, 330, 1000, 320, 20}), MODEL_PENTANOMIAL, 0, 5, -3.136896,
         SPRT_H0},
        {"pairs about even, narrow", counts(0, 0, 0, {40, 400, 1100, 420, 40}), MODEL_PENTANOMIAL, 0, 5,
         -0.443412, SPRT_CONTINUE},
        {"pairs with a negative elo0", counts(0, 0, 0, {5, 50, 300, 60, 5}), MODEL_PENTANOMIAL, -3, 3,
         0.968599, SPRT_CONTINUE},
        // Without spread: the exact ratio of the one outcome.
        {"no results", counts(0, 0, 0), MODEL_PENTANOMIAL, 0, 10, 0, SPRT_CONTINUE},
        {"every game won", counts(8, 0, 0, {0, 0, 0, 0, 4}), MODEL_TRINOMIAL, 0, 10, 0.226945, SPRT_CONTINUE},
        {"every pair split", counts(4, 0, 4, {0, 0, 4, 0, 0}), MODEL_PENTANOMIAL, 0, 10, -0.116786,
         SPRT_CONTINUE},
        {"every pair lost", counts(0, 0, 20, {10, 0, 0, 0, 0}), MODEL_PENTANOMIAL, 0, 10, -0.291965,
         SPRT_CONTINUE},
        {"every pair 3/2 points", counts(20, 20, 0, {0, 0, 0, 20, 0}), MODEL_PENTANOMIAL, 0, 10, 0.567363,
         SPRT_CONTINUE},
        {"a hundred and four pairs won", counts(208, 0, 0, {0, 0, 0, 0, 104}), MODEL_PENTANOMIAL, 0, 10,
         2.950289, SPRT_H1},
    };
    for (const auto &r : rows) {
        double llr = sprt_llr(&r.c, r.model, r.elo0, r.elo1);
        EXPECT_NEAR(llr, r.llr, 1e-5) << r.name;
        // Decides on the computed LLR, not the tabulated one, so the two functions are tested
        // together.
        EXPECT_EQ(sprt_decision(llr, lower, upper), r.decision) << r.name;
    }
    // A bound reached exactly decides.
    EXPECT_EQ(sprt_decision(upper, lower, upper), SPRT_H1);
    EXPECT_EQ(sprt_decision(lower, lower, upper), SPRT_H0);
}

} // namespace
