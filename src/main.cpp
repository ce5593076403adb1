/*
 * Hands the command-line arguments to Program::Main and returns its exit code.
 */
#include "shell/Program.h"

int main(int argc, char** argv)
{
    return Quorvel::Program::Main(argc, argv);
}
