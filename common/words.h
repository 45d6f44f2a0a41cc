// Words and numbers of the input lines, for every front end and the game files.
//
// A line is cut into words at white space.  Numbers are read by one reader whose policy says
// what the caller allows: the whole word a number or a number at its start, a value past the
// range refused or taken as the nearest bound, whole units or thousandths of them (seconds
// with a fraction, read as milliseconds).  It answers what it found, so that each front end
// reports in its own words.
#pragma once

#include <cstddef>

// ---- Number policies (bits of parse_number's policy) -------------------------
constexpr unsigned NUMBER_WHOLE = 0x0;       // the whole word is the number
constexpr unsigned NUMBER_PREFIX = 0x1;      // a number at the start of the text, whatever follows it
constexpr unsigned NUMBER_CLAMP = 0x2;       // a value past the range becomes the nearest bound
constexpr unsigned NUMBER_THOUSANDTHS = 0x4; // a decimal with a fraction ("0.5"), in thousandths

// ---- parse_number's answers --------------------------------------------------
constexpr int NUMBER_OK = 0;
constexpr int NUMBER_MISSING = 1;  // no text at all
constexpr int NUMBER_BAD = 2;      // no number, or junk after it under NUMBER_WHOLE
constexpr int NUMBER_RANGE = 3;    // past low..high: refused, or clamped under NUMBER_CLAMP
constexpr int NUMBER_OVERFLOW = 4; // past what a long holds: refused, or clamped under NUMBER_CLAMP

// ---- Operations --------------------------------------------------------------
// Cuts the next word off the writable text at *p (the word ends with a terminator, *p moves
// past it); nullptr when only white space is left.
char *cut_word(char **p);
// Returns the text after leading white space, with its line end and trailing white space cut
// off (the text is writable); nullptr when nothing is left.
char *rest_of_line(char *p);
// Reads a decimal number from text under the policy; the answer above.  The value is set for
// NUMBER_OK, and for NUMBER_RANGE and NUMBER_OVERFLOW when the policy clamps.
int parse_number(const char *text, long low, long high, unsigned policy, long *value);
// Copies at most size - 1 characters of text into a buffer of size bytes.
void copy_text(char *buffer, size_t size, const char *text);
