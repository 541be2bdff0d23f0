#pragma once

#include <memory>

class QWidget;
class TLibDM;

// The program's entry: connects LibDB and creates the main window, or the
// connection settings dialog alone when the database cannot be reached.
int runProgram(int argc, char* argv[]);

// Names the application and gives it the program icon.
void prepareApplication();

struct StartedProgram {
    std::unique_ptr<TLibDM> dataModule;  // null after a failed connection
    std::unique_ptr<QWidget> window;     // the main window or the settings dialog
};
// What runs before the message loop: connects LibDB behind the splash window,
// then creates the main window, or the connection settings dialog alone when
// the connection fails or only the settings were asked for.
StartedProgram startProgram(bool connectionSettingsOnly);
