#include "shell/commands.h"

#include <vector>

#include "shell/tokens.h"

namespace trovik::shell {

namespace {

const char kHelp[] =
    "Commands (KEY and VALUE: a 32-bit integer, or a string; \"quote\" a string\n"
    "that looks like a number, or holds blanks, with \\\" and \\\\ as escapes):\n"
    "  set KEY VALUE   store VALUE under KEY; asks before it replaces a value\n"
    "  get KEY         show KEY's value and its kind\n"
    "  type KEY        show the kind of KEY's value: int, string or none\n"
    "  del KEY         remove KEY\n"
    "  keys            list the integer keys, then the string keys\n"
    "  count           count the entries\n"
    "  help            show this\n"
    "  quit            leave (so does end of input)\n";

std::string KeyText(const Token &key) { return key.isInt ? key.text : Quote(key.text); }

template <class Key>
std::string Entry(CTrovik &table, const std::string &shown, Key key) {
  switch (table.GetType(key)) {
    case TYPE_INT:
      return shown + " = " + std::to_string(*static_cast<int *>(table.GetValue(key))) + " (int)";
    case TYPE_STR:
      return shown + " = " + Quote(static_cast<const char *>(table.GetValue(key))) + " (string)";
    default:
      return shown + ": not found";
  }
}

std::string Entry(CTrovik &table, const Token &key) {
  return key.isInt ? Entry(table, KeyText(key), key.number)
                   : Entry(table, KeyText(key), key.text.c_str());
}

unsigned char TypeOf(CTrovik &table, const Token &key) {
  return key.isInt ? table.GetType(key.number) : table.GetType(key.text.c_str());
}

const char *KindName(unsigned char type) {
  return type == TYPE_INT ? "int" : type == TYPE_STR ? "string" : "none";
}

void Set(CTrovik &table, const Token &key, const Token &value) {
  if (key.isInt && value.isInt) table.SetValue(key.number, value.number);
  if (key.isInt && !value.isInt) table.SetValue(key.number, value.text.c_str());
  if (!key.isInt && value.isInt) table.SetValue(key.text.c_str(), value.number);
  if (!key.isInt && !value.isInt) table.SetValue(key.text.c_str(), value.text.c_str());
}

std::string Keys(CTrovik &table) {
  int ints = table.GetInt();
  int *intKeys = table.GetKeyInt();
  int strs = table.GetStr();
  char **strKeys = table.GetKeyStr();
  if (intKeys == nullptr || strKeys == nullptr) return "out of memory";
  std::string out = "integer keys (" + std::to_string(ints) + "):";
  for (int i = 0; i < ints; ++i) out += " " + std::to_string(intKeys[i]);
  out += "\nstring keys (" + std::to_string(strs) + "):";
  for (int i = 0; i < strs; ++i) out += " " + Quote(strKeys[i]);
  return out;
}

using Arguments = std::vector<Token>;  // the command's own word first

// What `set` shows: the key's entry afterwards, marked when a present key
// kept its value (the replacement was refused, or gave the same value).
std::string RunSet(CTrovik &table, const Arguments &a) {
  bool wasPresent = TypeOf(table, a[1]) != TYPE_NONE;
  std::string before = Entry(table, a[1]);
  Set(table, a[1], a[2]);
  std::string after = Entry(table, a[1]);
  return after + (wasPresent && after == before ? " (unchanged)" : "") + "\n";
}

std::string RunGet(CTrovik &table, const Arguments &a) { return Entry(table, a[1]) + "\n"; }

std::string RunType(CTrovik &table, const Arguments &a) {
  return std::string(KindName(TypeOf(table, a[1]))) + "\n";
}

std::string RunDel(CTrovik &table, const Arguments &a) {
  const Token &key = a[1];
  bool removed = key.isInt ? table.DelKey(key.number) : table.DelKey(key.text.c_str());
  return (removed ? "deleted " + KeyText(key) : KeyText(key) + ": not found") + "\n";
}

std::string RunKeys(CTrovik &table, const Arguments &) { return Keys(table) + "\n"; }

std::string RunCount(CTrovik &table, const Arguments &) {
  return std::to_string(table.GetMax()) +
         " entries (integer keys: " + std::to_string(table.GetInt()) +
         ", string keys: " + std::to_string(table.GetStr()) + ")\n";
}

std::string RunHelp(CTrovik &, const Arguments &) { return kHelp; }

struct Command {
  const char *name;
  size_t arguments;
  const char *usage;
  std::string (*run)(CTrovik &, const Arguments &);  // null: leave the shell
};

const Command kCommands[] = {
    {"set", 2, "set KEY VALUE", RunSet}, {"get", 1, "get KEY", RunGet},
    {"type", 1, "type KEY", RunType},    {"del", 1, "del KEY", RunDel},
    {"keys", 0, "keys", RunKeys},        {"count", 0, "count", RunCount},
    {"help", 0, "help", RunHelp},        {"quit", 0, "quit", nullptr},
    {"exit", 0, "exit", nullptr},
};

const Command *Find(const Token &word) {
  if (word.isInt) return nullptr;
  for (const Command &c : kCommands) {
    if (word.text == c.name) return &c;
  }
  return nullptr;
}

}  // namespace

bool Commands::Run(const std::string &line) {
  Arguments tokens;
  std::string error;
  if (!Tokenize(line, tokens, error)) {
    err_ << "error: " << error << "\n";
    return true;
  }
  if (tokens.empty()) return true;
  const Command *command = Find(tokens[0]);
  if (command == nullptr) {
    err_ << "error: unknown command " << KeyText(tokens[0]) << " (try help)\n";
    return true;
  }
  if (tokens.size() - 1 != command->arguments) {
    err_ << "error: usage: " << command->usage << "\n";
    return true;
  }
  if (command->run == nullptr) return false;
  out_ << command->run(table_, tokens);
  return true;
}

}  // namespace trovik::shell
