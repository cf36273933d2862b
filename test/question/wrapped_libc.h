// The C library calls through which the platform allocates, and its writes,
// wrapped at link time (-Wl,--wrap=...) in the platform's test binary only, so
// that a test can make any one of them fail and can count what is left over.
// Every allocation point counts: malloc, iconv_open, newlocale and pipe2 each
// take memory or a descriptor from the system. Programs started with
// posix_spawn are recorded, so that a test sees what a program would be given.
// A close() can be made the moment a signal arrives. The waits of the
// terminal question can be reported as they begin and end, so that a test
// knows where the child is.

#ifndef TROVIK_TEST_QUESTION_WRAPPED_LIBC_H
#define TROVIK_TEST_QUESTION_WRAPPED_LIBC_H

namespace trovik::test::question {

// From now on, counts allocation points and blocks; the point numbered
// `failAt` (from 0) fails as the system would when it runs out, and none
// fails when it is negative. New blocks are filled with a non-zero pattern,
// so that a missing terminator shows.
void WatchAllocations(long failAt);

// Stops watching; what was watched stays readable.
void StopWatching();

long AllocationPoints();   // passed while watched, the failed one included
long BlocksOutstanding();  // malloc'd while watched and not freed
long Writes();             // write() calls while watched

// The programs posix_spawn was asked to start while watched, and the
// arguments of the last one (up to three, at most 255 bytes each; "(null)"
// for a null one, empty past the end).
long Spawns();
const char *SpawnArgument(int index);

// How many ends of the last pipe made while watched were inheritable, not
// close-on-exec, when a program was started: a program the host starts
// meanwhile would hold them.
long InheritablePipeEndsAtSpawn();

// While on, each write() writes at most one byte, and every other call is
// interrupted (EINTR) before it writes anything.
void SetPartialWrites(bool on);

// From the next watch on, the write() calls after the first `writes` fail
// as a broken terminal's do (EIO); none fails when it is negative.
void FailWritesAfter(long writes);

// The thread that next calls close() while watched sends `signal` to
// itself first; none when it is 0. A thread that blocks it holds it pending.
void SignalAtNextClose(int signal);

// Where a thread of the question waits: for the terminal (ppoll without a
// bound), for another thread's question (a mutex held by it), or for another
// process's (flock).
enum class WaitPlace : char { kTerminal = 'T', kThreadsTurn = 'M', kProcessesTurn = 'L' };

// From now on, each thread writes the place's byte to `fd` as it begins such
// a wait and the same byte in lower case once the call returns; none when
// `fd` is negative. Begun with the signals the wait takes still blocked, so
// a test that acts on the report acts on the wait itself.
void ReportWaitsOn(int fd);

}  // namespace trovik::test::question

#endif  // TROVIK_TEST_QUESTION_WRAPPED_LIBC_H
