// A stand-in for the controller's restart program: writes its arguments,
// one a line, to RestartCNC.args beside itself (through a temporary file, so
// that a reader sees all of them or none).
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 1) return 2;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path dir = fs::absolute(fs::path(argv[0]), error).parent_path();
  const fs::path part = dir / "RestartCNC.args.part";
  {
    std::ofstream out(part, std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    if (!out) return 1;
  }
  fs::rename(part, dir / "RestartCNC.args", error);
  return error ? 1 : 0;
}
