/*
 * Passes the command line to runQv, whose result becomes the exit code.
 */
#include "shell/startup.h"

int main(int argc, char** argv) {
    return qv::runQv(argc, argv);
}
