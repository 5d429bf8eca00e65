/*
 * Builds a synthetic listing in memory from a seeded pseudo-random generator. GenerateListing adds
 * rounds of five lines until the requested size is reached, and takes every random choice from one
 * ListingWriter. That writer's methods all advance the same generator state, so adding, dropping
 * or moving one draw changes the text that follows it.
 */
#include "bench/listing_generator.h"

#include <cstdio>
#include <random>

namespace vunda {

namespace {

class ListingWriter {
 public:
  explicit ListingWriter(unsigned seed) : random_(seed) {}

  std::string Key() {
    // Two letters, six digits, a hyphen and four digits make 13 characters, plus the terminating
    // NUL. The Pick bounds keep the numbers within their padded widths, as in "HM000042-0007".
    char key[14];
    std::snprintf(key, sizeof key, "%2s%06u-%04u", kAreas[Pick(kAreaCount)],
                  Pick(1000000), Pick(10000));
    return key;
  }

  // Six 14-byte fields: two plane coordinates, a height and their errors.
  std::string Field(int index) {
    const double value = index == 0   ? 740000 + Uniform() * 9000
                         : index == 1 ? 1045000 + Uniform() * 9000
                         : index == 2 ? 250 + Uniform() * 600
                                      : Uniform() * 0.08;
    char field[15];
    std::snprintf(field, sizeof field, "%14.3f", value);
    return field;
  }

  std::string Tail() {
    static const char* const kTails[] = {" hranicni znak", " nivelace",
                                         " stab. bod", " roh budovy", ""};
    return kTails[Pick(5)];
  }

  std::string Ordinary() {
    switch (Pick(4)) {
      case 0:
        return "";
      case 1:
        return "* mereni " + std::to_string(Pick(100000)) + ", sit " +
               std::to_string(Pick(100));
      case 2:
        return "* bod           Y             X             Z";
      default:
        return "  poznamka: kontrolni zamereni";
    }
  }

  unsigned Pick(unsigned n) { return random_() % n; }

 private:
  static constexpr const char* kAreas[] = {"HM", "BR", "OL", "ZL", "KV"};
  static constexpr unsigned kAreaCount = 5;

  // Keeps 24 random bits and divides by 2^24, so the result can be 0 but never reaches 1.
  double Uniform() { return (random_() & 0xffffff) / double(0x1000000); }

  std::mt19937 random_;
};

void AddLine(std::string* listing, const std::string& line) {
  *listing += line;
  *listing += "\r\n";
}

}  // namespace

std::string GenerateListing(std::size_t bytes, unsigned seed) {
  ListingWriter writer(seed);
  std::string listing;
  listing.reserve(bytes + 256);
  // Size is tested only between rounds, so the text ends on a complete round and may exceed
  // `bytes`; asking for 0 gives an empty string.
  while (listing.size() < bytes) {
    // Five lines a round: two wide records, one narrow pair, one ordinary.
    for (int wide = 0; wide < 2; ++wide) {
      std::string line(1, writer.Pick(2) ? 'Q' : 'R');
      line += writer.Key();
      for (int f = 0; f < 6; ++f)
        line += writer.Field(f);
      AddLine(&listing, line + writer.Tail());
    }
    const char letter = writer.Pick(2) ? 'Q' : 'R';
    const std::string key = writer.Key();
    const std::string upper = letter + key + writer.Field(0) + writer.Field(2) +
                              writer.Field(4) + writer.Tail();
    // Adding 32 turns 'Q' (81) into 'q' (113) in ASCII. The shared key ties the two lines
    // together, and their fields 0, 2, 4 and 1, 3, 5 make up one wide record's six.
    const std::string lower = static_cast<char>(letter + 32) + key +
                              writer.Field(1) + writer.Field(3) +
                              writer.Field(5);
    const bool lower_first = writer.Pick(8) == 0;
    AddLine(&listing, lower_first ? lower : upper);
    AddLine(&listing, lower_first ? upper : lower);
    AddLine(&listing, writer.Ordinary());
  }
  return listing;
}

}  // namespace vunda
