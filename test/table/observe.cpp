/*
 * Builds a line of text from a table's public calls alone: Describe takes the counts and both key
 * lists, and Group asks for the type and value of each listed key, with Quoted escaping the
 * strings.
 */
#include "test/table/observe.h"

#include <cstdio>

namespace trovik::test {
namespace {

std::string ValueText(unsigned char type, void *value) {
  if (value == nullptr) return "<missing>";
  if (type == TYPE_INT) return std::to_string(*static_cast<int *>(value));
  if (type == TYPE_STR) return Quoted(static_cast<const char *>(value));
  return "<type " + std::to_string(type) + ">";
}

// Keys listed in one group order: integer-valued, then string-valued.
template <class Key, class Show>
std::string Group(CTrovik &table, Key *keys, int count, Show show) {
  std::string out;
  bool inStrings = false;
  for (int i = 0; i < count; ++i) {
    unsigned char type = table.GetType(keys[i]);
    // The first string-valued key sets the bar; an integer-valued key after it is marked rather
    // than moved, so a wrong list order stays visible.
    if (type == TYPE_STR && !inStrings) {
      out += out.empty() ? "|" : " |";
      inStrings = true;
    } else if (type == TYPE_INT && inStrings) {
      out += " <out of order>";
    }
    if (!out.empty()) out += ' ';
    out += show(keys[i]) + "=" + ValueText(type, table.GetValue(keys[i]));
  }
  if (!inStrings) out += out.empty() ? "|" : " |";
  return out;
}

}  // namespace

std::string Quoted(const char *s) {
  std::string out = "\"";
  for (; *s != '\0'; ++s) {
    // Through a signed char, byte 0xFF would be negative and print as more than two hex digits.
    unsigned char c = static_cast<unsigned char>(*s);
    // The quote and the backslash are escaped as well, so different strings never give the same
    // text.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string Describe(CTrovik &table) {
  int ints = table.GetInt();
  int strs = table.GetStr();
  std::string out = "ints [" +
                    Group(table, table.GetKeyInt(), ints, [](int k) { return std::to_string(k); }) +
                    "] strs [" + Group(table, table.GetKeyStr(), strs, Quoted) + "]";
  if (table.GetMax() != ints + strs) out += " <max " + std::to_string(table.GetMax()) + ">";
  return out;
}

}  // namespace trovik::test
