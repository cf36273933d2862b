// GetKeyInt and GetKeyStr. A string list is one block: the pointers first,
// then the copies they point to, so releasing the list releases its strings
// and the declared fields need not count them.

#include "table/fields.h"

namespace {

trovik::Size KeyBytes(char *const *keys, int count) {
  trovik::Size bytes = 0;
  for (int i = 0; i < count; ++i) bytes += trovik::StringLength(keys[i]) + 1;
  return bytes;
}

// Copies each key into `text` and points the next list element at it.
char **ListKeys(char **list, char *&text, char *const *keys, int count) {
  for (int i = 0; i < count; ++i, ++list) {
    trovik::Size size = trovik::StringLength(keys[i]) + 1;
    trovik::CopyBytes(text, keys[i], size);
    *list = text;
    text += size;
  }
  return list;
}

}  // namespace

int *CTrovik::GetKeyInt() {
  int *list = trovik::NewArray<int>(static_cast<trovik::Size>(GetInt()));
  if (list == nullptr) return nullptr;
  trovik::CopyElements(list, keysIntInt, countIntInt);
  trovik::CopyElements(list + countIntInt, keysIntStr, countIntStr);
  delete[] keyListInt;
  keyListInt = list;
  return list;
}

char **CTrovik::GetKeyStr() {
  trovik::Size count = static_cast<trovik::Size>(GetStr());
  trovik::Size bytes = KeyBytes(keysStrInt, countStrInt) + KeyBytes(keysStrStr, countStrStr);
  trovik::Size words = count + (bytes + sizeof(char *) - 1) / sizeof(char *);
  char **list = trovik::NewArray<char *>(words);
  if (list == nullptr) return nullptr;
  char *text = reinterpret_cast<char *>(list + count);
  char **next = ListKeys(list, text, keysStrInt, countStrInt);
  ListKeys(next, text, keysStrStr, countStrStr);
  delete[] keyListStr;
  keyListStr = list;
  return list;
}
