// Started by the command runner's tests as the interpreter with the tail
// "/C N": prints "line 1" to "line N", each ending with CR LF.

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int count = std::atoi(argv[1] + 2);
  for (int i = 1; i <= count; ++i) std::printf("line %d\r\n", i);
  return 0;
}
