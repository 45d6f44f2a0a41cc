// Score, Elo and the sequential probability ratio test over a match's results.
#include "tools/match_stats.h"

#include <cmath>

double score_of_elo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

double elo_of_score(double score) {
    if (score <= 0) return -INFINITY;
    if (score >= 1) return INFINITY;
    return -400.0 * std::log10(1.0 / score - 1.0);
}

double game_score(const MatchCounts *c) {
    int games = c->wins + c->draws + c->losses;
    return games ? (c->wins + 0.5 * c->draws) / games : 0;
}

ScoreSample score_sample(const MatchCounts *c, int model) {
    // Each outcome as a count and the score per game it stands for.
    double counts[PAIR_OUTCOMES], scores[PAIR_OUTCOMES];
    int outcomes;
    if (model == MODEL_PENTANOMIAL) {
        outcomes = PAIR_OUTCOMES;
        for (int k = 0; k < PAIR_OUTCOMES; k++) {
            counts[k] = c->pairs[k];
            scores[k] = k / 4.0;
        }
    } else {
        outcomes = 3;
        counts[0] = c->losses;
        counts[1] = c->draws;
        counts[2] = c->wins;
        scores[0] = 0;
        scores[1] = 0.5;
        scores[2] = 1;
    }
    ScoreSample s = {0, 0, 0};
    double total = 0, sum = 0;
    for (int k = 0; k < outcomes; k++) {
        total += counts[k];
        sum += counts[k] * scores[k];
    }
    if (total == 0) return s;
    s.units = (int)total;
    s.mean = sum / total;
    for (int k = 0; k < outcomes; k++)
        s.variance += counts[k] / total * (scores[k] - s.mean) * (scores[k] - s.mean);
    return s;
}

double score_deviation(const ScoreSample *s) { return s->units ? std::sqrt(s->variance / s->units) : 0; }

double elo_error(const MatchCounts *c, int model, double *elo) {
    double score = game_score(c);
    *elo = elo_of_score(score);
    // One unit has no spread to measure: before two whole pairs the games give the deviation.
    ScoreSample s = score_sample(c, model);
    if (s.units < 2) s = score_sample(c, MODEL_TRINOMIAL);
    if (s.units < 2) return INFINITY;
    double spread = Z_95 * score_deviation(&s);
    double low = score - spread, high = score + spread;
    if (low <= 0 || high >= 1) return INFINITY;
    return (elo_of_score(high) - elo_of_score(low)) / 2;
}

// Returns the likeliest chance of the outcome x among distributions of mean score s: x, and the
// rest on the far end of the score scale.
static double single_outcome_chance(double x, double s) {
    if (s > x) return (1 - s) / (1 - x);
    if (s < x) return s / x;
    return 1;
}

double sprt_llr(const MatchCounts *c, int model, double elo0, double elo1) {
    ScoreSample s = score_sample(c, model);
    if (s.units == 0) return 0;
    double s0 = score_of_elo(elo0), s1 = score_of_elo(elo1);
    // Every unit alike: the approximation has no variance to divide by, the exact ratio is simple.
    if (s.variance <= 0)
        return s.units *
               (std::log(single_outcome_chance(s.mean, s1)) - std::log(single_outcome_chance(s.mean, s0)));
    return s.units * (s1 - s0) * (2 * s.mean - s0 - s1) / (2 * s.variance);
}

double sprt_lower_bound(double alpha, double beta) { return std::log(beta / (1 - alpha)); }

double sprt_upper_bound(double alpha, double beta) { return std::log((1 - beta) / alpha); }

int sprt_decision(double llr, double lower, double upper) {
    if (llr >= upper) return SPRT_H1;
    if (llr <= lower) return SPRT_H0;
    return SPRT_CONTINUE;
}
