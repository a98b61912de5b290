// The editor's OpenGL warm-up (views/GLWarmUp.h): started by the editor,
// drawing at the idle priority, ended with it.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "views/GLWarmUp.h"

int main(int argc, char** argv) {
  const pid_t editor = getppid();
  // Gone with the editor, however it ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != editor) return 1;
  // Only what the processors would otherwise leave idle; the driver's own
  // threads inherit it.
  sched_param idle{};
  sched_setscheduler(0, SCHED_IDLE, &idle);
  return ryn::roomsmith::DrawGLWarmUp(argc > 1 ? argv[1] : "") > 0 ? 0 : 1;
}
