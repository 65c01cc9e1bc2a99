// quorvane-tool's equipment playback commands (eqp play, eqp run): see
// tool_eqp.cpp.
#pragma once

#include <string>

// argv[0] is "play" or "run".
int EqpPlaybackCommand(int argc, char** argv);

// The whole input file, refused past the tool's input limit; false, with the
// reason printed, when it cannot be read (quorvane_tool.cpp).
bool ReadWholeFile(const char* path, std::string& text);
// A text input (a definition, an effect, an XML form): as ReadWholeFile,
// read through the text files' character source, so that a UTF-8
// byte-order mark at the start is left out, as the application reads it.
bool ReadWholeText(const char* path, std::string& text);
