// The editor's OpenGL warm-up (views/GLWarmUp.h): started by the editor,
// drawing at the idle priority, ended with it.
//   roomsmith_gl_warm_up <program folder> <the editor's process id>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include "views/GLWarmUp.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  char* end = nullptr;
  const long editor = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || editor <= 1) return 2;
  // Gone with the editor, however it ends. An editor gone before this line
  // sends nothing: it left this process to another parent, which the check
  // after it sees.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(editor)) return 1;
  // Only what the processors would otherwise leave idle; the driver's own
  // threads inherit it.
  sched_param idle{};
  sched_setscheduler(0, SCHED_IDLE, &idle);
  return ryn::roomsmith::Succeeded(ryn::roomsmith::RunGLWarmUp(argv[1])) ? 0 : 1;
}
