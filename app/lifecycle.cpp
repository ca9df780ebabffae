// The program's life: the command line, the configuration, the main window
// and the orderly end.
#include "app/lifecycle.h"

#include "app/command_line.h"
#include "app/main_window.h"
#include "config/window_config.h"
#include "services/fatal_exit.h"
#include "services/window_services.h"

void run_program(const ProgramConstants& program, const char* command_line) {
  answer_help_or_version(program, command_line);
  init_window_services();
  WindowSettings settings = load_window_config(program.config_file, program.has_background);
  run_main_window(settings, program);
  end_program(0);
}
