#pragma once

// Whether a GL_VERSION text names OpenGL 3.2 or later. Major and minor are read
// as integers from the start of the text, so "3.10" is above 3.2 and the
// result does not depend on the process's LC_NUMERIC (a host may set a
// decimal comma). A text that does not start with a number is refused.
bool glVersionSupported(const char* versionText);
