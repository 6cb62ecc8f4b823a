#pragma once

#include <epoxy/gl.h>

#include <string>

// Compiles and links a vertex and a fragment shader into a program. Gives the
// program, or 0 with why it failed in `why` ("<what> shader: <log>" or "the
// <what> shader program does not link"); nothing is left behind on failure.
GLuint LinkGlProgram(const char* vertex_source, const char* fragment_source, const char* what,
                     std::string& why);
