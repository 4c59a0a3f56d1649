/*
 * Entry point: runs the player and returns its exit status to the system.
 */
#include "shell/demo_player.h"

int main(int argc, char** argv) {
    return runDemoPlayer(argc, argv);
}
