#pragma once

#include <string>
#include <vector>

// The candidate closest to word, counting letters inserted, removed,
// replaced or swapped with a neighbour; empty when none is close enough
// to be the word that was meant (at most two edits, and fewer than half
// the word's letters).
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);
