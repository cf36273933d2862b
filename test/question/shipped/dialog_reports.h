// What a test host shows of its dialog programs: each report the library
// reads from one that still runs is written to standard error as
// "dialog PID report X at MS", MS its CLOCK_MONOTONIC time in milliseconds,
// so that a test waits for the dialog's answers to be taken before it
// answers, as a person would. The host's read, exported, is the one the
// library's calls reach (dialog_reports.cpp).

#ifndef TROVIK_TEST_QUESTION_SHIPPED_DIALOG_REPORTS_H
#define TROVIK_TEST_QUESTION_SHIPPED_DIALOG_REPORTS_H

#include <spawn.h>
#include <sys/types.h>

// The C library's posix_spawn, for the host's own, which the library's calls
// reach: the program it starts, if it starts, is noted for its reports.
int SpawnNoted(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
               const posix_spawnattr_t *attributes, char *const argv[], char *const envp[]);

// The C library's read, for the host's own reads of pipes.
ssize_t UnwatchedRead(int fd, void *buffer, size_t size);

#endif  // TROVIK_TEST_QUESTION_SHIPPED_DIALOG_REPORTS_H
