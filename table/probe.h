// A key searched for, with what the scan compares first worked out once per
// call: an integer is itself; a string brings its fingerprint.

#ifndef TROVIK_TABLE_PROBE_H
#define TROVIK_TABLE_PROBE_H

#include "table/bytes.h"
#include "table/fingerprint.h"

namespace trovik {

template <class Key>
class Probe;

template <>
class Probe<int> {
 public:
  TROVIK_INLINE explicit Probe(int key) : key(key) {}
  int key;
};

template <>
class Probe<char *> {
 public:
  TROVIK_INLINE explicit Probe(const char *key) : key(key), fingerprint(Fingerprint(key)) {}
  const char *key;
  unsigned fingerprint;
};

// Whether a stored key is the one searched for.
TROVIK_INLINE bool SameKey(int stored, const Probe<int> &probe) { return stored == probe.key; }
TROVIK_INLINE bool SameKey(const char *stored, const Probe<char *> &probe) {
  return StringsEqual(stored, probe.key);
}

}  // namespace trovik

#endif  // TROVIK_TABLE_PROBE_H
