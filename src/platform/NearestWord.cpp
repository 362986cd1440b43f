/*
 * Picks the candidate with the fewest edits from a word, using a three-row edit table that also
 * counts swapped neighbours. The result is empty when no candidate is close enough.
 */
#include "NearestWord.h"

#include <algorithm>

namespace {

// Optimal string alignment distance between a and b. For example, "form" to "from" costs 1 because
// of the swap.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // Three rows of the optimal string alignment table: the row before
    // the previous is needed for swaps.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    // The first row is the cost of building each prefix of b from nothing, one insertion per
    // letter. If a is empty, this row is the answer.
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying. The finished row becomes previous, and the oldest row
        // is reused as the next current.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // After the last rotation, previous holds the row for all of a.
    return previous[b.size()];
}

}

std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates)
{
    std::string nearest;
    if (word.empty())
        return nearest;
    // The limit grows with length. For "cat", (3-1)/2 gives 1. For "colour", it gives 2. For a
    // one-letter word, it gives 0, so only an exact match counts.
    std::size_t best = std::min<std::size_t>(2, (word.size() - 1) / 2);
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        // The first candidate within the limit is taken. Later ones replace it only when strictly
        // closer, so among equals the earliest wins.
        if (distance <= best && (nearest.empty() || distance < best)) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}
