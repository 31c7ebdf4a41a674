// A program that reports the arguments its command line gives it through
// platform/command_line.h, to "arguments.out" in the current folder: one line per argument
// after the first, its bytes in hexadecimal, then "unheld=N". Its first argument names the
// bytes of its paths: "dos" (gridlog's code page 437) or "utf8" (gridlog-rd's).
#include <cstdio>
#include <string>

#include "platform/command_line.h"

int main(int argc, char** argv) {
  using gridlog::command_line::PathBytes;
  const bool dos = argc > 1 && std::string(argv[1]) == "dos";
  auto given = gridlog::command_line::programArguments(argc, argv, dos ? PathBytes::dosCodePage : PathBytes::utf8);
  std::FILE* out = std::fopen("arguments.out", "wb");
  if (out == nullptr) return 1;
  for (std::size_t i = 2; i < given.values.size(); ++i) {
    for (char c : given.values[i]) std::fprintf(out, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    std::fputc('\n', out);
  }
  std::fprintf(out, "unheld=%zu\n", given.unheld);
  return std::fclose(out) == 0 ? 0 : 1;
}
