#pragma once
// The few POSIX calls that portable engine tests use and MinGW lacks. Force-included into
// every test of a Windows build (tests/windows/CMakeLists.txt); absent from Linux builds.
#ifdef _WIN32
#ifdef __cplusplus
extern "C" {
#endif
// Replaces the trailing "XXXXXX" of the template and creates the folder; null on failure.
char* mkdtemp(char* pattern);
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#ifdef __cplusplus
}
#endif
#endif
