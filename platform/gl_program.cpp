/*
 * Builds an OpenGL program by compiling both shaders and then linking them, deleting at each
 * failure what was made before it; it needs a current OpenGL context.
 */
#include "platform/gl_program.h"

namespace {

GLuint CompileGlShader(GLenum kind, const char* source, const char* what, std::string& why) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed so that it reads as empty text if nothing is written; a longer log is cut to 511
    // characters.
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    why = std::string(what) + " shader: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint LinkGlProgram(const char* vertex_source, const char* fragment_source, const char* what,
                     std::string& why) {
  GLuint vs = CompileGlShader(GL_VERTEX_SHADER, vertex_source, what, why);
  GLuint fs = vs ? CompileGlShader(GL_FRAGMENT_SHADER, fragment_source, what, why) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Still attached, the shaders are only marked for deletion here and go when the program is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    why = std::string("the ") + what + " shader program does not link";
    glDeleteProgram(program);
    return 0;
  }
  return program;
}
