// The shell's commands as one table of names, argument counts, usages and
// handlers, so that dispatch and usage errors come from the same rows.

#include "shell/commands.h"

#include <vector>

#include "shell/tokens.h"

namespace trovik::shell {

namespace {

const char kHelp[] =
    "KEY and VALUE are each a 32-bit integer or a string; \"quote\" a string\n"
    "that looks like a number or holds blanks. In quotes \\\" is a quote, \\\\ a\n"
    "backslash and \\xHH the byte HH. Replies show strings in the same form,\n"
    "control bytes and bytes that are not UTF-8 as \\xHH, so they can be typed back.\n"
    "Commands:\n"
    "  set KEY VALUE   store VALUE under KEY; asks before it replaces a value\n"
    "  get KEY         show KEY's value and its kind\n"
    "  type KEY        show the kind of KEY's value: int, string or none\n"
    "  del KEY         remove KEY\n"
    "  keys            list the integer keys, then the string keys\n"
    "  count           count the entries\n"
    "  help            show this\n"
    "  quit, exit      leave (so does end of input)\n";

// A key as stored: `007` is the integer 7.
std::string KeyText(const Token &key) {
  return key.isInt ? std::to_string(key.number) : Quote(key.text);
}

// "1 entry", "2 entries".
std::string Counted(int count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Key is int or const char *, which selects the table's overloads. GetValue's pointer carries no
// type, so GetType has to be asked first to choose the right cast.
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

// Exactly one of the four conditions holds, so one SetValue overload runs. Nothing is returned;
// RunSet learns what happened by comparing entries.
void Set(CTrovik &table, const Token &key, const Token &value) {
  if (key.isInt && value.isInt) table.SetValue(key.number, value.number);
  if (key.isInt && !value.isInt) table.SetValue(key.number, value.text.c_str());
  if (!key.isInt && value.isInt) table.SetValue(key.text.c_str(), value.number);
  if (!key.isInt && !value.isInt) table.SetValue(key.text.c_str(), value.text.c_str());
}

// "2 integer keys: 7 5", "0 integer keys"; `keys` has a blank before each.
std::string KeyLine(const std::string &counted, const std::string &keys) {
  return counted + (keys.empty() ? "" : ":" + keys) + "\n";
}

using Arguments = std::vector<Token>;  // the command's own word first

// Each command's handler: false when it failed, with `reply` the error.
using Handler = bool (*)(CTrovik &, const Arguments &, std::string &reply);

// What `set` shows: the key's entry afterwards, marked when a present key
// kept its value (the replacement was refused, or gave the same value).
bool RunSet(CTrovik &table, const Arguments &a, std::string &reply) {
  // Read before Set, since afterwards the key may exist either way. Without it, a new key that
  // could not be stored would read "not found" both times and be marked unchanged.
  bool wasPresent = TypeOf(table, a[1]) != TYPE_NONE;
  // Kept as text, so it still shows the old value after Set. The text includes the kind: with 5
  // under key 7, `set 7 5` is marked unchanged, while `set 7 "5"` that takes effect goes from
  // (int) to (string) and is not.
  std::string before = Entry(table, a[1]);
  Set(table, a[1], a[2]);
  std::string after = Entry(table, a[1]);
  reply = after + (wasPresent && after == before ? " (unchanged)" : "") + "\n";
  return true;
}

bool RunGet(CTrovik &table, const Arguments &a, std::string &reply) {
  reply = Entry(table, a[1]) + "\n";
  return true;
}

bool RunType(CTrovik &table, const Arguments &a, std::string &reply) {
  reply = std::string(KindName(TypeOf(table, a[1]))) + "\n";
  return true;
}

// A missing key is a reply, not a failure, so a script that deletes one still succeeds.
bool RunDel(CTrovik &table, const Arguments &a, std::string &reply) {
  const Token &key = a[1];
  bool removed = key.isInt ? table.DelKey(key.number) : table.DelKey(key.text.c_str());
  reply = (removed ? "deleted " + KeyText(key) : KeyText(key) + ": not found") + "\n";
  return true;
}

bool RunKeys(CTrovik &table, const Arguments &, std::string &reply) {
  int ints = table.GetInt();
  int *intKeys = table.GetKeyInt();
  int strs = table.GetStr();
  char **strKeys = table.GetKeyStr();
  // Either pointer being null fails the whole command, even when that kind's count is 0, so no
  // half list is shown.
  if (intKeys == nullptr || strKeys == nullptr) {
    reply = "out of memory";
    return false;
  }
  std::string intList;
  for (int i = 0; i < ints; ++i) intList += " " + std::to_string(intKeys[i]);
  std::string strList;
  for (int i = 0; i < strs; ++i) strList += " " + Quote(strKeys[i]);
  reply = KeyLine(Counted(ints, "integer key", "integer keys"), intList) +
          KeyLine(Counted(strs, "string key", "string keys"), strList);
  return true;
}

bool RunCount(CTrovik &table, const Arguments &, std::string &reply) {
  reply = Counted(table.GetMax(), "entry", "entries") + ": " +
          Counted(table.GetInt(), "integer key", "integer keys") + ", " +
          Counted(table.GetStr(), "string key", "string keys") + "\n";
  return true;
}

bool RunHelp(CTrovik &, const Arguments &, std::string &reply) {
  reply = kHelp;
  return true;
}

struct Command {
  const char *name;
  size_t arguments;
  const char *usage;
  Handler run;  // null: leave the shell
};

// quit and exit are ordinary rows with a null handler, so the argument check covers them too:
// `quit now` gets the usage error and the shell stays open.
const Command kCommands[] = {
    {"set", 2, "set KEY VALUE", RunSet}, {"get", 1, "get KEY", RunGet},
    {"type", 1, "type KEY", RunType},    {"del", 1, "del KEY", RunDel},
    {"keys", 0, "keys", RunKeys},        {"count", 0, "count", RunCount},
    {"help", 0, "help", RunHelp},        {"quit", 0, "quit", nullptr},
    {"exit", 0, "exit", nullptr},
};

// An integer token never names a command.
const Command *Find(const Token &word) {
  if (word.isInt) return nullptr;
  for (const Command &c : kCommands) {
    if (word.text == c.name) return &c;
  }
  return nullptr;
}

}  // namespace

Outcome Commands::Run(const std::string &line, std::string &error) {
  Arguments tokens;
  if (!Tokenize(line, tokens, error)) return Outcome::kFailed;
  // A blank line succeeds silently. This has to come before tokens[0] is read and before 1 is
  // taken from the size, which is unsigned.
  if (tokens.empty()) return Outcome::kDone;
  const Command *command = Find(tokens[0]);
  if (command == nullptr) {
    error = "unknown command " + Quote(tokens[0].text) + " (try help)";
    return Outcome::kFailed;
  }
  // `set 7` gives two tokens, so 1 is compared with 2 and the usage is shown. This check is what
  // makes a[1] and a[2] valid in the handlers.
  if (tokens.size() - 1 != command->arguments) {
    error = std::string("usage: ") + command->usage;
    return Outcome::kFailed;
  }
  // Must precede the call below, which would otherwise go through a null pointer.
  if (command->run == nullptr) return Outcome::kQuit;
  std::string reply;
  if (!command->run(table_, tokens, reply)) {
    error = reply;
    return Outcome::kFailed;
  }
  out_ << reply;
  return Outcome::kDone;
}

}  // namespace trovik::shell
