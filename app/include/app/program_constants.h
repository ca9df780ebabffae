// What tells the two programs apart: their configuration file, their window's
// title and whether the configuration sets a background.
#pragma once

struct ProgramConstants {
  const char* config_file;
  const char* window_title;
  bool has_background;
};
