#include "shell/commands.h"

#include <vector>

#include "shell/tokens.h"

namespace trovik::shell {

const char Commands::kHelp[] =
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

namespace {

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
  return key.isInt ? Entry(table, key.text, key.number)
                   : Entry(table, Quote(key.text), key.text.c_str());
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

struct Command {
  const char *name;
  size_t arguments;
  const char *usage;
};

const Command kCommands[] = {
    {"set", 2, "set KEY VALUE"}, {"get", 1, "get KEY"}, {"type", 1, "type KEY"},
    {"del", 1, "del KEY"},       {"keys", 0, "keys"},   {"count", 0, "count"},
    {"help", 0, "help"},         {"quit", 0, "quit"},   {"exit", 0, "exit"},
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
  std::vector<Token> tokens;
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
  const std::string name = command->name;
  if (name == "quit" || name == "exit") return false;
  if (name == "set") {
    bool wasPresent = TypeOf(table_, tokens[1]) != TYPE_NONE;
    std::string before = Entry(table_, tokens[1]);
    Set(table_, tokens[1], tokens[2]);
    std::string after = Entry(table_, tokens[1]);
    out_ << after << (wasPresent && after == before ? " (unchanged)" : "") << "\n";
  } else if (name == "get") {
    out_ << Entry(table_, tokens[1]) << "\n";
  } else if (name == "type") {
    out_ << KindName(TypeOf(table_, tokens[1])) << "\n";
  } else if (name == "del") {
    const Token &key = tokens[1];
    bool removed = key.isInt ? table_.DelKey(key.number) : table_.DelKey(key.text.c_str());
    out_ << (removed ? "deleted " + KeyText(key) : KeyText(key) + ": not found") << "\n";
  } else if (name == "keys") {
    out_ << Keys(table_) << "\n";
  } else if (name == "count") {
    out_ << table_.GetMax() << " entries (integer keys: " << table_.GetInt()
         << ", string keys: " << table_.GetStr() << ")\n";
  } else {
    out_ << kHelp;
  }
  return true;
}

}  // namespace trovik::shell
