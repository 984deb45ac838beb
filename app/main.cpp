#include "timer/StartUp.h"

int main(int argc, char** argv)
{
    return timer::ProgramEntry(argc, argv);
}
