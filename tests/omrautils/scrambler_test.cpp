// The scrambled form over every seed the clock could give it: stored texts lose their trailing blanks,
// so a form must never end in one.
#include "scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Scrambler, NoSeedGivesAFormThatEndsInABlank) {
  const std::string texts[] = {
      "s3cret",
      "abcdefghijklmnopqrstuvw",   // 23: the last pair holds the terminating zero
      "abcdefghijklmnopqrstuvw!",  // 24: the last pair holds a character
      "abcdefghijklmnopqrstuvw\xe9",
  };
  for (const std::string &text : texts) {
    int failures = 0;
    for (uint32_t seed = 0; seed < 200000 && failures < 3; ++seed) {
      char form[omra::scrambler::kFormLength + 1];
      omra::scrambler::scramble_seeded(text.data(), text.size(), form, seed);
      char plain[omra::scrambler::kPairs + 1];
      omra::scrambler::unscramble(form, std::strlen(form), plain, sizeof plain);
      if (std::strlen(form) != 50 || form[49] == ' ' || text.compare(0, 24, plain) != 0) {
        ADD_FAILURE() << "text \"" << text << "\", seed " << seed;
        ++failures;
      }
    }
  }
}
