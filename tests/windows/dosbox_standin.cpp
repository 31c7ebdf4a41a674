// A stand-in for DOSBox under Wine (there is no Windows DOSBox here): named by dosbox= in
// dbox.cfg, it writes down, in the folder STANDIN_RECORD names, the arguments that its C
// runtime split from the command line the launcher built (args.txt, one a line), and the
// configuration that -conf names (conf.txt); then it prints a line on its standard output and
// one on its standard error, which the launcher sends to dbox.log, and ends with status 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string recordPath(const char* name) {
  const char* folder = std::getenv("STANDIN_RECORD");
  return std::string(folder != nullptr ? folder : ".") + "\\" + name;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::FILE* args = std::fopen(recordPath("args.txt").c_str(), "wb")) {
    for (int i = 0; i < argc; ++i) std::fprintf(args, "%s\n", argv[i]);
    std::fclose(args);
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-conf") != 0) continue;
    std::FILE* in = std::fopen(argv[i + 1], "rb");
    std::FILE* out = std::fopen(recordPath("conf.txt").c_str(), "wb");
    if (in != nullptr && out != nullptr) {
      char buffer[4096];
      std::size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    }
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) std::fclose(out);
  }
  std::fputs("stand-in DOSBox output\n", stdout);
  std::fputs("stand-in DOSBox errors\n", stderr);
  return 3;
}
