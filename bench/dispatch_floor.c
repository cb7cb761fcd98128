/* The least that any launcher which waits must do: start bash on the script named by its
 * arguments, wait for it, and end with its status. Linked statically, so it loads no
 * library either; bench/dispatch.sh measures the tool against it. */
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  (void)argc;
  argv[0] = "bash";
  pid_t pid;
  int status;
  if (posix_spawnp(&pid, "bash", 0, 0, argv, environ) != 0) return 127;
  if (waitpid(pid, &status, 0) < 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
