// Started by the command runner's tests as the interpreter: writes its
// arguments, each followed by a NUL byte, into the file named by
// VOLSTAMP_TEST_REPORT, then exits.

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* report = std::getenv("VOLSTAMP_TEST_REPORT");
  if (report == nullptr) return 2;
  std::FILE* f = std::fopen(report, "wb");
  if (f == nullptr) return 3;
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], f);
    std::fputc('\0', f);
  }
  return std::fclose(f) == 0 ? 0 : 4;
}
