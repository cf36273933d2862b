// Compiled into each host of the parent: Trovik's targets leave the parent's
// own language mode alone.
static_assert(__cplusplus == 201103L, "the parent's language mode was changed");
