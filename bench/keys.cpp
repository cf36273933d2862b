/*
 * Draws keys and values from one seeded generator, so the same calls in the same order give the
 * same lists. Distinct calls one of the makers until it has enough different results.
 */
#include "bench/keys.h"

#include <cstdio>
#include <random>
#include <set>

namespace bench {
namespace {

// Shared by all callers: a second IntKeys call goes on where the first stopped, so World's values
// are not a copy of its keys.
std::mt19937 &Generator() {
  static std::mt19937 generator(20261220);
  return generator;
}

std::string RandomString() {
  std::uniform_int_distribution<int> length(8, 24);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string s(static_cast<std::size_t>(length(Generator())), ' ');
  for (char &c : s) c = static_cast<char>(letter(Generator()));
  return s;
}

template <class T, class Make>
std::vector<T> Distinct(int count, Make make) {
  std::set<T> seen;
  std::vector<T> out;
  // Grown in steps, the vector would free blocks large enough to move
  // glibc's mmap threshold before anything is measured.
  out.reserve(static_cast<std::size_t>(count));
  // Keeps the order drawn, since the set only filters. It ends only if `make` can yield `count`
  // different values: PrefixString has 100,000.
  while (static_cast<int>(out.size()) < count) {
    T next = make();
    if (seen.insert(next).second) out.push_back(next);
  }
  return out;
}

std::string PrefixString() {
  std::uniform_int_distribution<int> number(0, 99999);
  char text[12];
  std::snprintf(text, sizeof text, "key-%05d-x", number(Generator()));
  return text;
}

}  // namespace

std::vector<int> IntKeys(int count) {
  std::uniform_int_distribution<int> any;
  return Distinct<int>(count, [&any] { return any(Generator()); });
}

std::vector<std::string> StringKeys(int count) {
  return Distinct<std::string>(count, RandomString);
}

std::vector<std::string> PrefixKeys(int count) {
  return Distinct<std::string>(count, PrefixString);
}

}  // namespace bench
