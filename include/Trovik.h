// Trovik: an in-memory table that maps integer or string keys to integer or
// string values, and asks the person at the screen before it replaces a value.
//
// A CTrovik keeps four typed stores, one per pair of key kind and value kind:
// integer key with integer value, integer key with string value, string key
// with integer value, string key with string value. A key lives in exactly one
// of the two stores of its kind; integer keys and string keys never meet (the
// integer 5 and the string "5" are two keys).
//
// Strings are NUL-terminated 8-bit byte strings, compared byte by byte as
// unsigned bytes, case-sensitively, with no code page. The table keeps its own
// copy of every string it stores; a caller's string is only read during the
// call, and it may point into the table's own storage (a GetValue result, a key
// list string).
//
// Ownership: everything a table hands out (GetValue results, key lists) is
// lent, never given. It belongs to the table, the host never releases it, and
// it never outlives the table.
//
// Failure: no member throws and none sets an error code. Null string arguments
// do nothing. When memory runs out, a changing call leaves the table exactly as
// it was.
//
// Threads: members take no lock. Separate tables share nothing and may be used
// on separate threads at once; one table must not be used by two threads at
// once. The question that SetValue puts blocks the calling thread; a host that
// re-enters the table meanwhile (from a window-message handler) finds it
// consistent, and SetValue acts on the table as it stands after the answer. A
// thread cancelled meanwhile (pthread_cancel) is cancelled after the answer.
//
// Compiles as C++98 and later. On Windows, hosts link Trovik.lib and ship
// Trovik.dll; on Linux, hosts link libtrovik.so.1.

#ifndef TROVIK_H
#define TROVIK_H

#if defined(_WIN32)
#if defined(TROVIK_BUILDING)
#define TROVIK_API  // the module's .def file names what it exports
#else
#define TROVIK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TROVIK_API __attribute__((visibility("default")))
#else
#define TROVIK_API
#endif

// What GetType reports of a key's value.
enum {
  TYPE_NONE = 0x00,  // the key is not in the table
  TYPE_INT = 0x10,   // the value is an integer; GetValue points to an int
  TYPE_STR = 0x20    // the value is a string; GetValue points to its first byte
};

// The layout is the library's whatever packing the host asks for (#pragma
// pack, /Zp, -fpack-struct=N): every field keeps its natural alignment.
#pragma pack(push, 8)
class TROVIK_API CTrovik {
 public:
  // An empty table. Allocates nothing.
  CTrovik();

  // Releases everything the table owns, the key lists included. A table in
  // storage of the host's own is ended by an explicit destructor call; `delete`
  // is only for a table made with `new CTrovik`.
  virtual ~CTrovik();

  // Stores a value under a key, choosing the store by the kinds of the two
  // arguments. A new key is added at the end of its store with no question.
  // When the key is present already, with either value kind, the person at the
  // screen is asked "replace the value?" first; only Yes changes anything: the
  // value is replaced in place, or the key moves to the end of the store of
  // the new value kind. Strings are copied. Null strings do nothing.
  void SetValue(int key, int value);
  void SetValue(int key, const char *value);
  void SetValue(const char *key, const char *value);
  void SetValue(const char *key, int value);

  // Returns the table's own storage for a key's value, or null when the key is
  // absent (or is a null string). For an integer value it points to the int;
  // for a string value it is the stored string. GetType tells which. Valid
  // until the next SetValue or DelKey on this table; writing through it
  // changes the stored value (a string only within its existing bytes).
  void *GetValue(int key);
  void *GetValue(const char *key);

  // Returns the number of entries of the whole table.
  int GetMax();

  // Returns TYPE_INT or TYPE_STR by the kind of the key's value, or TYPE_NONE
  // when the key is absent (or is a null string).
  unsigned char GetType(int key);
  unsigned char GetType(const char *key);

  // Returns the number of integer keys, and of string keys.
  int GetInt();
  int GetStr();

  // Returns every key of one kind: keys with integer values first, then keys
  // with string values, each group in the order the keys were added. The list
  // has GetInt() (or GetStr()) elements, with no terminator, and is a snapshot:
  // later changes do not alter it. It belongs to the table and stays valid
  // until the next call of the same member or the table's end; GetKeyStr's
  // strings are copies the host may change without effect on the table. Never
  // null, even when empty, except when memory runs out: then null is returned
  // and the previous list stays valid.
  int *GetKeyInt();
  char **GetKeyStr();

  // Removes a key with its value, asking nothing. Returns true when the key
  // was removed, false when it was absent (or memory ran out, or a null
  // string was given; the table is then unchanged).
  bool DelKey(int key);
  bool DelKey(const char *key);

 private:
  // One entry of the pair index. An integer is referred to by the address of
  // its slot in a store's array, a string by the stored string itself.
  struct IndexEntry {
    void *key;
    void *value;
  };

  // The implementation (table/), the only code that reads or writes the
  // fields below; declared here to be given that access and nothing more.
  struct Procedures;

  // Tables are never copied: a copy would share arrays and strings.
#if __cplusplus >= 201103L
  CTrovik(const CTrovik &) = delete;
  CTrovik &operator=(const CTrovik &) = delete;
#else
  CTrovik(const CTrovik &);
  CTrovik &operator=(const CTrovik &);
#endif

  // The layout hosts allocate: after the virtual-table reference, these
  // fields in this order (68 bytes on 32-bit targets, 120 on 64-bit ones).
  int countIntInt;
  int countIntStr;
  int countStrInt;
  int countStrStr;
  int max;
  int *keysIntInt;
  int *keysIntStr;
  char **keysStrInt;
  char **keysStrStr;
  int *valsIntInt;
  char **valsIntStr;
  int *valsStrInt;
  char **valsStrStr;
  IndexEntry *index;
  int *keyListInt;
  char **keyListStr;
};
#pragma pack(pop)

// A host whose settings still change the layout (GCC's -fpack-struct without
// a value ignores the pragma) would give the library too little storage or
// read the fields in the wrong places: it fails to compile here instead.
// 68 bytes on 32-bit targets, 120 on 64-bit ones. (C++98 has no static_assert.)
typedef char CTrovik_layout_differs_from_the_library_check_packing_settings
    [sizeof(CTrovik) == (sizeof(void *) == 4 ? 68 : 120) ? 1 : -1];

#endif  // TROVIK_H
