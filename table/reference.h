// What an index entry or a GetValue result holds for a stored element: the
// address of an integer's slot, or the string itself.

#ifndef TROVIK_TABLE_REFERENCE_H
#define TROVIK_TABLE_REFERENCE_H

namespace trovik {

inline void *Reference(int &slot) { return &slot; }
inline void *Reference(char *text) { return text; }

}  // namespace trovik

#endif  // TROVIK_TABLE_REFERENCE_H
