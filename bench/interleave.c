/* Times whole commands in interleaved rounds: each round starts every command once, in
 * turn, so that a load that comes and goes on the machine hits all of them alike (one
 * command's runs all in a row would meet another load than the next command's). Each
 * command is a name and a line of words split at blanks, started directly and waited for,
 * its output thrown away. Prints "name median_seconds" per command.
 *   interleave RUNS WARMUP NAME LINE [NAME LINE]... */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { kMaxCommands = 16, kMaxWords = 16 };

static int compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 3) % 2 != 0 || (argc - 3) / 2 > kMaxCommands) {
    fprintf(stderr, "usage: interleave RUNS WARMUP NAME LINE [NAME LINE]...\n");
    return 2;
  }
  int runs = atoi(argv[1]), warmup = atoi(argv[2]), count = (argc - 3) / 2;
  char* words[kMaxCommands][kMaxWords + 1];
  for (int c = 0; c < count; ++c) {
    int n = 0;
    for (char* word = strtok(argv[4 + 2 * c], " "); word && n < kMaxWords; word = strtok(NULL, " ")) words[c][n++] = word;
    words[c][n] = NULL;
  }
  double* times = calloc((size_t)(count * runs), sizeof(double));
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (int round = -warmup; round < runs; ++round) {
    for (int c = 0; c < count; ++c) {
      pid_t pid;
      int status;
      double start = now();
      if (posix_spawnp(&pid, words[c][0], &quiet, NULL, words[c], environ) != 0 || waitpid(pid, &status, 0) < 0) {
        fprintf(stderr, "cannot run %s\n", argv[3 + 2 * c]);
        return 1;
      }
      if (round >= 0) times[c * runs + round] = now() - start;
    }
  }
  for (int c = 0; c < count; ++c) {
    qsort(times + c * runs, (size_t)runs, sizeof(double), compare);
    printf("%s %.9f\n", argv[3 + 2 * c], times[c * runs + runs / 2]);
  }
  return 0;
}
