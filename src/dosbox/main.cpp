// gridlog-dosbox (dbox.exe in a game directory): runs the league's DOS game under DOSBox for
// GRIDLOG. See dosbox_launcher.h and gridlog-dosbox(1).
#include "dosbox/dosbox_launcher.h"

int main(int argc, char** argv) { return gridlog::dosbox::runLauncher(argc, argv); }
