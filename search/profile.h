// The search profile: which steps of the strong profile the search and the evaluation take.
//
// The flag word itself is search_profile (common/codes.h), read by every floor that has a
// step.  A profile word names a base, "classic" (no step), "strong" (SP_STRONG) or a
// hexadecimal mask ("0x1f"), followed by steps taken away ("-lmp") or added ("+lmp"), so that
// a match can set one step against the same profile without it: -pstrong against
// -pstrong-lmp.  The front ends hand the words they read to set_search_profile.
#pragma once

#include <cstdint>

// Sets the profile named by a word; false (and the profile unchanged) for a word it cannot read.
bool set_search_profile(const char *word);
// Sets the profile to a set of step bits (only the known steps are kept).
void set_search_profile_bits(uint32_t bits);
// Returns the current profile's name: "classic", "strong", or its mask ("0x0005").
const char *search_profile_name();
