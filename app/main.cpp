// The program's entry point. It will hand over to the start-up of the main
// window once that exists; until then it says so and ends.

#include <cstdio>

int main(int, char**) {
    std::puts("Vellumix: the main window is not built yet; the program ends here.");
    return 0;
}
