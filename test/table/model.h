// A plain reference model of a table, in standard containers: what every
// observable result of a CTrovik must be after the same calls.

#ifndef TROVIK_TEST_MODEL_H
#define TROVIK_TEST_MODEL_H

#include <string>
#include <utility>
#include <vector>

namespace trovik::test {

// A key's value as the host sees it; type is TYPE_NONE for an absent key.
struct ModelValue {
  unsigned char type;
  int number;
  std::string text;
};

class Model {
 public:
  bool Has(int key) const;
  bool Has(const std::string &key) const;

  // What SetValue does once it may: replace in place, move the key to the end
  // of the other value kind, or add it.
  void Store(int key, int value);
  void Store(int key, const std::string &value);
  void Store(const std::string &key, int value);
  void Store(const std::string &key, const std::string &value);

  ModelValue Get(int key) const;
  ModelValue Get(const std::string &key) const;

  bool Delete(int key);
  bool Delete(const std::string &key);

  // Integer-valued keys first, each group in order of addition.
  std::vector<int> IntKeys() const;
  std::vector<std::string> StrKeys() const;

  // The state as Describe(table) shows it.
  std::string Describe() const;

 private:
  template <class Key>
  struct Kind {
    std::vector<std::pair<Key, int>> intValued;
    std::vector<std::pair<Key, std::string>> strValued;
  };

  template <class Key, class Value>
  static int Position(const std::vector<std::pair<Key, Value>> &entries, const Key &key) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].first == key) return static_cast<int>(i);
    }
    return -1;
  }

  template <class Key>
  static ModelValue Find(const Kind<Key> &kind, const Key &key);
  template <class Key>
  static void Put(Kind<Key> &kind, const Key &key, int value);
  template <class Key>
  static void Put(Kind<Key> &kind, const Key &key, const std::string &value);
  template <class Key>
  static bool Erase(Kind<Key> &kind, const Key &key);
  template <class Key>
  static std::vector<Key> Keys(const Kind<Key> &kind);

  Kind<int> ints_;
  Kind<std::string> strs_;
};

}  // namespace trovik::test

#endif  // TROVIK_TEST_MODEL_H
