// The program's entry point.

#include "ui/shell/startup.h"

int main(int argc, char** argv) { return vlx::ProgramMain(argc, argv); }
