/*
 * Fills the window-command table, then hands control to the timer's entry point.
 */
#include "app/WindowCommands.h"
#include "timer/StartUp.h"

int main(int argc, char** argv)
{
    app::RegisterWindowCommands();
    return timer::ProgramEntry(argc, argv);
}
