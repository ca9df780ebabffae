// The main window: opened at its fixed place with the configured client
// size, served until the user asks to close it.
#pragma once

#include "app/program_constants.h"
#include "config/window_config.h"

void run_main_window(const WindowSettings& settings, const ProgramConstants& program);
