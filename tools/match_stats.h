// The statistics of a match: score, Elo with its error, and the sequential probability ratio test.
//
// Results count from engine 1's side: games as wins, draws and losses (the trinomial model), and
// pairs of games (one opening, each engine white once) by engine 1's points in the pair: 0, 1/2,
// 1, 3/2 or 2 (the pentanomial model).  A model gives a sample: its units (games or pairs), the
// mean score per game, and the variance of one unit's score (a game's, or a pair's average).
// Pairs cancel most of what an opening gives one colour, so their variance is the truer one.
//
// Elo is logistic: a score s stands for -400 log10(1 / s - 1).  The error is the half width of the
// 95 % interval of the score (the mean plus or minus 1.96 standard errors) in Elo.
//
// The SPRT is the normal approximation of the generalised SPRT: with the scores s0 and s1 that
// elo0 and elo1 stand for, N units of mean m and variance v give
//     LLR = N (s1 - s0) (2 m - s0 - s1) / (2 v),
// which accepts H1 at or above log((1 - beta) / alpha) and H0 at or below log(beta / (1 - alpha)).
// A sample without spread (every unit alike, of score x) has no variance to divide by: it takes the
// exact generalised likelihood ratio instead, N log(p(s1) / p(s0)), where p(s) is the likeliest
// chance of x under a mean score s (x, and the rest of the chance on the far end of the scale:
// p = s / x below x, (1 - s) / (1 - x) above it).  So a match of straight wins still moves towards
// H1, by log(s1 / s0) a unit (about 104 units for 0 against 10 Elo), and one of identical split
// pairs towards H0.  No units give an LLR of 0.
#pragma once

// ---- Constants ------------------------------------------------------------
constexpr int MODEL_TRINOMIAL = 0;
constexpr int MODEL_PENTANOMIAL = 1;
constexpr int PAIR_OUTCOMES = 5; // engine 1's half points in a pair: 0 to 4

// sprt_decision answers.
constexpr int SPRT_CONTINUE = 0;
constexpr int SPRT_H0 = 1; // engine 1 is not elo1 stronger: the Elo difference is elo0 or less
constexpr int SPRT_H1 = 2; // engine 1 is elo1 stronger or more

constexpr double Z_95 = 1.959963984540054; // the normal quantile of a two-sided 95 % interval

// ---- Records --------------------------------------------------------------
struct MatchCounts {
    int wins, draws, losses;  // games, engine 1's view
    int pairs[PAIR_OUTCOMES]; // pairs by engine 1's half points
};

struct ScoreSample {
    int units;       // games or pairs
    double mean;     // score per game, 0 to 1
    double variance; // of one unit's score (a game's, or a pair's average)
};

// ---- Operations -----------------------------------------------------------
// Returns the expected score of an Elo difference.
double score_of_elo(double elo);
// Returns the Elo difference of a score (infinite at 0 and 1).
double elo_of_score(double score);
// Returns the games' score (draws half), 0 when there are none.
double game_score(const MatchCounts *c);
// Returns the sample of the results under the model.
ScoreSample score_sample(const MatchCounts *c, int model);
// Returns the standard deviation of the mean score per game: the square root of variance / units.
double score_deviation(const ScoreSample *s);
// Returns the Elo of the games' score and its 95 % error from the model's deviation (the games'
// before two whole pairs; infinite before two games or when the interval reaches 0 or 1).
double elo_error(const MatchCounts *c, int model, double *elo);
// Returns the log-likelihood ratio of H1 (elo1) against H0 (elo0).
double sprt_llr(const MatchCounts *c, int model, double elo0, double elo1);
// Returns the bound at or below which H0 is accepted.
double sprt_lower_bound(double alpha, double beta);
// Returns the bound at or above which H1 is accepted.
double sprt_upper_bound(double alpha, double beta);
// Returns SPRT_H0, SPRT_H1 or SPRT_CONTINUE for an LLR between the bounds.
int sprt_decision(double llr, double lower, double upper);
