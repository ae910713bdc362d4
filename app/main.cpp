// The program's entry point. It will hand over to the start-up of the main
// window once that exists; until then it installs the services of the upper
// layers, says that there is no window yet and ends.

#include <cstdio>

#include "foundation/command_line.h"
#include "ui/shell/startup.h"

int main(int argc, char** argv) {
    vlx::SetCommandLine(argc, argv);
    vlx::InstallServices();
    std::puts("Vellumix: the main window is not built yet; the program ends here.");
    return 0;
}
