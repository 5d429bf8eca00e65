/*
 * Builds listing text in memory, round by round, until it reaches the requested size. One random
 * engine, seeded once per call, feeds every choice of letter, key, value and tail, so adding or
 * removing a draw changes the text that follows it. Key and field widths and the placing of fields
 * in narrow lines come from the shared record layout, which keeps the generated records in step
 * with it.
 */
#include "bench/listing_generator.h"

#include <cstdio>
#include <random>

#include "reshape/record_layout.h"

namespace vunda {

namespace {

class ListingWriter {
 public:
  explicit ListingWriter(unsigned seed) : random_(seed) {}

  // An area's two letters, then a point number filling the key.
  std::string Key() {
    char key[64];
    std::snprintf(key, sizeof key, "%2s%0*u", kAreas[Pick(kAreaCount)],
                  int(kRecordLayout.key_width - 2), Pick(1000000000));
    // Cuts to exactly key_width characters, so the layout's width has to stay below the 64-byte
    // buffer.
    return std::string(key, kRecordLayout.key_width);
  }

  // The fields, numbered from 1: two plane coordinates, a height and
  // their errors.
  std::string Field(std::size_t number) {
    // The number picks the range: with Uniform() at 0.5, field 1 is 744500.000 and field 4 is
    // 0.040. Field 2 needs 11 characters, and a narrower field would lose its last digits in the
    // cut below.
    const double value = number == 1   ? 740000 + Uniform() * 9000
                         : number == 2 ? 1045000 + Uniform() * 9000
                         : number == 3 ? 250 + Uniform() * 600
                                       : Uniform() * 0.08;
    char field[64];
    std::snprintf(field, sizeof field, "%*.3f", int(kRecordLayout.field_width),
                  value);
    return std::string(field, kRecordLayout.field_width);
  }

  std::string Tail() {
    static const char* const kTails[] = {" hranicni znak", " nivelace",
                                         " stab. bod", " roh budovy", ""};
    // The bound has to match the number of tails; the empty one leaves a record ending at its last
    // field.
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

  // Keeps 24 random bits and divides by 2^24, so the result is at least 0 and always below 1:
  // 0x800000 gives 0.5.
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
  // The size is tested only between rounds, so the last round is written whole and the text may
  // run past `bytes`; zero gives an empty listing.
  while (listing.size() < bytes) {
    // Five lines a round: two wide records, one narrow pair (as the
    // Interleaved split makes it), one ordinary.
    for (int wide = 0; wide < 2; ++wide) {
      std::string line(1, writer.Pick(2) ? 'Q' : 'R');
      line += writer.Key();
      for (std::size_t f = 1; f <= kRecordLayout.fields; ++f)
        line += writer.Field(f);
      AddLine(&listing, line + writer.Tail());
    }
    const char letter = writer.Pick(2) ? 'Q' : 'R';
    const std::string key = writer.Key();
    std::string upper = letter + key;
    // Adding 32 turns an ASCII capital into its small letter, 'Q' (81) into 'q' (113); the key
    // stays the same in both lines.
    std::string lower = static_cast<char>(letter + 32) + key;
    for (std::size_t slot = 0; slot < kRecordLayout.slots(); ++slot) {
      upper += writer.Field(kRecordLayout.UpperField(0, slot));
      lower += writer.Field(kRecordLayout.LowerField(0, slot));
    }
    upper += writer.Tail();
    const bool lower_first = writer.Pick(8) == 0;
    AddLine(&listing, lower_first ? lower : upper);
    AddLine(&listing, lower_first ? upper : lower);
    AddLine(&listing, writer.Ordinary());
  }
  return listing;
}

}  // namespace vunda
