#ifndef VUNDA_BENCH_LISTING_GENERATOR_H_
#define VUNDA_BENCH_LISTING_GENERATOR_H_

#include <cstddef>
#include <string>

namespace vunda {

// A realistic coordinate listing of about `bytes` bytes, CR LF line ends:
// 40% wide records with a short tail, 40% lines of narrow pairs (upper and
// lower line next to each other, now and then lower first), 20% ordinary
// lines (comments, headers, blank lines). The same seed gives the same text.
std::string GenerateListing(std::size_t bytes, unsigned seed = 1);

}  // namespace vunda

#endif  // VUNDA_BENCH_LISTING_GENERATOR_H_
