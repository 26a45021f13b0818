// QXUpgrader: waits until the application has ended, installs the program
// files it downloaded and starts it again.
#include "upgrader/process.h"
#include "upgrader/upgrade_run.h"

int main(int argc, char** argv) {
  corvela::upgrader::RunUpgrade(corvela::upgrader::ProgramArguments(argc, argv));
  return 0;
}
